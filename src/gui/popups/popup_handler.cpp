/*
 * Installs an application error handler that logs each caught UI error with its build and trace,
 * then passes the same text to the UI services to show.
 */
#include "gui/popups/popup_handler.h"

#include <spdlog/spdlog.h>

#include <QPointer>

#include "gui/gui_application.h"
#include "gui/popups/ui_services.h"
#include "utils/build_info.h"
#include "utils/crash_report.h"

namespace veltmark {

QString error_details(const std::exception_ptr& error, const StackFrames& frames) {
    return QString::fromStdString("Build: " + build_id_for_report() + "\n" +
                                  format_trace_text(error, frames));
}

void install_popup_handler(GuiApplication& app, UiServices& services) {
    // A guarded pointer: once the services are destroyed, errors are still logged but no longer
    // shown.
    QPointer<UiServices> target(&services);
    app.set_error_handler([target](std::exception_ptr error, const StackFrames& frames) {
        const QString details = error_details(error, frames);
        spdlog::error("PopupHandler: {}", details.toStdString());
        if (target) target->report_error(details);
    });
}

}  // namespace veltmark
