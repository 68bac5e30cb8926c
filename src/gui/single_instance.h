#pragma once
// One launcher per data folder. The first start holds a lock in its data
// folder and listens for later starts; a later start asks it to bring its
// window to the front and ends, so two launchers never work on the same mods.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/file_lock.h"

namespace veltmark {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // Another launcher holds the data folder.
    struct Running {
        std::optional<int> pid;
        // Whether it took the request to show its window.
        bool answered = false;
    };

    // This start's claim on the data folder, or the launcher that has it
    // (asked to show its window). Throws std::system_error when the lock file
    // cannot be made.
    static std::variant<std::unique_ptr<SingleInstance>, Running> claim(
        const std::string& data_folder);

    // The local socket's name for a data folder: per folder, so that
    // launchers of separate data folders (tests, other users) never meet.
    static QString server_name(const std::string& data_folder);

  signals:
    // A later start asked for the window.
    void show_requested();

  private:
    SingleInstance(platform::FileLock lock, const QString& name);
    void on_connection();

    platform::FileLock lock_;
    QLocalServer server_;
};

// The box text for a start refused because another launcher runs.
std::string already_running_text(const std::string& launcher_name,
                                 const SingleInstance::Running& running);

}  // namespace veltmark
