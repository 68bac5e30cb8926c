/*
 * Tests the functions that turn the master server's metadata document into launcher, mod and
 * server records and check it. Each parse function takes a task connection. On a document it
 * refuses, it sends exactly one reject message through that connection and throws
 * MetadataRejected. A mod entry that cannot be converted throws invalid_argument or out_of_range
 * and sends nothing. convert_metadata_to_mod rewrites each mod map in place (ISO timestamp,
 * computed torrent URL), which the log checks depend on. merge_mods_of_one_folder then runs over
 * the parsed lists and drops repeats of a folder, refusing a folder that is given two torrents.
 */
#include "sync/metadata_parsing.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fakes/task_messages.h"
#include "support/log_capture.h"

namespace veltmark {
namespace {

using json = nlohmann::json;
using namespace std::chrono;
using test::reject_message;
using test::TaskPipe;

const std::string BASE = "http://master.example.org/ArmA3/VeltmarkLauncher/torrents/";
// The test at 264 shows the seconds after the underscore in a timestamp such as
// 2016-05-01_1462060800 yield this instant, whatever date is written before them.
const UtcTime MAY_FIRST{sys_days{2016y / May / 1}};

json mod_map(const std::string& folder, const std::string& timestamp = "2016-05-01_1462060800") {
    // A minimal mod entry: only the folder name and the timestamp, with no full_name, version or
    // optional flag.
    return {{"foldername", folder}, {"torrent-timestamp", timestamp}};
}

json sample_document() {
    return {
        {"protocol", "1.0"},
        {"launcher",
         {{"foldername", "VeltmarkLauncher"},
          {"torrent-timestamp", "2016-04-01_1459468800"},
          {"version", "1.17.0"}}},
        {"mods",
         {{{"foldername", "@ExampleMod"},
           {"torrent-timestamp", "2016-05-01_1462060800"},
           {"full_name", "Example Mod"},
           {"version", "2.1"},
           {"torrent_url", "http://ignored/"},
           {"extra", 1}},
          {{"foldername", "@Optional"},
           {"torrent-timestamp", "2016-05-02_1462147200"},
           {"optional", true}}}},
        {"servers",
         {{{"name", "Main"},
           {"ip", "arma.example.org"},
           {"port", 2302},
           {"password", "secret"},
           {"teamspeak", "ts.example.org"},
           {"battleye", false},
           {"background", "http://master.example.org/bg.png"},
           {"mods", {mod_map("@ServerMod")}}},
          {{"name", "Side"}, {"ip", "10.0.0.2"}, {"port", "2402"}}}},
        {"teamspeak", {"ts.example.org", "ts2.example.org:9988"}},
        {"battleye", true},
    };
}

TEST(MetadataParsing, TorrentAddressesFollowTheOverrides) {
    LauncherConfig config;
    config.domain = "master.example.org";
    config.torrents_path = "/ArmA3/VeltmarkLauncher/torrents";
    EXPECT_EQ(torrent_url_base(Devmode(), config), BASE);
    // Developer-mode keys launcher_domain and torrents_path replace both parts of the config.
    EXPECT_EQ(
        torrent_url_base(Devmode({{"launcher_domain", "127.0.0.1:8080"}, {"torrents_path", "/t"}}),
                         config),
        "http://127.0.0.1:8080/t/");
    // The torrent address is base + folder + "-" + the timestamp text as written + ".torrent".
    EXPECT_EQ(mod_torrent_url(BASE, "@ExampleMod", "2016-05-01_1462060800"),
              BASE + "@ExampleMod-2016-05-01_1462060800.torrent");
}

TEST(MetadataParsing, ConvertReplacesTheTimestampAndSetsTheAddress) {
    // The date part 1999-12-31 does not match the seconds, which shows which part decides.
    json map = mod_map("@ExampleMod", "1999-12-31_1462060800");
    map["torrent_url"] = "http://elsewhere/";
    Mod m = convert_metadata_to_mod(map, BASE);
    EXPECT_EQ(m.torrent_timestamp, TorrentTimestamp(MAY_FIRST));
    // The URL keeps the timestamp text exactly as written, even though the parsed timestamp
    // ignores its date part.
    EXPECT_EQ(m.torrent_url, BASE + "@ExampleMod-1999-12-31_1462060800.torrent");
    EXPECT_EQ(m.parent_location, std::nullopt);
    // The map itself is rewritten: the timestamp becomes an ISO string and torrent_url is
    // overwritten with the computed address.
    EXPECT_EQ(map.at("torrent-timestamp"), "2016-05-01T00:00:00Z");
    EXPECT_EQ(map.at("torrent_url"), *m.torrent_url);

    // The cases are: no foldername, no timestamp, no underscore, non-numeric seconds, and a folder
    // that leaves the directory. Called directly, convert refuses each with invalid_argument and
    // does not reject through a connection.
    for (json bad :
         {json{{"torrent-timestamp", "2016-05-01_1462060800"}}, json{{"foldername", "@x"}},
          mod_map("@x", "2016-05-01"), mod_map("@x", "2016-05-01_soon"), mod_map("../x")})
        EXPECT_THROW(convert_metadata_to_mod(bad, BASE), std::invalid_argument) << bad.dump();
}

TEST(MetadataParsing, ParsesAWholeDocument) {
    TaskPipe pipe("checkmods");
    json document = sample_document();
    test::LogCapture log;

    // The launcher record takes the location passed in, is flagged is_launcher, and gets its URL
    // from the launcher's own folder name and timestamp.
    auto launcher = parse_launcher_data(pipe.connection, document, "/launcher", BASE);
    ASSERT_TRUE(launcher);
    EXPECT_TRUE(launcher->is_launcher);
    EXPECT_EQ(launcher->parent_location, "/launcher");
    EXPECT_EQ(launcher->version, "1.17.0");
    EXPECT_EQ(launcher->torrent_url, BASE + "VeltmarkLauncher-2016-04-01_1459468800.torrent");

    // Extra keys and the document's own torrent_url are ignored. A missing full_name becomes
    // "Unknown Mod" and a missing optional becomes false.
    auto mods = parse_mods_data(pipe.connection, document, "/mods", BASE);
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_EQ(mods[0].foldername, "@ExampleMod");
    EXPECT_EQ(mods[0].full_name, "Example Mod");
    EXPECT_EQ(mods[0].version, "2.1");
    EXPECT_EQ(mods[0].torrent_url, BASE + "@ExampleMod-2016-05-01_1462060800.torrent");
    EXPECT_EQ(mods[0].torrent_timestamp, TorrentTimestamp(MAY_FIRST));
    EXPECT_FALSE(mods[0].optional);
    EXPECT_TRUE(mods[1].optional);
    EXPECT_EQ(mods[1].full_name, "Unknown Mod");
    for (const Mod& m : mods) {
        EXPECT_EQ(m.parent_location, "/mods");
        EXPECT_FALSE(m.is_launcher);
    }

    // A server's port keeps whatever JSON type it had (number 2302 or text "2402"). Missing
    // battleye becomes nullopt and missing teamspeak becomes null. Server mods take the location
    // passed in, the same "/mods" as the base mods.
    auto servers = parse_servers_data(pipe.connection, document, "/mods", BASE);
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].name, "Main");
    EXPECT_EQ(servers[0].port, 2302);
    EXPECT_EQ(servers[0].password, "secret");
    EXPECT_EQ(servers[0].teamspeak, "ts.example.org");
    EXPECT_EQ(servers[0].battleye, false);
    EXPECT_EQ(servers[0].background, "http://master.example.org/bg.png");
    ASSERT_EQ(servers[0].mods.size(), 1u);
    EXPECT_EQ(servers[0].mods[0].foldername, "@ServerMod");
    EXPECT_EQ(servers[0].mods[0].parent_location, "/mods");
    EXPECT_EQ(servers[1].port, "2402");
    EXPECT_EQ(servers[1].battleye, std::nullopt);  // not the record's own default
    EXPECT_EQ(servers[1].teamspeak, nullptr);
    EXPECT_TRUE(servers[1].mods.empty());

    EXPECT_EQ(parse_teamspeak_data(pipe.connection, document),
              json({"ts.example.org", "ts2.example.org:9988"}));
    EXPECT_EQ(parse_battleye_data(pipe.connection, document), true);
    // A document that parses raises no reject message.
    EXPECT_TRUE(pipe.messages().empty());

    // One line per mods list; a server's password never reaches the log.
    const std::string prefix = "ModManager: Got mods descriptions: ";
    int lines = 0;
    for (const auto& line : log.lines()) lines += line.rfind(prefix, 0) == 0;
    EXPECT_EQ(lines, 2);
    // The logged descriptions show the converted ISO timestamp, so logging happens after
    // convert_metadata_to_mod has rewritten the maps.
    EXPECT_TRUE(log.contains("\"torrent-timestamp\":\"2016-05-01T00:00:00Z\""));
    EXPECT_FALSE(log.contains("secret"));
}

TEST(MetadataParsing, OptionalPartsMayBeAbsent) {
    TaskPipe pipe("checkmods");
    json document = {{"servers", {{{"name", "n"}, {"ip", "i"}, {"port", 1}}}}};
    // Only servers are required; each other part returns its empty value when absent, and none of
    // them sends a message.
    EXPECT_EQ(parse_launcher_data(pipe.connection, document, "/launcher", BASE), std::nullopt);
    EXPECT_TRUE(parse_mods_data(pipe.connection, document, "/mods", BASE).empty());
    EXPECT_EQ(parse_teamspeak_data(pipe.connection, document), nullptr);
    EXPECT_EQ(parse_battleye_data(pipe.connection, document), std::nullopt);
    EXPECT_TRUE(pipe.messages().empty());
}

// Runs the parsers in the order of the check task until one refuses.
void parse_all(ConnectionWrapper& connection, json document) {
    // The document is taken by value, so each call sees the rewrites made by the parse before it
    // but never the caller's copy. The first parse that refuses ends the run by throwing.
    parse_launcher_data(connection, document, "/launcher", BASE);
    parse_mods_data(connection, document, "/mods", BASE);
    parse_servers_data(connection, document, "/mods", BASE);
}

void expect_rejected(json document, const std::string& text, const std::string& label) {
    TaskPipe pipe("checkmods");
    // Exactly one reject message, tagged with the task name, must reach the pipe, and its text
    // must equal the exception's text.
    try {
        parse_all(pipe.connection, document);
        ADD_FAILURE() << "not refused: " << label;
    } catch (const MetadataRejected& e) {
        EXPECT_EQ(e.what(), text) << label;
    }
    EXPECT_EQ(pipe.messages(), std::vector<json>{reject_message("checkmods", text)}) << label;
}

TEST(MetadataParsing, RefusesDocumentsWithoutUsableServers) {
    // An absent, null or empty servers list all give this same message.
    const std::string none =
        "No servers present in the metadata!\nContact the master server owner!";
    json document = sample_document();
    document.erase("servers");
    expect_rejected(document, none, "absent");
    document["servers"] = nullptr;
    expect_rejected(document, none, "null");
    document["servers"] = json::array();
    expect_rejected(document, none, "empty");

    for (const char* key : {"name", "ip", "port"}) {
        json doc = sample_document();
        // Removing one required key from the second server is enough, so every server is checked,
        // not only the first.
        doc["servers"][1].erase(key);
        expect_rejected(doc,
                        std::string("The server is missing the ") + key +
                            " field in the metadata!\nContact the master server owner!",
                        key);
    }
    // The first missing key in the order name, ip, port is named.
    json doc = sample_document();
    doc["servers"][0] = {{"mods", json::array()}};
    expect_rejected(doc,
                    "The server is missing the name field in the metadata!\nContact the master "
                    "server owner!",
                    "all missing");
}

// Names that leave the mods directory, and names that would fail later (on
// the disk, on Windows, in the metadata file's name): refused naming the mod.
TEST(MetadataParsing, RefusesUnusableFolderNamesNamingTheMod) {
    // A folder name is refused for one reason at a time; these are the reason texts the messages
    // end with.
    const std::string separator = "It holds a path separator or a drive (/ \\ :)";
    const std::string control = "It holds a control character (a line break, a tab or the like)";
    const struct {
        std::string folder, shown, reason;
    } cases[] = {
        {"", "\"\"", "It is empty"},
        {".", "\".\"", "It names a folder above or the same folder"},
        {"..", "\"..\"", "It names a folder above or the same folder"},
        {"../../Windows", "\"../../Windows\"", separator},
        {"..\\..\\Users", "\"..\\..\\Users\"", separator},
        {"/etc", "\"/etc\"", separator},
        {"C:", "\"C:\"", separator},
        {"C:\\mods", "\"C:\\mods\"", separator},
        {"@mod/addons", "\"@mod/addons\"", separator},
        {"...", "\"...\"", "It ends with a dot or a blank"},
        {"@mod\nname", "\"@mod\\nname\"", control},
        {"@mod\tname", "\"@mod\\tname\"", control},
        {std::string(300, 'x'), "\"" + std::string(200, 'x') + "\" (cut short, 300 bytes)",
         "It is 300 bytes long; at most 241 fit"},
    };
    for (const auto& c : cases) {
        // The message names the mod by its full name, shows the folder quoted with control
        // characters escaped, gives the reason, and asks the user to contact the owner.
        const std::string text =
            "The mod \"Evil\" has an invalid folder name in the metadata: " + c.shown + "\n" +
            c.reason + ".\nContact the master server owner!";
        json bad = mod_map(c.folder);
        bad["full_name"] = "Evil";

        json in_mods = sample_document();
        in_mods["mods"].push_back(bad);
        // The same bad entry is refused with the same text whether it appears in the base mods, in
        // a server's mods or as the launcher, so all three paths check folder names.
        expect_rejected(in_mods, text, "mods: " + c.folder);

        json in_server = sample_document();
        in_server["servers"][0]["mods"].push_back(bad);
        expect_rejected(in_server, text, "server mods: " + c.folder);

        json as_launcher = sample_document();
        as_launcher["launcher"] = bad;
        expect_rejected(as_launcher, text, "launcher: " + c.folder);
    }
    json unnamed = sample_document();
    // An entry without full_name is named "Unknown Mod", the same default the parsed record gets.
    unnamed["mods"].push_back(mod_map(".."));
    expect_rejected(
        unnamed,
        "The mod \"Unknown Mod\" has an invalid folder name in the metadata: "
        "\"..\"\nIt names a folder above or the same folder.\nContact the master server "
        "owner!",
        "no full name");

    // The full name is the master's text: its markup is escaped, so it shows as typed.
    json marked = mod_map("..");
    marked["full_name"] = "[/ref]x[b][color=ff0000]Damaged.[/color][/b] [ref=https://e.org/R.exe]";
    json with_markup = sample_document();
    with_markup["mods"].push_back(marked);
    // The expected text shows "[" written as &bl; and "]" written as &br;, so the master's markup
    // cannot take effect in the message.
    expect_rejected(
        with_markup,
        "The mod \"&bl;/ref&br;x&bl;b&br;&bl;color=ff0000&br;Damaged.&bl;/color&br;&bl;/b&br; "
        "&bl;ref=https://e.org/R.exe&br;\" has an invalid folder name in the metadata: "
        "\"..\"\nIt names a folder above or the same folder.\nContact the master server "
        "owner!",
        "full name with markup");
}

TEST(MetadataParsing, UnconvertibleModsFailWithoutAReject) {
    // A missing folder name or an unusable timestamp throws invalid_argument and sends no reject
    // message, unlike a bad folder name.
    for (json bad : {json{{"full_name", "no folder"}, {"torrent-timestamp", "2016_1"}},
                     mod_map("@x", "no-underscore")}) {
        TaskPipe pipe("checkmods");
        json document = sample_document();
        document["mods"].push_back(bad);
        EXPECT_THROW(parse_all(pipe.connection, document), std::invalid_argument) << bad.dump();
        EXPECT_TRUE(pipe.messages().empty());
    }
    // Sixty thousand digits are refused like any unusable timestamp.
    TaskPipe pipe("checkmods");
    json document = sample_document();
    document["servers"][0]["mods"].push_back(
        mod_map("@long", "2016-05-01_" + std::string(60000, '9')));
    // The seconds do not fit a number, so the error is out_of_range rather than invalid_argument,
    // and still no message is sent.
    EXPECT_THROW(parse_all(pipe.connection, document), std::out_of_range);
    EXPECT_TRUE(pipe.messages().empty());
}

// The base mods and a server's mods meet in one sync: one folder holds one torrent.
TEST(MetadataParsing, OneFolderHoldsOneTorrent) {
    json document = sample_document();
    // Repeats that name the same torrent are allowed and collapse to one. Here those are the base
    // mod twice, the base mod inside a server, and the server mod twice.
    document["mods"].push_back(document["mods"][0]);
    document["servers"][0]["mods"].push_back(mod_map("@ExampleMod"));  // the base's torrent
    document["servers"][0]["mods"].push_back(mod_map("@ServerMod"));
    // Servers are never synced together: each may name its own torrent.
    document["servers"][1]["mods"] = {mod_map("@ServerMod", "2016-06-01_1464739200")};
    {
        TaskPipe pipe("checkmods");
        json doc = document;
        auto mods = parse_mods_data(pipe.connection, doc, "/mods", BASE);
        auto servers = parse_servers_data(pipe.connection, doc, "/mods", BASE);
        // The merge edits both lists in place. A server's entry is dropped when a base mod already
        // holds its folder with the same torrent.
        merge_mods_of_one_folder(pipe.connection, mods, servers);
        auto folders = [](const std::vector<Mod>& list) {
            std::vector<std::string> names;
            for (const Mod& mod : list) names.push_back(mod.foldername);
            return names;
        };
        EXPECT_EQ(folders(mods), (std::vector<std::string>{"@ExampleMod", "@Optional"}));
        EXPECT_EQ(mods[0].full_name, "Example Mod");  // the first record stays
        EXPECT_EQ(folders(servers[0].mods), std::vector<std::string>{"@ServerMod"});
        // The second server keeps its own @ServerMod torrent even though it differs from the first
        // server's, because each server is checked only against the base mods and itself.
        EXPECT_EQ(folders(servers[1].mods), std::vector<std::string>{"@ServerMod"});
        EXPECT_TRUE(pipe.messages().empty());
    }

    const std::string example = BASE + "@ExampleMod-2016-05-01_1462060800.torrent";
    const std::string server = BASE + "@ServerMod-2016-05-01_1462060800.torrent";
    const struct {
        const char* what;
        std::function<void(json&)> change;
        std::string folder, first, second;
    } cases[] = {
        {"twice in the base mods",
         [](json& d) { d["mods"].push_back(mod_map("@ExampleMod", "2016-06-01_1464739200")); },
         "@ExampleMod", example, BASE + "@ExampleMod-2016-06-01_1464739200.torrent"},
        {"a server's mod against a base mod",
         [](json& d) {
             d["servers"][1]["mods"].push_back(mod_map("@ExampleMod", "2016-06-01_1464739200"));
         },
         "@ExampleMod", example, BASE + "@ExampleMod-2016-06-01_1464739200.torrent"},
        {"twice in one server",
         [](json& d) {
             d["servers"][0]["mods"].push_back(mod_map("@ServerMod", "2016-06-01_1464739200"));
         },
         "@ServerMod", server, BASE + "@ServerMod-2016-06-01_1464739200.torrent"},
        {"one folder in another letter case",
         [](json& d) { d["servers"][0]["mods"].push_back(mod_map("@servermod")); }, "@servermod",
         server, BASE + "@servermod-2016-05-01_1462060800.torrent"},
    };
    // Each case adds a second torrent for one folder. The message names the folder as spelled in
    // the later entry, then the first torrent and the second.
    for (const auto& c : cases) {
        TaskPipe pipe("checkmods");
        json doc = sample_document();
        c.change(doc);
        auto mods = parse_mods_data(pipe.connection, doc, "/mods", BASE);
        auto servers = parse_servers_data(pipe.connection, doc, "/mods", BASE);
        const std::string text = "The mod folder " + c.folder +
                                 " is given two different torrents in the metadata:\n" + c.first +
                                 "\n" + c.second + "\nContact the master server owner!";
        // The conflict is found by the merge, not by the parse calls above, which must pass this
        // document without sending anything.
        EXPECT_THROW(merge_mods_of_one_folder(pipe.connection, mods, servers), MetadataRejected)
            << c.what;
        EXPECT_EQ(pipe.messages(), std::vector<json>{reject_message("checkmods", text)}) << c.what;
    }
}

}  // namespace
}  // namespace veltmark
