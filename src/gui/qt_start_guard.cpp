#include "gui/qt_start_guard.h"

#include <spdlog/spdlog.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace veltmark {

namespace {

std::mutex lock;
// What Qt said while starting: the fatal message alone names no cause.
std::vector<std::string> said;

std::string one_line(const QString& text) {
    return text.simplified().toStdString();
}

void guard_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    std::lock_guard<std::mutex> hold(lock);
    if (type != QtFatalMsg) {
        std::fprintf(stderr, "%s\n",
                     qFormatLogMessage(type, context, message).toLocal8Bit().constData());
        said.push_back(one_line(message));
        return;
    }
    std::string cause;
    for (const auto& line : said) cause += line + " ";
    cause += one_line(message);
    spdlog::critical("GuiApplication: {}{}", QT_CANNOT_START_TEXT, cause);
    spdlog::default_logger()->flush();
    std::fflush(stdout);
    // Returning would abort; nothing of this process can go on.
    std::_Exit(1);
}

}  // namespace

QtStartGuard::QtStartGuard() : previous_(qInstallMessageHandler(guard_handler)) {}

QtStartGuard::~QtStartGuard() {
    qInstallMessageHandler(previous_);
    std::lock_guard<std::mutex> hold(lock);
    said.clear();
}

}  // namespace veltmark
