#pragma once
// Whether the game may still run after the launcher started it. False before
// the first launch; true from a launch until the game's process has been seen
// and has gone again; true for good when a launch never shows a game process,
// until the next launch. Used on the UI thread only.
namespace veltmark {

class ArmaTracker {
  public:
    // newly_launched marks a launch. Looks at the processes unless the game
    // is known not to run.
    bool arma_may_be_running(bool newly_launched = false);
    // Since the last launch, the game's process has been seen.
    bool game_seen() const { return ARMA_PROCESS_EVER_SEEN; }

  private:
    bool ARMA_PROCESS_EVER_SEEN = false;
    bool ARMA_PROCESS_TERMINATED = true;
};

}  // namespace veltmark
