#pragma once
// After PLAY: whether the game is starting, running or gone, and what the
// status line says of it meanwhile.
#include <functional>

#include "gui/install_screen/status_line.h"

namespace veltmark {

class GameWatch {
  public:
    enum class Status { none, starting, running };

    // game_seen: the game's process has been seen since the last launch.
    GameWatch(StatusLine& status, std::function<bool()> game_seen);

    Status status() const { return status_; }
    // The game was launched and may be starting.
    void launched();
    // Starting until the game's process shows, running until it ends.
    void follow(bool game_running);
    // "Ready to play", or what the game is doing.
    void show() const;

  private:
    StatusLine& line_;
    std::function<bool()> game_seen_;
    Status status_ = Status::none;
};

}  // namespace veltmark
