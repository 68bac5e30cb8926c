#pragma once
// The questions the preparation asks the player while it runs (reuse a copy
// of a mod found elsewhere, search for the missing mods) and the player's
// answers, relayed to the running preparation.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gui/install_screen/mod_list_controller.h"
#include "gui/mod_manager.h"
#include "sync/message_handler.h"

namespace veltmark {

class PreparationQuestions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the install screen")

  public:
    // Sends a command to the preparation when it runs.
    using Send = std::function<void(const std::string& command, const nlohmann::json& params)>;

    PreparationQuestions(Settings& settings, TaskContext tasks, ModManager& mods, Send send,
                         QObject* parent = nullptr);

    // A question of the preparation: asked of the player.
    void ask(const SpecialMessage& question);

    Q_INVOKABLE void answer_mod_reuse(const QString& mod_name, const QString& location,
                                      const QString& action);
    Q_INVOKABLE void answer_mod_search(const QString& action, const QString& location = {});
    Q_INVOKABLE void mod_location_chosen(const QString& mod_name, const QString& path);
    // Whether the folder lies outside the mods directory (using a copy there
    // directly removes what does not belong to the mod).
    Q_INVOKABLE bool outside_mods_directory(const QString& path) const;
    // Where the search for the missing mods starts: the mods directory; empty when none is set.
    Q_INVOKABLE QString mods_directory() const;
    // Why a folder cannot be searched for the missing mods; empty when it can.
    Q_INVOKABLE QString search_location_refusal(const QString& path) const;

  signals:
    void mod_reuse_asked(const QString& mod_name, const QStringList& locations);
    // The missing mods in a list of their own, whose locations the player may set.
    void mod_search_asked(ModListController* missing);

  private:
    void ask_mod_search(const std::vector<std::string>& missing_names);

    Settings& settings_;
    TaskContext tasks_;
    ModManager& mods_;
    Send send_;
};

}  // namespace veltmark
