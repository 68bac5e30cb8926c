// Every test process (and the programs it starts) runs headless: no display,
// software rendering, a silent audio device; and it knows the built executable.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

struct HeadlessEnvironment {
    HeadlessEnvironment() {
        setenv("VELTMARK_EXECUTABLE", VELTMARK_TEST_EXECUTABLE, 0);
        setenv("VELTMARK_SOURCE_DIR", VELTMARK_TEST_SOURCE_DIR, 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("QT_QUICK_BACKEND", "software", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            std::string dir = "/tmp/veltmark-test-runtime-" + std::to_string(getuid());
            mkdir(dir.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
        }
    }
} headless_environment;

}  // namespace
