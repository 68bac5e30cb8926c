/*
 * Turns the preparation's questions into signals for the screen, and turns the player's answers
 * into commands sent back through send_. ask dispatches on the command name. A missing-mods
 * question builds a ModListController that holds only the missing mods. A mod-found question emits
 * the mod's name with its candidate locations. Each answer method sends one command with a
 * ModSearch or ModReuse payload. The remaining helpers read the mods_directory setting and the
 * file system to guide the player's choice of folder.
 */
#include "gui/install_screen/preparation_questions.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

#include "gui/qt_text.h"
#include "sync/preparer.h"
#include "utils/paths.h"
#include "utils/settings.h"

namespace veltmark {

using json = nlohmann::json;

PreparationQuestions::PreparationQuestions(Settings& settings, TaskContext tasks, ModManager& mods,
                                           Send send, QObject* parent)
    : QObject(parent), settings_(settings), tasks_(tasks), mods_(mods), send_(std::move(send)) {}

void PreparationQuestions::ask(const SpecialMessage& question) {
    // Params that do not parse throw json::exception, which is logged, and the question is
    // dropped. A command name that is neither question is ignored without a log.
    try {
        if (question.command == MISSING_MODS_QUESTION) {
            ask_mod_search(question.params.get<std::vector<std::string>>());
        } else if (question.command == MOD_FOUND_QUESTION) {
            const auto found = question.params.get<ModFound>();
            QStringList locations;
            for (const std::string& location : found.locations) locations << qs(location);
            emit mod_reuse_asked(qs(found.mod_name), locations);
        }
    } catch (const json::exception& e) {
        spdlog::error("InstallScreen: The preparation's question {} cannot be read: {}",
                      question.command, e.what());
    }
}

void PreparationQuestions::ask_mod_search(const std::vector<std::string>& missing_names) {
    // Keeps the ModManager's order; a name that matches no mod's foldername is dropped, and a name
    // repeated in the question still adds each matching mod once.
    std::vector<Mod> missing;
    for (const Mod& mod : mods_.get_mods())
        if (std::find(missing_names.begin(), missing_names.end(), mod.foldername) !=
            missing_names.end())
            missing.push_back(mod);
    // Parented to this object, so the list is freed with it; the screen only receives the pointer.
    auto* list = new ModListController(settings_, tasks_, this);
    list->set_all_existing_mods(mods_.get_mods(false, true, true, true));
    list->set_mods(std::move(missing));
    // A folder the player sets by hand for a missing mod is answered at once as a reuse command
    // for that mod.
    list->set_on_manual_path([this](const Mod& mod, const std::string& path) {
        mod_location_chosen(qs(mod.foldername), qs(path));
    });
    emit mod_search_asked(list);
}

void PreparationQuestions::answer_mod_search(const QString& action, const QString& location) {
    spdlog::info(
        "InstallScreen: User has made a decision about missing mods. Passing it to the "
        "subprocess.");
    spdlog::debug("InstallScreen: Action: {}, Location: {}", action.toStdString(),
                  location.isEmpty() ? "None" : location.toStdString());
    // An empty location is sent as a null location, not as an empty string.
    send_(MOD_SEARCH_COMMAND,
          ModSearch{action.toStdString(),
                    location.isEmpty() ? std::nullopt : std::optional(location.toStdString())});
}

void PreparationQuestions::mod_location_chosen(const QString& mod_name, const QString&) {
    spdlog::info("InstallScreen: Custom mod location has been selected for mod {}",
                 mod_name.toStdString());
    // The chosen path is not part of the command: the reuse is sent with no location and the
    // action "discard".
    send_(MOD_REUSE_COMMAND, ModReuse{mod_name.toStdString(), std::nullopt, "discard"});
}

bool PreparationQuestions::outside_mods_directory(const QString& path) const {
    const json dir = settings_.get(setting::mods_directory);
    // When no mods directory is set, every folder counts as outside it.
    if (!dir.is_string()) return true;
    const std::filesystem::path mods = std::filesystem::path(dir.get<std::string>());
    const std::filesystem::path relative =
        std::filesystem::path(path.toStdString()).lexically_relative(mods);
    // Works on the path text alone. With mods "/g/mods": "/g/mods/a" gives "a", which is inside;
    // "/g/other" gives "../other", which is outside; "/g/mods" gives ".", which is inside; paths
    // that cannot be related give an empty result, which counts as outside.
    return relative.empty() || *relative.begin() == "..";
}

QString PreparationQuestions::mods_directory() const {
    const json dir = settings_.get(setting::mods_directory);
    return dir.is_string() ? qs(dir.get<std::string>()) : QString();
}

QString PreparationQuestions::search_location_refusal(const QString& path) const {
    std::error_code ec;
    // The error_code overload does not throw, so an unreadable path is reported as not a
    // directory.
    if (!std::filesystem::is_directory(path.toStdString(), ec))
        return QStringLiteral("Not a directory or unreadable:\n") + path;
    if (!is_dir_writable(path.toStdString()))
        return QStringLiteral("Directory %1 is not writable").arg(path);
    return {};
}

void PreparationQuestions::answer_mod_reuse(const QString& mod_name, const QString& location,
                                            const QString& action) {
    spdlog::info(
        "InstallScreen: User has made a decision about mod {}. Passing it to the subprocess.",
        mod_name.toStdString());
    spdlog::debug("InstallScreen: Mod: {}, Location: {}, Action: {}", mod_name.toStdString(),
                  location.toStdString(), action.toStdString());
    // Here the location is always sent as a string, even when it is empty.
    send_(MOD_REUSE_COMMAND,
          ModReuse{mod_name.toStdString(), location.toStdString(), action.toStdString()});
}

}  // namespace veltmark
