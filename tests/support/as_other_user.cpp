/*
 * Runs a boolean check in a forked child with rights dropped to user and group 65534 when running
 * as root, and reports the result through the exit status.
 */
#include "support/as_other_user.h"

#include <sys/wait.h>
#include <unistd.h>

namespace veltmark::test {

std::optional<bool> run_unprivileged(const std::function<bool()>& check) {
    if (geteuid() != 0) return check();
    pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        bool ok = false;
        try {
            ok = check();
        } catch (...) {
            _exit(4);
        }
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Codes 3 (dropping rights failed) and 4 (the check threw), or an abnormal end, give nothing;
    // 1 means true and 0 means false.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

}  // namespace veltmark::test
