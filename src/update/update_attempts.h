#pragma once
// The updater's attempts, made once a second by its window: wait for the old
// launcher to end, then put the new content in its place and start it. Free
// of any window so that the whole hand-over runs in tests.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace veltmark {

inline constexpr std::chrono::seconds INSTALL_TIMEOUT{10};

// What an attempt uses of the system; the defaults act on the real one.
struct UpdateActions {
    std::function<bool(const std::string& path)> file_running;
    std::function<void(const std::string& running, const std::string& target)> substitute;
    std::function<void(const std::string& path)> run_updated;
};
UpdateActions system_update_actions();

enum class AttemptOutcome {
    waiting,  // try again a second later
    done,     // the new version runs; the updater ends
    failed,   // the message is shown until the player aborts
};

class UpdateAttempts {
  public:
    using Clock = std::chrono::steady_clock;
    // Receives every status text (unwrapped) and whether it is an error.
    using StatusSink = std::function<void(const std::string& text, bool error)>;

    UpdateAttempts(std::optional<std::string> program_to_update, std::string running_executable,
                   UpdateActions actions, StatusSink status);

    // Shows "Starting update process..." and notes the start time.
    void begin(Clock::time_point now);
    // One attempt; after failed or done, later calls do nothing and repeat it.
    AttemptOutcome attempt(Clock::time_point now);

  private:
    AttemptOutcome fail(const std::string& text);

    std::optional<std::string> program_to_update_;
    std::string running_executable_;
    UpdateActions actions_;
    StatusSink status_;
    Clock::time_point start_{};
    std::optional<AttemptOutcome> ended_;
};

}  // namespace veltmark
