/*
 * Converts SyncProgress to and from the JSON sent as task progress. Only members holding a value
 * are written, and missing or null ones are read as empty. The notice travels as the nested
 * message_box object, acknowledge as tsplugin_request_action and finished_element as
 * workaround_finished.
 */
#include "sync/sync_progress.h"

#include <fmt/format.h>

namespace veltmark {

using json = nlohmann::json;

namespace {

// An empty value leaves the key out rather than writing null.
template <class T>
void put(json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

// A missing or null key leaves value untouched; from_json has reset it beforehand.
template <class T>
void take(const json& j, const char* key, std::optional<T>& value) {
    const auto it = j.find(key);
    if (it != j.end() && !it->is_null()) value = it->get<T>();
}

}  // namespace

void to_json(json& j, const SyncProgress& progress) {
    j = {{"msg", progress.msg}};
    put(j, "mods", progress.mods);
    // Whenever mods is sent, mod_fractions goes with it, even when empty.
    if (progress.mods || !progress.mod_fractions.empty())
        j["mod_fractions"] = progress.mod_fractions;
    put(j, "done_bytes", progress.done_bytes);
    put(j, "total_bytes", progress.total_bytes);
    if (!progress.log.is_null()) j["log"] = progress.log;
    put(j, "stalled", progress.stalled);
    if (progress.notice)
        j["message_box"] = {{"text", progress.notice->text},
                            {"title", progress.notice->title},
                            {"markup", progress.notice->markup}};
    if (progress.acknowledge) j["tsplugin_request_action"] = true;
    put(j, "workaround_finished", progress.finished_element);
}

void from_json(const json& j, SyncProgress& progress) {
    // Resets first so that members absent from j keep no values from an earlier message.
    progress = {};
    if (!j.is_object()) throw std::invalid_argument("a sync progress is an object");
    progress.msg = j.value("msg", std::string());
    take(j, "mods", progress.mods);
    if (const auto it = j.find("mod_fractions"); it != j.end() && !it->is_null())
        it->get_to(progress.mod_fractions);
    take(j, "done_bytes", progress.done_bytes);
    take(j, "total_bytes", progress.total_bytes);
    progress.log = j.value("log", json());
    take(j, "stalled", progress.stalled);
    // A message_box that is not an object is ignored; missing title, text or markup fall back to
    // empty text and false.
    if (const auto it = j.find("message_box"); it != j.end() && it->is_object())
        progress.notice = SyncNotice{it->value("title", std::string()),
                                     it->value("text", std::string()), it->value("markup", false)};
    progress.acknowledge = j.value("tsplugin_request_action", false);
    take(j, "workaround_finished", progress.finished_element);
}

SyncProgress element_synchronized(const std::string& folder) {
    SyncProgress progress;
    progress.msg = fmt::format("[{}] Mod synchronized.", folder);
    progress.finished_element = folder;
    return progress;
}

}  // namespace veltmark
