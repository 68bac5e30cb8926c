/*
 * Keeps the server selected in ModManager in step with the selected_server setting, and shows that
 * server in text_ and through the background callback. choose_after_check chooses again after each
 * metadata check. choose, show and show_background change the selection and what is shown.
 * set_text emits text_changed every time, even when the text is the same.
 */
#include "gui/install_screen/server_choice.h"

#include <utility>

#include "gui/qt_text.h"
#include "gui/server_list/server_list_controller.h"

namespace veltmark {

ServerChoice::ServerChoice(Settings& settings, ModManager& mods,
                           std::function<void(const QVariant&)> set_background, QObject* parent)
    : QObject(parent),
      settings_(settings),
      mods_(mods),
      set_background_(std::move(set_background)) {}

void ServerChoice::choose_after_check() {
    // With no servers, the earlier selection is left untouched.
    if (mods_.get_servers().empty()) return;
    const nlohmann::json selected = settings_.get(setting::selected_server);
    // A stored false means no server was chosen before, so the first available one is taken.
    if (selected == false) {
        mods_.select_first_server_available();
        return;
    }
    try {
        // select_server throws KeyNotFoundError when the stored name is not among the servers;
        // gone then names it and the first available server takes its place.
        mods_.select_server(selected);
    } catch (const KeyNotFoundError&) {
        emit gone(qs(selected.get<std::string>()));
        mods_.select_first_server_available();
    }
}

void ServerChoice::choose(const nlohmann::json& name) {
    mods_.select_server(name);
    show();
    show_background();
}

void ServerChoice::show() {
    const Server* server = mods_.get_selected_server();
    // With no server selected the button shows the server list's NO_SERVER_TEXT; a server without
    // a name shows empty text.
    set_text(server ? qs(server->name.value_or(""))
                    : QString::fromUtf8(ServerListController::NO_SERVER_TEXT));
}

void ServerChoice::show_background() {
    if (!set_background_) return;
    const Server* server = mods_.get_selected_server();
    // A null QVariant is passed when there is no selected server or it has no background.
    set_background_(server && server->background ? QVariant(qs(*server->background)) : QVariant());
}

void ServerChoice::no_server_list() {
    set_text(QStringLiteral("NO SERVER LIST"));
}

void ServerChoice::set_text(const QString& text) {
    text_ = text;
    emit text_changed();
}

}  // namespace veltmark
