/*
 * Keeps one launcher per data folder. claim takes a file lock inside the folder: the winner
 * listens on a local socket named from the folder, while a loser connects to that socket, sends a
 * show request and reports the lock holder. on_connection reads one line from each client and
 * emits show_requested only for the exact request.
 */
#include "gui/single_instance.h"

#include <spdlog/spdlog.h>

#include <QCryptographicHash>
#include <QLocalSocket>
#include <filesystem>

namespace veltmark {

namespace {

constexpr const char* LOCK_FILE_NAME = "launcher.lock";
constexpr const char* SHOW_REQUEST = "show\n";
// Each step of the second start (connecting, writing, awaiting the close) waits at most this long.
constexpr int ANSWER_WAIT_MS = 3000;

// Asks the running launcher to show its window; true when it took the request.
bool ask_to_show(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ANSWER_WAIT_MS)) return false;
    socket.write(SHOW_REQUEST);
    if (!socket.waitForBytesWritten(ANSWER_WAIT_MS)) return false;
    // The other side closes once it has read the request.
    socket.waitForDisconnected(ANSWER_WAIT_MS);
    // A close that does not arrive within the wait still counts, since the request was written.
    return true;
}

}  // namespace

QString SingleInstance::server_name(const std::string& data_folder) {
    std::error_code ec;
    // The canonical form makes different spellings of one folder yield the same name; if it fails,
    // purely lexical normalisation is used.
    auto folder = std::filesystem::weakly_canonical(data_folder, ec);
    if (ec) folder = std::filesystem::path(data_folder).lexically_normal();
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(folder.string()),
                                                       QCryptographicHash::Sha256);
    // A fixed prefix plus the first 24 hex digits of the path's SHA-256 keeps the name short and
    // identical for both starts.
    return QStringLiteral("veltmark-launcher-") + QString::fromLatin1(digest.toHex().left(24));
}

std::variant<std::unique_ptr<SingleInstance>, SingleInstance::Running> SingleInstance::claim(
    const std::string& data_folder) {
    // The folder must exist before the lock file can be made; this overload throws if the folder
    // cannot be created.
    std::filesystem::create_directories(data_folder);
    const std::string path = (std::filesystem::path(data_folder) / LOCK_FILE_NAME).string();
    auto attempt = platform::FileLock::try_lock(path);
    const QString name = server_name(data_folder);
    if (auto* held = std::get_if<platform::FileLock::Held>(&attempt))
        return Running{held->holder_pid, ask_to_show(name)};
    return std::unique_ptr<SingleInstance>(
        new SingleInstance(std::move(std::get<platform::FileLock>(attempt)), name));
}

SingleInstance::SingleInstance(platform::FileLock lock, const QString& name)
    : lock_(std::move(lock)) {
    // The lock is ours, so a socket of that name is left over from a launcher
    // that ended without closing it.
    QLocalServer::removeServer(name);
    // Only the same user may connect to the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen is only logged: this launcher still runs, but later starts cannot reach it.
    if (!server_.listen(name))
        spdlog::warn("SingleInstance: Cannot listen for later starts: {}",
                     server_.errorString().toStdString());
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::on_connection);
}

void SingleInstance::on_connection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Each socket deletes itself once its client disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // Without a full line, more than 64 bytes waiting cannot be the short request, so
                // the connection is dropped.
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            const QByteArray line = socket->readLine();
            if (line == SHOW_REQUEST) {
                spdlog::info("SingleInstance: A second start asked for the window.");
                emit show_requested();
            }
            // Any complete line ends the connection, which lets the asker's wait for disconnect
            // return.
            socket->disconnectFromServer();
        });
    }
}

std::string already_running_text(const std::string& launcher_name,
                                 const SingleInstance::Running& running) {
    std::string text = launcher_name + " is already running";
    // The pid is optional; with pid 42 the text reads "... is already running (process 42). Use
    // its window, ...".
    if (running.pid) text += " (process " + std::to_string(*running.pid) + ")";
    return text + ". Use its window, or close it before starting another.";
}

}  // namespace veltmark
