#pragma once
// Opening links and local paths with the system's default handler.
#include <string>

#include "utils/message_box_error.h"

namespace veltmark {

// A drive path to open does not exist. Its box: "Can't open file or
// directory", "The file or directory does not exist".
class PathToOpenMissingError : public MessageBoxError {
  public:
    PathToOpenMissingError()
        : MessageBoxError("Can't open file or directory", "The file or directory does not exist") {}
};

// The program that opens links here; found on PATH.
inline constexpr const char* HYPERLINK_OPENER = "xdg-open";

// Hands a web address, a "steam://" link or a folder to the default handler
// and returns without waiting for it. A drive path ("C:\...") that does not
// exist throws PathToOpenMissingError and opens nothing.
void open_hyperlink(const std::string& text);

}  // namespace veltmark
