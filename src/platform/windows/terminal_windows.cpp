#include "platform/terminal.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

// Only a console has a console mode.
bool stdout_is_terminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace veltmark::platform
