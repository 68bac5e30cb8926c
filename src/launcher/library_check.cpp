#include "launcher/library_check.h"

#include <QtGlobal>
#include <cstdlib>
#include <fmt/format.h>
#include <sstream>
#include <vector>

#include "sync/libtorrent_version.h"
#include "utils/critical_messagebox.h"
#include "utils/crash_report.h"

namespace veltmark {

namespace {

std::vector<std::string> split(const std::string& v) {
    std::vector<std::string> parts;
    std::stringstream s(v);
    for (std::string p; std::getline(s, p, '.');) parts.push_back(p);
    return parts;
}

bool is_number(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

int compare_versions(const std::string& a, const std::string& b) {
    auto pa = split(a), pb = split(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        std::string x = i < pa.size() ? pa[i] : "0";
        std::string y = i < pb.size() ? pb[i] : "0";
        if (is_number(x) && is_number(y)) {
            unsigned long long nx = std::stoull(x), ny = std::stoull(y);
            if (nx != ny) return nx < ny ? -1 : 1;
        } else if (int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

void check_libtorrent_requirements() {
    std::string installed = libtorrent_version();
    if (compare_versions(installed, REQUIRED_LIBTORRENT) < 0) {
        MessageBox(fmt::format("Wrong library version. Installed: {}. Required: {}",
                               "libtorrent " + installed, std::string("libtorrent >= ") + REQUIRED_LIBTORRENT),
                   "Error");
        std::exit(1);
    }
}

void check_gui_toolkit_requirements() {
    try {
        std::string installed = qVersion();
        if (compare_versions(installed, REQUIRED_QT) < 0)
            throw std::runtime_error(fmt::format("Qt {} is installed; {} or newer is required", installed, REQUIRED_QT));
    } catch (...) {
        MessageBox(format_trace_text(std::current_exception(), last_thrown_stack()) +
                       "\nAvast DeepScreen is known to fail here.",
                   "Qt error");
        std::exit(1);
    }
}

}  // namespace veltmark
