/*
 * Copies every file under the ":/bundle" Qt resource into a new temporary folder, keeping each
 * file's subpath, and returns that folder; a non-empty folder inherited through the environment
 * variable is returned untouched instead. The QTemporaryDir sits in a file-level pointer, so the
 * folder lives until remove_unpacked_resources resets it, and QTemporaryDir then deletes it by
 * default.
 */
#include "launcher/unpack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "config/program_folders.h"

namespace veltmark {

namespace {
std::unique_ptr<QTemporaryDir> owned;
}

std::string unpack_resources() {
    // A child of a packed launcher uses the parent's folder.
    if (const char* inherited = std::getenv(UNPACK_DIR_ENV); inherited && *inherited)
        return inherited;
    owned = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/veltmark-XXXXXX");
    if (!owned->isValid())
        throw std::runtime_error("Could not create a folder for the launcher's resources");
    const QString root = owned->path();
    QDirIterator it(":/bundle", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Strips the resource prefix: ":/bundle/a/b" becomes root + "/a/b".
        const QString target = root + source.mid(QString(":/bundle").size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            throw std::runtime_error("Could not unpack " + source.toStdString());
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return root.toStdString();
}

void remove_unpacked_resources() {
    owned.reset();
}

}  // namespace veltmark
