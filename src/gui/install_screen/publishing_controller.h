#pragma once
// The administrator's CREATE button (developer mode with torrent creation):
// new torrents for the mods that changed on disk, published after a yes.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "gui/install_screen/status_line.h"
#include "gui/install_screen/task_slot.h"
#include "gui/mod_manager.h"
#include "gui/pending_answers.h"
#include "utils/settings.h"

namespace veltmark {

class PublishingController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The install screen makes its publishing controller")
    Q_PROPERTY(bool shown READ shown CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabled_changed)

  public:
    struct Parts {
        Settings& settings;
        ModManager& mods;
        TaskSlot& task;
        StatusLine& status;
        PendingAnswers& answers;
    };

    // shown: the community's developer mode offers publishing.
    PublishingController(bool shown, Parts parts, QObject* parent = nullptr);

    bool shown() const { return shown_; }
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);

    // The CREATE button: makes and publishes the changed mods' torrents.
    Q_INVOKABLE void make_torrent();

  signals:
    void enabled_changed();
    // The publishing runs: the screen's buttons go off.
    void started();
    // New torrents were published: the screen checks the mods anew.
    void published();
    void failed(const QString& message, const QString& details);
    // A yes/no question; the screen's answer_question(token, yes) replies.
    void question(int token, const QString& text, const QString& title);
    void error_popup(const QString& message, const QString& details);

  private:
    void on_made(int mods_created, const std::string& message);

    bool shown_;
    bool enabled_ = false;
    Parts parts_;
};

}  // namespace veltmark
