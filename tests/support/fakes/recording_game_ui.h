/*
 * Implements GameUi by appending each box, popup and scheduled function to vectors instead of
 * showing or running them. A test inspects boxes, popups and intervals, and drives the scheduled
 * work with next_tick and next_interval.
 */
#pragma once
// The window's side of the game's boxes, recorded instead of shown, with a
// clock that the test ticks by hand.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/game_ui.h"

namespace veltmark::test {

class RecordingGameUi : public GameUi {
  public:
    enum class Kind { queued, lasting, closable, critical };
    struct Box {
        Kind kind;
        std::string title;
        std::string text;
    };
    struct Popup {
        std::string title;
        std::string text;
        int width = 0;
        int height = 0;
        bool open = true;
    };

    void queue_message(const std::string& text, const std::string& title) override {
        boxes.push_back({Kind::queued, title, text});
    }
    void show_critical_box(const std::string& text, const std::string& title) override {
        boxes.push_back({Kind::critical, title, text});
    }
    void show_lasting_box(const std::string& text, const std::string& title) override {
        boxes.push_back({Kind::lasting, title, text});
    }
    void show_box(const std::string& text, const std::string& title) override {
        boxes.push_back({Kind::closable, title, text});
    }
    int open_popup(const std::string& title, const std::string& text, int width,
                   int height) override {
        popups.push_back({title, text, width, height, true});
        // The returned index is the popup's place in popups, which close_popup expects back; an
        // unknown index makes at() throw std::out_of_range.
        return static_cast<int>(popups.size()) - 1;
    }
    void close_popup(int popup) override { popups.at(static_cast<size_t>(popup)).open = false; }
    void call_soon(std::function<void()> function) override {
        soon_.push_back(std::move(function));
    }
    void call_every(std::chrono::milliseconds interval, std::function<bool()> function) override {
        // The interval is only recorded: next_interval runs every function once per call, whatever
        // its interval.
        intervals.push_back(interval);
        repeating_.push_back(std::move(function));
    }

    // One tick of the clock: what was asked for the next tick runs.
    void next_tick() {
        // The list is taken out first, so functions queued by call_soon while these run wait for
        // the next tick; clear makes sure the moved-from vector is empty.
        auto due = std::move(soon_);
        soon_.clear();
        for (auto& f : due) f();
    }
    // One interval passes: every repeating function runs once; those that
    // answer false stop.
    void next_interval() {
        std::vector<std::function<bool()>> kept;
        auto due = std::move(repeating_);
        repeating_.clear();
        for (auto& f : due)
            if (f()) kept.push_back(std::move(f));
        // Functions added by call_every during the pass are already in repeating_ and come before
        // the kept ones; they first run at the next interval.
        for (auto& f : kept) repeating_.push_back(std::move(f));
    }
    size_t waiting_soon() const { return soon_.size(); }
    size_t repeating() const { return repeating_.size(); }

    std::vector<Box> boxes;
    std::vector<Popup> popups;
    std::vector<std::chrono::milliseconds> intervals;

  private:
    std::vector<std::function<void()>> soon_;
    std::vector<std::function<bool()>> repeating_;
};

}  // namespace veltmark::test
