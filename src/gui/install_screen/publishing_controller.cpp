/*
 * Runs the torrent-creation task behind the CREATE button and shares the screen's task slot,
 * status line and pending answers through Parts. make_torrent refuses while the slot holds any
 * task. Otherwise it holds the new task and routes its outcomes: progress updates the status, a
 * failure clears the slot and emits failed, and a success goes to on_made. Each question from the
 * task waits in PendingAnswers under a token, which the screen hands back with the answer.
 */
#include "gui/install_screen/publishing_controller.h"

#include <spdlog/spdlog.h>

#include "gui/qt_text.h"
#include "gui/typed_task.h"
#include "publish/make_torrent.h"
#include "sync/sync_settings.h"

namespace veltmark {

PublishingController::PublishingController(bool shown, Parts parts, QObject* parent)
    : QObject(parent), shown_(shown), parts_(parts) {}

void PublishingController::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    emit enabled_changed();
}

void PublishingController::make_torrent() {
    // Any task in the slot blocks publishing; the message assumes that task is seeding.
    if (!parts_.task.empty()) {
        emit error_popup(QStringLiteral("Stop seeding first!"), {});
        return;
    }
    emit started();
    set_enabled(false);
    parts_.status.working(true);
    parts_.status.set(QStringLiteral("Creating torrents..."));
    auto prompt = [this](const YesNoQuestion& asked, PendingAnswers::Reply reply) {
        // The task names its question by a key; the administrator reads a title.
        const QString title = asked.title == CONFIRM_UPLOAD_TITLE
                                  ? QStringLiteral("Publish the changed mods?")
                                  : qs(asked.title);
        // The reply is kept until the screen answers; if the slot no longer runs a MakeTorrentTask
        // by then, the answer is dropped.
        const int token = parts_.answers.add([this, reply = std::move(reply)](bool yes) {
            if (!parts_.task.running<MakeTorrentTask>()) return;
            spdlog::info("InstallScreen: Sending reply to the task");
            reply(yes);
        });
        emit question(token, qs(asked.text), title);
    };
    // Must come before then_typed, which attaches the handlers to whatever task the slot holds at
    // that moment.
    parts_.task.hold(parts_.mods.make_torrent(prompt));
    then_typed<MakeTorrentTask>(
        *parts_.task.task(),
        {[this](const MadeTorrents& made) { on_made(made.mods_created, made.msg); },
         [this](const TaskFailure& failure) {
             parts_.task.clear();
             emit failed(qs(failure.msg), qs(failure.details));
         },
         [this](const nlohmann::json& data, double) {
             parts_.status.working(true);
             parts_.status.set(qs(task_message(data)));
         }});
}

void PublishingController::on_made(int mods_created, const std::string& message) {
    // The slot is freed and the button turned back on, whatever the count.
    parts_.task.clear();
    parts_.status.set(qs(message));
    set_enabled(true);
    parts_.status.working(false);
    // A count of zero or less means nothing was published, so the settings stay as they are.
    if (mods_created <= 0) return;
    parts_.settings.set(setting::automatic_seed, true);
    // Automatic seeding is switched on, and a "never" seeding type becomes "while_not_playing";
    // any other type is kept.
    if (parts_.settings.get(setting::seeding_type) == "never")
        parts_.settings.set(setting::seeding_type, "while_not_playing");
    emit published();
}

}  // namespace veltmark
