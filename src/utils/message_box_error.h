#pragma once
// A failure the player is told about in the critical message box, with the
// box's title and text. The core throws it; main and the window side show it.
#include <functional>
#include <stdexcept>
#include <string>

namespace veltmark {

class MessageBoxError : public std::runtime_error {
  public:
    MessageBoxError(std::string title, const std::string& text)
        : std::runtime_error(text), title_(std::move(title)) {}

    const std::string& title() const { return title_; }
    std::string text() const { return what(); }

  private:
    std::string title_;
};

// Where an operation that goes on after such a failure hands it, so that the
// window shows its box; an empty report leaves it to the log.
using ErrorReport = std::function<void(const MessageBoxError&)>;

}  // namespace veltmark
