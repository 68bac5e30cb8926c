/*
 * Checks a parsed metadata document from the top down and throws MetadataError at the first value
 * that does not fit; nothing is collected. check_metadata_document checks, in order, that the
 * document is a map, then the launcher record, the top-level mods, each server with its own mods,
 * and a few top-level keys. Last, it makes sure that no mod shares the launcher's folder name.
 * Subject pairs the words that name a mod or server with the map under check, and its check and
 * require refuse through refuse_document. Any text taken from the document reaches a message only
 * through shown_value.
 */
#include "sync/metadata_validation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>

#include "sync/folder_name.h"
#include "sync/torrent_timestamp.h"
#include "utils/markup_escape.h"
#include "utils/unicode_helpers.h"

namespace veltmark {

namespace {

using json = nlohmann::json;

// Added to the end of every refusal, both by refuse_document and by folder_name_refusal, so
// check_mod throws a folder-name refusal exactly as it is.
constexpr const char* CONTACT_OWNER = "\nContact the master server owner!";
// A limit in bytes of the input for texts, and in characters for dumped values (which are ASCII
// only, so the two counts agree).
constexpr std::size_t SHOWN_BYTES = 200;

// A text of the document as a message shows it: quoted, control characters
// escaped, cut short.
std::string quoted_text(const std::string& text) {
    std::string out = "\"";
    std::size_t shown = 0;
    // The count is of input bytes, so escapes can make the output longer: a text of 200 tabs
    // becomes 400 characters. Bytes of 0x80 and above pass through unchanged.
    for (; shown < text.size() && shown < SHOWN_BYTES; ++shown) {
        const auto c = static_cast<unsigned char>(text[shown]);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7F)
            out += fmt::format("\\x{:02x}", c);
        else
            out += text[shown];
    }
    // Not inside a UTF-8 sequence.
    while (shown < text.size() && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
        out += text[shown++];
    // For example, "a<tab>b" comes out as "a\tb" inside quotes.
    out += "\"";
    // The suffix gives the full size, e.g. a 300-byte text shows its first 200 bytes (plus the
    // rest of a split UTF-8 character) and "(cut short, 300 bytes)".
    if (shown < text.size()) out += " (cut short, " + std::to_string(text.size()) + " bytes)";
    return out;
}

// A value of the document as a message shows it, escaped for the markup.
std::string shown_value(const json& value) {
    if (value.is_string()) return escape_markup(quoted_text(value.get<std::string>()));
    // ASCII only, so that it may be cut anywhere.
    std::string text = value.dump(-1, ' ', true, json::error_handler_t::replace);
    // For example, an array that dumps to 500 characters shows its first 200, followed by "...
    // (cut short, 500 characters)".
    if (text.size() > SHOWN_BYTES)
        text = text.substr(0, SHOWN_BYTES) + "... (cut short, " + std::to_string(text.size()) +
               " characters)";
    return escape_markup(text);
}

// Because it is noreturn, callers can refuse without a following return.
[[noreturn]] void refuse_document(const std::string& text) {
    throw MetadataError(text + CONTACT_OWNER);
}

// What a value must be, and the test.
struct ExpectedType {
    // Goes into the message as "It should be <words>."
    const char* words;
    std::function<bool(const json&)> fits;
};

bool is_text(const json& v) {
    return v.is_string();
}
bool is_list_of_texts(const json& v) {
    // An empty list fits, because all_of is true for no elements.
    return v.is_array() && std::all_of(v.begin(), v.end(), is_text);
}

const ExpectedType TEXT{"a text", is_text};
const ExpectedType TEXT_OR_NULL{"a text or null",
                                [](const json& v) { return v.is_null() || is_text(v); }};
const ExpectedType SWITCH{"true or false", [](const json& v) { return v.is_boolean(); }};
const ExpectedType SWITCH_OR_NULL{"true, false or null",
                                  [](const json& v) { return v.is_null() || v.is_boolean(); }};
// A single text, a list of texts (an empty list included) or null fits; a list holding a number
// does not.
const ExpectedType ADDRESSES{"an address text, a list of address texts or null", [](const json& v) {
                                 return v.is_null() || is_text(v) || is_list_of_texts(v);
                             }};
// A number with a fraction, such as 2302.5, fails because only integers count.
const ExpectedType PORT{"a whole number or a text",
                        [](const json& v) { return v.is_number_integer() || is_text(v); }};
const ExpectedType LIST_OR_NULL{"a list or null",
                                [](const json& v) { return v.is_null() || v.is_array(); }};

// The mod or server a message is about, e.g. the mod "@ace" of the server "Main".
class Subject {
  public:
    // Keeps a reference to the map, so the JSON has to outlive the Subject. Every Subject here
    // refers into the caller's document.
    Subject(std::string words, const json& map) : words_(std::move(words)), map_(map) {}

    const std::string& words() const { return words_; }
    const json& map() const { return map_; }

    // Refuses the present key's value when it does not fit.
    void check(const char* key, const ExpectedType& expected) const {
        // A non-map passes silently. check_mod, check_server and check_metadata_document refuse
        // non-maps before they call check. An absent key also passes, so a key that must be there
        // needs require as well.
        if (!map_.is_object()) return;
        auto it = map_.find(key);
        if (it != map_.end() && !expected.fits(*it))
            refuse_document(fmt::format(
                "{} has a wrong \"{}\" in the metadata: {}\nIt should be {}.", capitalised(), key,
                // A password is never shown, nor logged with the message.
                std::string_view(key) == "password" ? "(hidden)" : shown_value(*it),
                expected.words));
    }
    // Only tests whether the key is present; its type is left to check.
    void require(const char* key) const {
        if (!map_.contains(key))
            refuse_document(
                fmt::format("{} is missing the \"{}\" field in the metadata!", capitalised(), key));
    }
    // Only the first byte is raised: "the mod ..." becomes "The mod ...".
    std::string capitalised() const {
        std::string text = words_;
        if (!text.empty()) text[0] = static_cast<char>(std::toupper(text[0]));
        return text;
    }

  private:
    std::string words_;
    const json& map_;
};

// "the mod "@ace"" by its folder name, else its full name, else its place.
std::string mod_words(const json& map, std::size_t index, const std::string& owner) {
    std::string words;
    const json none;
    const json& folder = map.is_object() ? map.value("foldername", none) : none;
    const json& full_name = map.is_object() ? map.value("full_name", none) : none;
    if (folder.is_string())
        words = "the mod " + shown_value(folder);
    else if (full_name.is_string())
        words = "the mod " + shown_value(full_name);
    else
        words = fmt::format("the mod number {} in \"mods\"", index + 1);
    return owner.empty() ? words : words + " of " + owner;
}

// The const operator[] expects the key to exist, which is why check_mod calls require for
// "torrent-timestamp" first.
void check_timestamp(const Subject& mod) {
    const json& value = mod.map()["torrent-timestamp"];
    bool readable = value.is_string();
    if (readable) {
        // Only the two exception types that parse_timestamp is caught for mark the value
        // unreadable; any other exception propagates out of the check.
        try {
            parse_timestamp(value.get<std::string>());
        } catch (const std::invalid_argument&) {
            readable = false;
        } catch (const std::out_of_range&) {
            readable = false;
        }
    }
    if (!readable)
        refuse_document(fmt::format(
            "{} has a wrong \"torrent-timestamp\" in the metadata: {}\nIt should be a date, an "
            "underscore and the seconds since 1970, as in \"2016-05-01_1462060800\".",
            mod.capitalised(), shown_value(value)));
}

// The order matters. The map test comes first so that require and check work on a map. foldername
// must be present and a text before folder_name_refusal can judge it. full_name, version and
// optional may be absent but must fit when they are present.
void check_mod(const Subject& mod) {
    if (!mod.map().is_object())
        refuse_document(
            fmt::format("{} in the metadata is {}\nIt should be a map of keys and values.",
                        mod.capitalised(), shown_value(mod.map())));
    mod.require("foldername");
    mod.check("foldername", TEXT);
    if (auto refusal = folder_name_refusal(mod.map())) throw MetadataError(*refusal);
    mod.require("torrent-timestamp");
    check_timestamp(mod);
    mod.check("full_name", TEXT);
    mod.check("version", TEXT);
    mod.check("optional", SWITCH);
}

// The "mods" list of the document or of a server; owner names the server.
void check_mods(const Subject& holder, const std::string& owner) {
    // This check ensures that "mods", when present and not null, is an array, so the loop's size()
    // and indexing work on a list.
    holder.check("mods", LIST_OR_NULL);
    auto it = holder.map().find("mods");
    if (it == holder.map().end() || it->is_null()) return;
    for (std::size_t i = 0; i < it->size(); ++i)
        check_mod(Subject(mod_words((*it)[i], i, owner), (*it)[i]));
}

// index is zero-based; the messages count from 1.
void check_server(const json& map, std::size_t index) {
    if (!map.is_object())
        refuse_document(
            fmt::format("The server number {} in the metadata is {}\nIt should be a map of "
                        "keys and values.",
                        index + 1, shown_value(map)));
    // A missing name, ip or port is the check's to refuse.
    const json name = map.value("name", json());
    const Subject server(name.is_string() ? "the server " + shown_value(name)
                                          : fmt::format("the server number {}", index + 1),
                         map);
    server.check("name", TEXT);
    server.check("ip", TEXT);
    server.check("port", PORT);
    server.check("password", TEXT_OR_NULL);
    server.check("teamspeak", ADDRESSES);
    server.check("battleye", SWITCH_OR_NULL);
    server.check("background", TEXT_OR_NULL);
    // Passing the server's words as owner makes each mod message end with "of the server ...".
    check_mods(server, server.words());
}

// A launcher record in a mod's folder name would share that mod's metadata file.
void check_launcher_folder_is_its_own(const json& document) {
    const json& launcher = document["launcher"];
    // The comparison is case-folded, so "@ACE" for the launcher clashes with "@ace" for a mod.
    const std::string folder = casefold(launcher["foldername"].get<std::string>());
    auto clash = [&](const json& map) {
        auto it = map.find("mods");
        // A null or absent "mods" has no folders to clash with.
        if (it == map.end() || !it->is_array()) return;
        for (const json& mod : *it)
            if (casefold(mod["foldername"].get<std::string>()) == folder)
                refuse_document(
                    fmt::format("The launcher record and the mod {} have one folder name in "
                                "the metadata.",
                                shown_value(mod["foldername"])));
    };
    clash(document);
    // "servers" is already known to be a list or null here, and a null one yields no elements.
    if (auto servers = document.find("servers"); servers != document.end())
        for (const json& server : *servers) clash(server);
}

}  // namespace

// Returns nothing for a non-map, a missing foldername or a non-text one; those are type faults
// that the checks report with their own wording.
std::optional<std::string> folder_name_refusal(const json& mod_map) {
    if (!mod_map.is_object()) return std::nullopt;
    auto it = mod_map.find("foldername");
    if (it == mod_map.end() || !it->is_string()) return std::nullopt;
    const auto problem = folder_name_problem(it->get<std::string>());
    if (!problem) return std::nullopt;
    const json& full_name = mod_map.value("full_name", json());
    // The mod is named by its full name when that is a text, otherwise by "Unknown Mod"; the
    // reason from folder_name_problem follows the shown folder name.
    return fmt::format("The mod {} has an invalid folder name in the metadata: {}\n{}.{}",
                       shown_value(full_name.is_string() ? full_name : json("Unknown Mod")),
                       shown_value(*it), *problem, CONTACT_OWNER);
}

void check_metadata_document(const json& document) {
    if (!document.is_object())
        refuse_document("The metadata is " + shown_value(document) +
                        "\nIt should be a map of keys and values.");
    const Subject top("the document", document);
    // The launcher key is checked first, so that check_mod only ever sees a launcher that is a
    // map.
    top.check("launcher", ExpectedType{"a mod or null",
                                       [](const json& v) { return v.is_null() || v.is_object(); }});
    if (document.contains("launcher") && !document["launcher"].is_null())
        check_mod(Subject("the launcher record", document["launcher"]));
    check_mods(top, "");

    // No servers at all is the check's to refuse.
    top.check("servers", LIST_OR_NULL);
    // A null "servers" has size 0, so the loop runs only for a list.
    if (auto servers = document.find("servers"); servers != document.end())
        for (std::size_t i = 0; i < servers->size(); ++i) check_server((*servers)[i], i);

    top.check("teamspeak", ADDRESSES);
    top.check("battleye", SWITCH_OR_NULL);
    // Any number fits here, fractions included, as does any text.
    top.check("refresh", ExpectedType{"a number of seconds or a text holding one",
                                      [](const json& v) { return v.is_number() || is_text(v); }});
    // The clash test depends on the launcher's and every mod's folder names having been checked
    // above, so it has to stay last.
    if (document.contains("launcher") && !document["launcher"].is_null())
        check_launcher_folder_is_its_own(document);
}

}  // namespace veltmark
