/*
 * Checks the installed libtorrent and Qt versions against the minimums in the header; when either
 * falls short, it shows a message box and exits the process with code 1.
 */
#include "launcher/library_check.h"

#include <fmt/format.h>

#include <QtGlobal>
#include <cstdlib>

#include "gui/critical_messagebox.h"
#include "sync/libtorrent_version.h"
#include "utils/crash_report.h"
#include "utils/numeric_version.h"

namespace veltmark {

void check_libtorrent_requirements() {
    std::string installed = libtorrent_version();
    // A negative comparison means the installed version is below REQUIRED_LIBTORRENT.
    if (compare_numeric_versions(installed, REQUIRED_LIBTORRENT) < 0) {
        MessageBox(fmt::format("Wrong library version. Installed: {}. Required: {}",
                               "libtorrent " + installed,
                               std::string("libtorrent >= ") + REQUIRED_LIBTORRENT),
                   "Error");
        std::exit(1);
    }
}

void check_gui_toolkit_requirements() {
    try {
        std::string installed = qVersion();
        if (compare_numeric_versions(installed, REQUIRED_QT) < 0)
            throw std::runtime_error(
                fmt::format("Qt {} is installed; {} or newer is required", installed, REQUIRED_QT));
    } catch (...) {
        // Any exception from the block above, the version mismatch included, lands here and is
        // shown with its trace before the exit.
        MessageBox(format_trace_text(std::current_exception(), last_thrown_stack()) +
                       "\nAvast DeepScreen is known to fail here.",
                   "Qt error");
        std::exit(1);
    }
}

}  // namespace veltmark
