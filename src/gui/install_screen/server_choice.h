#pragma once
// The game server the player plays on: chosen again after each check (the
// one chosen before, or the first when it is gone), named on the server
// button, and its background in the main window.
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <nlohmann/json.hpp>

#include "gui/mod_manager.h"
#include "utils/settings.h"

namespace veltmark {

class ServerChoice : public QObject {
    Q_OBJECT

  public:
    // set_background: the selected server's background address, or null.
    ServerChoice(Settings& settings, ModManager& mods,
                 std::function<void(const QVariant&)> set_background, QObject* parent = nullptr);

    // What the server button says.
    QString text() const { return text_; }

    // After a check: the server chosen before, or the first one.
    void choose_after_check();
    // A server name, or null to play without a server.
    void choose(const nlohmann::json& name);
    // Names the chosen server on the button.
    void show();
    // The chosen server's background, or the default one.
    void show_background();
    // The metadata could not be had: there is no list to choose from.
    void no_server_list();

  signals:
    void text_changed();
    // The server chosen before is gone; the first one took its place.
    void gone(const QString& name);

  private:
    void set_text(const QString& text);

    Settings& settings_;
    ModManager& mods_;
    std::function<void(const QVariant&)> set_background_;
    QString text_;
};

}  // namespace veltmark
