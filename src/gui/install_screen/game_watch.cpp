/*
 * Tracks the game after PLAY in three states: launched() sets starting, follow() moves starting to
 * running once the game_seen hook reports the process and falls back to none whenever the game no
 * longer runs, and show() writes the matching text to the status line.
 */
#include "gui/install_screen/game_watch.h"

#include <string>
#include <utility>

namespace veltmark {

GameWatch::GameWatch(StatusLine& status, std::function<bool()> game_seen)
    : line_(status), game_seen_(std::move(game_seen)) {}

void GameWatch::launched() {
    status_ = Status::starting;
    show();
}

void GameWatch::follow(bool game_running) {
    Status next = status_;
    if (!game_running)
        next = Status::none;
    else if (status_ == Status::starting && game_seen_ && game_seen_())
        next = Status::running;
    // Only a change of state rewrites the status line, so polling follow() every tick leaves the
    // line as it is.
    if (next == status_) return;
    status_ = next;
    show();
}

void GameWatch::show() const {
    switch (status_) {
        case Status::starting:
            line_.set(QStringLiteral("Starting Arma 3..."),
                      std::string("Waiting for Steam to start the game"));
            return;
        case Status::running:
            line_.set(QStringLiteral("Arma 3 is running"));
            return;
        case Status::none:
            line_.set(QStringLiteral("Ready to play"));
            return;
    }
}

}  // namespace veltmark
