#pragma once
// The command lines of Windows programs, built from argument lists. Pure text
// rules, usable on any system.
#include <string>
#include <vector>

namespace veltmark::platform {

// The command line that the Microsoft C runtime splits back into these
// arguments: an empty argument or one with a space or tab is put in double
// quotes; backslashes before a quote (and before the closing quote) are
// doubled and the quote escaped.
std::string windows_command_line(const std::vector<std::string>& args);

// The parameters of an elevated start: every argument in double quotes,
// joined by single spaces, nothing inside escaped.
std::string elevation_parameters(const std::vector<std::string>& args);

}  // namespace veltmark::platform
