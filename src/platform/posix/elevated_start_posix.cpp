#include "platform/elevated_start.h"

namespace veltmark::platform {

// No elevation prompt here: the program starts as the current user.
std::optional<ChildProcess> spawn_elevated(const std::string& executable,
                                           const std::vector<std::string>& args) {
    std::vector<std::string> argv{executable};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn(argv);
}

}  // namespace veltmark::platform
