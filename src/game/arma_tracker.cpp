/*
 * Tracks, between calls, whether a launched game's process has been seen and has since vanished.
 */
#include "game/arma_tracker.h"

#include "game/arma.h"
#include "utils/system_processes.h"

namespace veltmark {

bool ArmaTracker::arma_may_be_running(bool newly_launched) {
    if (newly_launched) {
        ARMA_PROCESS_EVER_SEEN = false;
        ARMA_PROCESS_TERMINATED = false;
    }
    if (ARMA_PROCESS_TERMINATED) return false;
    const bool running = program_running({Arma::EXE_32, Arma::EXE_64});
    if (running) ARMA_PROCESS_EVER_SEEN = true;
    // Before the process is first seen, its absence still counts as possibly running.
    if (ARMA_PROCESS_EVER_SEEN && !running) {
        ARMA_PROCESS_TERMINATED = true;
        return false;
    }
    return true;
}

}  // namespace veltmark
