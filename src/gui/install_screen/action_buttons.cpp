/*
 * Maps the State enum to the string names the dynamic button stores, and binds one label and
 * action per state. It keeps the server list and two flags in step with whether the button is
 * enabled. The button holds the current state as a string, so state() reads it back through the
 * same name table. changed fires when either flag moves, and usable fires when enable or disable
 * really flips the button.
 */
#include "gui/install_screen/action_buttons.h"

#include <array>

namespace veltmark {

namespace {

struct StateName {
    ActionButtons::State state;
    const char* name;
};

// Each state appears once. name_of and state() both scan this table, so a state missing here maps
// to an empty name.
constexpr std::array<StateName, 6> STATE_NAMES{{
    {ActionButtons::State::play, "play"},
    {ActionButtons::State::checking, "checking"},
    {ActionButtons::State::install, "install"},
    {ActionButtons::State::self_upgrade, "self_upgrade"},
    // The metadata could not be had and no cached copy serves: the button tries again.
    {ActionButtons::State::retry, "retry"},
    // A download runs: the button stops it, keeping what has arrived.
    {ActionButtons::State::cancel, "cancel"},
}};

QString name_of(ActionButtons::State state) {
    for (const StateName& entry : STATE_NAMES)
        if (entry.state == state) return QString::fromLatin1(entry.name);
    return {};
}

}  // namespace

ActionButtons::ActionButtons(ServerListController& servers, QObject* parent)
    : QObject(parent), servers_(servers) {
    // Both start disabled, so the first enable() does its work instead of returning early.
    button_.disable();
    servers_.disable();
}

void ActionButtons::bind(Actions actions, bool mods_folder_exists) {
    button_.bind_state(name_of(State::play), QStringLiteral("PLAY"), actions.play);
    // Bound with an empty action, so pressing the checking state does nothing.
    button_.bind_state(name_of(State::checking), QStringLiteral("CHECKING..."),
                       DynamicButtonController::Action());
    button_.bind_state(name_of(State::install),
                       mods_folder_exists ? QStringLiteral("UPDATE") : QStringLiteral("INSTALL"),
                       actions.install);
    button_.bind_state(name_of(State::self_upgrade), QStringLiteral("UPGRADE"),
                       actions.self_upgrade);
    button_.bind_state(name_of(State::retry), QStringLiteral("RETRY"), actions.retry);
    button_.bind_state(name_of(State::cancel), QStringLiteral("CANCEL"), actions.cancel);
    // bind always ends in the checking state, whatever state came before.
    set_state(State::checking);
}

ActionButtons::State ActionButtons::state() const {
    const QVariant current = button_.get_button_state();
    for (const StateName& entry : STATE_NAMES)
        if (current == QString::fromLatin1(entry.name)) return entry.state;
    // An unrecognised or unset button state reads as checking.
    return State::checking;
}

void ActionButtons::set_state(State state) {
    button_.set_button_state(name_of(state));
}

void ActionButtons::enable() {
    if (enabled()) return;
    button_.enable();
    servers_.enable();
    // The list is folded on both enable and disable, so it never stays open across a change.
    servers_.set_folded(true);
    // The server-button flag follows the button, while the options flag keeps its current value.
    set_flags(true, options_enabled_);
    emit usable(true);
}

void ActionButtons::disable() {
    if (!enabled()) return;
    button_.disable();
    servers_.disable();
    servers_.set_folded(true);
    set_flags(false, options_enabled_);
    emit usable(false);
}

void ActionButtons::set_flags(bool server_button, bool options) {
    // Emits nothing when neither flag changes, so repeated enable or disable calls do not disturb
    // listeners.
    if (server_button_enabled_ == server_button && options_enabled_ == options) return;
    server_button_enabled_ = server_button;
    options_enabled_ = options;
    emit changed();
}

}  // namespace veltmark
