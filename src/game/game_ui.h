#pragma once
// What the game's operations show in the launcher's window, and the window's
// clock they wait on. The window implements it; every call comes on its UI
// thread. Texts with markup use the label markup ([b], [color=RRGGBB],
// [ref=target]); pressing a reference opens its target with open_hyperlink.
#include <chrono>
#include <functional>
#include <string>

namespace veltmark {

class GameUi {
  public:
    virtual ~GameUi() = default;

    // A plain-text message box queued in the popup chain, with its "Ok" button.
    virtual void queue_message(const std::string& text, const std::string& title) = 0;

    // The critical message box: plain text, shown at once and waited for.
    virtual void show_critical_box(const std::string& text, const std::string& title) = 0;

    // A markup message box without button whose closing is refused
    // (cancel_dismiss), opened on top at once, outside the popup chain. It
    // stays until the launcher is closed.
    virtual void show_lasting_box(const std::string& text, const std::string& title) = 0;

    // A markup message box with its "Ok" button, opened on top at once,
    // outside the popup chain.
    virtual void show_box(const std::string& text, const std::string& title) = 0;

    // A themed popup of that size holding one markup label, without button,
    // not closed by clicks outside it. The result names it for close_popup.
    virtual int open_popup(const std::string& title, const std::string& text, int width,
                           int height) = 0;
    virtual void close_popup(int popup) = 0;

    // Runs the function on the next tick of the UI clock.
    virtual void call_soon(std::function<void()> function) = 0;
    // Runs the function on the UI clock every interval while it returns true.
    virtual void call_every(std::chrono::milliseconds interval, std::function<bool()> function) = 0;
};

// The dismiss handler of the lasting boxes: it refuses every closing.
inline bool cancel_dismiss() {
    return true;
}

}  // namespace veltmark
