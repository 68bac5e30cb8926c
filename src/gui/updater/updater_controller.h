#pragma once
// The self-updater window's logic: once the window is up, one attempt a
// second to replace the old launcher with this executable and start it; the
// status line wrapped for the window; abort ends the updater untouched.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "update/update_attempts.h"

namespace veltmark {

class UpdaterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The self-updater makes its controller")
    Q_PROPERTY(QString status_text READ status_text NOTIFY status_changed)
    Q_PROPERTY(bool status_error READ status_error NOTIFY status_changed)

  public:
    static constexpr std::chrono::milliseconds ATTEMPT_INTERVAL{1000};

    UpdaterController(std::optional<std::string> program_to_update, std::string running_executable,
                      UpdateActions actions, std::function<void()> quit, QObject* parent = nullptr);

    QString status_text() const { return status_text_; }
    bool status_error() const { return status_error_; }

    // No update can run (this is no release executable): start() only shows why.
    void set_unavailable(std::string reason) { unavailable_ = std::move(reason); }
    // The window shows its abort button: the attempts begin on the next tick.
    Q_INVOKABLE void start();
    Q_INVOKABLE void abort();

  signals:
    void status_changed();

  private:
    void set_status_string(const std::string& text, bool error);
    void try_install_update();

    UpdateAttempts attempts_;
    std::function<void()> quit_;
    QTimer timer_;
    bool started_ = false;
    std::string unavailable_;
    QString status_text_;
    bool status_error_ = false;
};

}  // namespace veltmark
