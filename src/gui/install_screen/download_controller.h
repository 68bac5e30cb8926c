#pragma once
// INSTALL or UPDATE: the preparation with its questions, then the sync that
// downloads (or seeds) the mods; the CANCEL button, the question of a stalled
// download and the TeamSpeak plug-ins' notice on the way. The launcher's own
// record travels the same way for the self-upgrade.
#include <QObject>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

#include "gui/install_screen/action_buttons.h"
#include "gui/install_screen/preparation_questions.h"
#include "gui/install_screen/status_line.h"
#include "gui/install_screen/task_slot.h"
#include "gui/mod_manager.h"
#include "gui/pending_answers.h"
#include "gui/typed_task.h"
#include "utils/settings.h"

namespace veltmark {

class DownloadController : public QObject {
    Q_OBJECT

  public:
    struct Parts {
        Settings& settings;
        ModManager& mods;
        TaskSlot& task;
        StatusLine& status;
        ActionButtons& buttons;
        PreparationQuestions& preparation;
        PendingAnswers& answers;
    };
    enum class End { none, cancelled, retry };

    explicit DownloadController(Parts parts, QObject* parent = nullptr);

    // Prepares the mods, then syncs them (seeding too when the player chose it).
    void install();
    // Syncs the mods; a seeding sync runs beside the game and is not cancelled.
    void start_syncing(bool seed);
    // Syncs the launcher's record; arrived is called once its files are complete.
    void sync_launcher(std::function<void()> arrived);
    // Ends the running download; its data and resume data are kept by the sync.
    void stop(End why);
    // The player dismissed the plug-ins' notice under this token.
    void acknowledge(int token);
    // An answer of the player to the preparation's questions.
    void send_to_preparation(const std::string& command, const nlohmann::json& params);
    // While the game starts, the status line says so and not what seeding does.
    void set_status_quiet(bool quiet) { status_quiet_ = quiet; }

  signals:
    // The mods' states changed; syncing lists those still being downloaded.
    void mods_changed(const nlohmann::json& syncing);
    // The sync ended: the screen decides its button.
    void finished();
    // The player asked for a retry: the screen checks anew.
    void retry_requested();
    void failed(const QString& message, const QString& details);
    void message_box(const QString& title, const QString& text, bool markup, int token);
    void question(int token, const QString& text, const QString& title);

  private:
    void on_prepare_progress(const nlohmann::json& data, double percentage);
    void on_progress(const SyncProgress& progress, double percentage);
    void on_resolve(const TaskText& result);
    void on_reject(const TaskFailure& failure);
    bool after_stop();
    void ask_about_stall(const QString& reason);
    void show_notice(const SyncProgress& progress);

    Parts parts_;
    End end_ = End::none;
    bool stall_question_open_ = false;
    bool status_quiet_ = false;
    int next_token_ = 1;
    int plugin_ack_token_ = 0;
};

}  // namespace veltmark
