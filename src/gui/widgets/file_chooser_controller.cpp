/*
 * Carries one chooser run between QML and C++. start() asks the view to open the dialog, and the
 * view hands its result to chosen(). chosen() then cancels, refuses with a message (emitting
 * refused so the view reopens the chooser), or emits finished. A path is judged by the success
 * handler when one is set, otherwise by path_chosen listeners, which may call refuse().
 */
#include "gui/widgets/file_chooser_controller.h"

#include <spdlog/spdlog.h>

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace veltmark {

FileChooserController::FileChooserController(QObject* parent) : QObject(parent) {
    // The default filter list is a single label/pattern pair offering every file.
    filetypes_ = {QVariant(QStringList{QStringLiteral("all files"), QStringLiteral("*")})};
}

void FileChooserController::set_handlers(SuccessHandler on_success,
                                         std::function<void()> on_canceled) {
    on_success_ = std::move(on_success);
    on_canceled_ = std::move(on_canceled);
}

QStringList FileChooserController::name_filters() const {
    QStringList filters;
    for (const QVariant& pair : filetypes_) {
        const QStringList parts = pair.toStringList();
        // Entries that are not exactly two texts are skipped; e.g. ("all files","*") gives "all
        // files (*)".
        if (parts.size() == 2) filters << QStringLiteral("%1 (%2)").arg(parts[0], parts[1]);
    }
    return filters;
}

QUrl FileChooserController::start_folder() const {
    // The loop climbs from path to the first existing folder or the root; e.g. /a/b/c.txt with
    // /a/b existing gives /a/b.
    QFileInfo info(path_);
    while (info.isAbsolute() && !info.isDir() && !info.isRoot()) info.setFile(info.absolutePath());
    // A relative or empty path would open the working folder, meaningless to a player.
    if (!info.isAbsolute() || !info.isDir()) return QUrl::fromLocalFile(QDir::homePath());
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

void FileChooserController::start() {
    emit open_dialog();
}

void FileChooserController::chosen(const QString& result) {
    QString path = result;
    // Results arrive as file URLs and become local paths; an empty result stands for cancel.
    if (path.startsWith(QLatin1String("file:"))) path = QUrl(path).toLocalFile();
    if (path.isEmpty()) {
        spdlog::info("FileChooser: User canceled the prompt");
        if (on_canceled_) on_canceled_();
        emit canceled();
        emit finished();
        return;
    }
    // Native separators are applied, so handlers and the log see the platform's form of the path.
    path = QDir::toNativeSeparators(path);
    spdlog::info("FileChooser: User selected {}", path.toStdString());

    std::optional<QString> message;
    // In folder mode an existing file is refused before any handler sees it.
    if (select_dir_ && QFileInfo(path).isFile()) {
        // A path typed into the chooser may name a file.
        message = QStringLiteral("%1 is a file. Choose a folder.").arg(path);
    } else if (on_success_) {
        message = on_success_(path);
    } else {
        // refusal_ is cleared so that an old refusal does not carry over. refuse() must be called
        // during the emit, from a directly connected handler, for its message to be caught here.
        refusal_.reset();
        emit path_chosen(path);
        message = std::exchange(refusal_, std::nullopt);
    }
    // A refused path emits no finished, so the modal view stays open.
    if (message) {
        spdlog::error("FileChooser: {}", message->toStdString());
        emit refused(*message);
        return;
    }
    emit finished();
}

void FileChooserController::refuse(const QString& message) {
    refusal_ = message;
}

}  // namespace veltmark
