#pragma once
// The install screen's action button (PLAY, INSTALL, CANCEL...) and what goes
// on and off with it: the server button and list, and the options.
#include <QObject>
#include <QString>
#include <functional>

#include "gui/server_list/server_list_controller.h"
#include "gui/widgets/dynamic_button_controller.h"

namespace veltmark {

class ActionButtons : public QObject {
    Q_OBJECT

  public:
    enum class State { play, checking, install, self_upgrade, retry, cancel };
    // What each state's press does; checking does nothing.
    struct Actions {
        std::function<void()> play, install, self_upgrade, retry, cancel;
    };

    explicit ActionButtons(ServerListController& servers, QObject* parent = nullptr);

    // Binds the states and shows CHECKING...; with a mods folder, INSTALL reads UPDATE.
    void bind(Actions actions, bool mods_folder_exists);

    DynamicButtonController* button() { return &button_; }
    State state() const;
    void set_state(State state);

    bool enabled() const { return !button_.disabled(); }
    bool server_button_enabled() const { return server_button_enabled_; }
    bool options_enabled() const { return options_enabled_; }
    // The button with the server button and list (folded); usable() tells.
    void enable();
    void disable();
    // The button alone, the server list staying off (RETRY).
    void enable_button_only() { button_.enable(); }
    // The options open, the server button as the action button is.
    void enable_options() { set_flags(enabled(), true); }
    // After a failure: the options open, the rest off.
    void disable_keeping_options() {
        enable_options();
        disable();
    }

  signals:
    void changed();
    // The button went on or off.
    void usable(bool enabled);

  private:
    void set_flags(bool server_button, bool options);

    ServerListController& servers_;
    DynamicButtonController button_;
    bool server_button_enabled_ = false;
    bool options_enabled_ = false;
};

}  // namespace veltmark
