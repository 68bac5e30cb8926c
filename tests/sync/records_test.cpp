/*
 * Checks the plain records Mod and Server: their defaults, reading from a dictionary, the
 * to_string text form and the JSON round trip, plus the folder-name rules that decide which mod
 * names are usable. Round trips go through dump and parse so that the text form is exercised, and
 * each result is serialized again and compared with the first JSON to catch a field lost in either
 * direction. A further test shows that copies of a Mod share its torrent state, which the JSON
 * form leaves out.
 */
#include <gtest/gtest.h>

#include "sync/mod.h"
#include "sync/server.h"
#include "sync/torrent_state.h"

namespace veltmark {
namespace {

using json = nlohmann::json;
using namespace std::chrono;

// A fixed UTC instant at midnight, used where a parsed timestamp is expected.
const UtcTime MAY_FIRST{sys_days{2016y / May / 1}};

TEST(ModRecord, ConstructorAndFromDictDefaults) {
    // The default constructor and fromDict of an empty object give different defaults: @noname
    // against @Unknown, and no torrent URL against an empty one.
    Mod plain;
    EXPECT_EQ(plain.foldername, "@noname");
    EXPECT_EQ(plain.version, "0");
    EXPECT_EQ(plain.full_name, "");
    EXPECT_EQ(plain.torrent_url, std::nullopt);

    Mod m = Mod::fromDict(json::object());
    EXPECT_EQ(m.foldername, "@Unknown");
    EXPECT_EQ(m.full_name, "Unknown Mod");
    EXPECT_EQ(m.version, "0");
    EXPECT_FALSE(m.optional);
    EXPECT_EQ(m.torrent_timestamp, TorrentTimestamp(std::string()));
    EXPECT_EQ(m.torrent_url, "");
    // Fields that neither way of building sets stay at the same defaults in both.
    for (const Mod* r : {&plain, &m}) {
        EXPECT_EQ(r->parent_location, std::nullopt);
        EXPECT_EQ(r->up_to_date, std::nullopt);
        EXPECT_FALSE(r->selected);
        EXPECT_FALSE(r->is_launcher);
    }
}

TEST(ModRecord, FromDictReadsOnlyItsKeys) {
    // parent_location, up_to_date and selected are supplied only to show that fromDict ignores
    // them.
    Mod m = Mod::fromDict({{"foldername", "@ExampleMod"},
                           {"torrent-timestamp", "2016-05-01_1462060800"},
                           {"full_name", "Example Mod"},
                           {"torrent_url", "http://host/t/@ExampleMod.torrent"},
                           {"version", "1.2"},
                           {"optional", true},
                           {"parent_location", "/elsewhere"},
                           {"up_to_date", true},
                           {"selected", true}});
    EXPECT_EQ(m.foldername, "@ExampleMod");
    // The timestamp text is kept unparsed.
    EXPECT_EQ(m.torrent_timestamp, TorrentTimestamp(std::string("2016-05-01_1462060800")));
    EXPECT_EQ(m.full_name, "Example Mod");
    EXPECT_EQ(m.torrent_url, "http://host/t/@ExampleMod.torrent");
    EXPECT_EQ(m.version, "1.2");
    EXPECT_TRUE(m.optional);
    EXPECT_EQ(m.parent_location, std::nullopt);
    EXPECT_EQ(m.up_to_date, std::nullopt);
    EXPECT_FALSE(m.selected);
}

TEST(ModRecord, TextFormAndFullPath) {
    // Arguments in order: folder, optional, parent, torrent URL, timestamp, full name and version.
    Mod m("@ExampleMod", true, "/games/mods", std::nullopt, MAY_FIRST, "Example Mod", "1.2");
    m.selected = true;
    // Booleans print as True or False and a missing URL as None; a parsed timestamp prints as date
    // and time, and an unparsed one as its text.
    EXPECT_EQ(m.to_string(),
              "<Mod: @ExampleMod -- utcts: 2016-05-01 00:00:00 -- optional: True -- selected: True "
              "-- Example Mod -- durl: None -- version: 1.2>");
    EXPECT_EQ(m.get_full_path(), "/games/mods/@ExampleMod");

    Mod raw("@Raw", false, std::nullopt, "http://h/@Raw-x_1.torrent", std::string("x_1"));
    EXPECT_EQ(raw.to_string(),
              "<Mod: @Raw -- utcts: x_1 -- optional: False -- selected: False --  -- durl: "
              "http://h/@Raw-x_1.torrent -- version: 0>");
    // A mod without a parent location has no full path, so the call throws.
    EXPECT_THROW(raw.get_full_path(), std::logic_error);
}

TEST(ModRecord, EveryFieldSurvivesTheJsonForm) {
    for (std::optional<bool> up_to_date :
         {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        // Repeated for each of the three up_to_date states, since null, true and false must each
        // come back unchanged.
        Mod m("@ExampleMod", true, "/games/mods",
              "http://h/t/@ExampleMod-2016-05-01_1462060800.torrent",
              MAY_FIRST + microseconds{250000}, "Example Mod", "1.2", up_to_date);
        m.selected = true;
        m.is_launcher = true;
        m.finished_hook_ran = true;
        m.can_save_resume_data = true;
        m.files_list = {"@ExampleMod/addons/a.pbo", "@ExampleMod/mod.cpp"};
        // The explicit length of 13 keeps the embedded NUL, so content that is not valid text must
        // also survive the JSON form.
        m.torrent_content = std::string("d8:announce\0\xff", 13);
        m.torrent_state = std::make_shared<TorrentState>();

        const json j = m;
        // Microseconds appear as six fractional digits in an ISO form ending in Z.
        EXPECT_EQ(j.at("torrent_timestamp"), "2016-05-01T00:00:00.250000Z");
        EXPECT_EQ(j.at("up_to_date"), up_to_date ? json(*up_to_date) : json(nullptr));
        // Torrent state is left out of the JSON and comes back null.
        EXPECT_FALSE(j.contains("torrent_state"));
        // Through text, as between processes.
        const Mod back = json::parse(j.dump()).get<Mod>();
        EXPECT_EQ(back.foldername, m.foldername);
        EXPECT_EQ(back.optional, m.optional);
        EXPECT_EQ(back.parent_location, m.parent_location);
        EXPECT_EQ(back.torrent_url, m.torrent_url);
        EXPECT_EQ(back.torrent_timestamp, m.torrent_timestamp);
        EXPECT_EQ(back.full_name, m.full_name);
        EXPECT_EQ(back.version, m.version);
        EXPECT_EQ(back.up_to_date, up_to_date);
        EXPECT_TRUE(back.selected);
        EXPECT_TRUE(back.is_launcher);
        EXPECT_TRUE(back.finished_hook_ran);
        EXPECT_TRUE(back.can_save_resume_data);
        EXPECT_EQ(back.files_list, m.files_list);
        EXPECT_EQ(back.torrent_content, m.torrent_content);
        EXPECT_EQ(back.torrent_state, nullptr);
        // Serializing the decoded record again must give the first JSON back exactly.
        EXPECT_EQ(json(back), j);
    }
    // A timestamp not yet parsed stays text.
    Mod raw = Mod::fromDict({{"torrent-timestamp", "2016-05-01_1462060800"}});
    EXPECT_EQ(json(raw).get<Mod>().torrent_timestamp,
              TorrentTimestamp(std::string("2016-05-01_1462060800")));
}

TEST(ModRecord, PlainFolderNames) {
    // Accepted names include non-ASCII letters, a leading dot, names that only resemble device
    // names, and a name of exactly MAX_FOLDER_NAME_BYTES bytes.
    for (const std::string& name : std::vector<std::string>{
             "@ExampleMod", "@CBA_A3", "@mod with spaces", "@Мод", ".hidden", "@console", "@com10",
             "lpt", std::string(MAX_FOLDER_NAME_BYTES, 'a'), "@" + std::string(120, 'x') + "Мод"})
        EXPECT_TRUE(is_plain_folder_name(name)) << name;
    // Refused names are empty or dots only, end in a dot or a blank, or hold a separator of either
    // kind or a drive or stream colon.
    for (const char* name : {"", ".", "..", "...", "@mod.", "@mod ", " ", "a/b", "/abs", "a\\b",
                             "..\\..\\Windows", "C:", "C:mods", "@mod:stream"})
        EXPECT_FALSE(is_plain_folder_name(name)) << name;
    // The explicit length keeps a NUL inside the name, and such a name is refused.
    EXPECT_FALSE(is_plain_folder_name(std::string("@a\0b", 4)));
}

// Names that the disk, Windows or the metadata file's name would refuse later.
TEST(ModRecord, FolderNamesThatFailLaterAreRefusedWithTheReason) {
    const std::string control = "It holds a control character (a line break, a tab or the like)";
    const std::string windows =
        "It holds a character that Windows does not allow in file names (< > \" | ? *)";
    const std::string device = "It is the name of a Windows device";
    // Each row pairs a name with its exact reason text. Length counts bytes, so 130 two-byte
    // letters give 260. Device names count in any case and with an extension, so nul.txt and Com1
    // fail where @com10 passed above.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(MAX_FOLDER_NAME_BYTES + 1, 'a'), "It is 242 bytes long; at most 241 fit"},
        // 130 characters, 260 bytes.
        {[] {
             std::string name;
             for (int i = 0; i < 130; ++i) name += "д";
             return name;
         }(),
         "It is 260 bytes long; at most 241 fit"},
        {"@" + std::string(300, 'x'), "It is 301 bytes long; at most 241 fit"},
        {"@mod\nname", control},
        {"@mod\tname", control},
        {"@mod\r", control},
        {"\x7f@mod", control},
        {"@mod\xc2\x85", control},  // U+0085, the next line control
        {"@mod?", windows},
        {"@mod*", windows},
        {"@a<b>", windows},
        {"@\"mod\"", windows},
        {"@a|b", windows},
        {"CON", device},
        {"nul.txt", device},
        {"Com1", device},
        {"LPT9 .mod", device},
        {"..", "It names a folder above or the same folder"},
        {"@mod:stream", "It holds a path separator or a drive (/ \\ :)"},
        {"@mod.", "It ends with a dot or a blank"},
    };
    for (const auto& [name, reason] : cases) {
        EXPECT_EQ(folder_name_problem(name), reason) << name;
        // Every name with a problem is also refused by is_plain_folder_name.
        EXPECT_FALSE(is_plain_folder_name(name)) << name;
    }
}

TEST(ServerRecord, FromDictAndDefaults) {
    // A minimal record: password, teamspeak and background are absent, battleye is true when its
    // key is missing, and the mods key is ignored.
    Server s = Server::fromDict({{"name", "Main"},
                                 {"ip", "arma.example.org"},
                                 {"port", 2302},
                                 {"mods", json::array({{{"foldername", "@x"}}})}});
    EXPECT_EQ(s.name, "Main");
    EXPECT_EQ(s.ip, "arma.example.org");
    EXPECT_EQ(s.port, 2302);
    EXPECT_EQ(s.password, std::nullopt);
    EXPECT_EQ(s.teamspeak, nullptr);
    EXPECT_EQ(s.battleye, true);
    EXPECT_EQ(s.background, std::nullopt);
    EXPECT_TRUE(s.get_mods().empty());
    EXPECT_FALSE(s.selected);

    Server full = Server::fromDict({{"name", "Side"},
                                    {"ip", "10.0.0.1"},
                                    {"port", "2402"},
                                    {"password", "pw"},
                                    {"teamspeak", {"ts.example.org", "ts2.example.org:9988"}},
                                    {"battleye", false},
                                    {"background", "http://h/bg.png"}});
    // port keeps the JSON type it was given, a string here and a number above.
    EXPECT_EQ(full.port, "2402");
    EXPECT_EQ(full.password, "pw");
    EXPECT_EQ(full.teamspeak, json({"ts.example.org", "ts2.example.org:9988"}));
    EXPECT_EQ(full.battleye, false);
    EXPECT_EQ(full.background, "http://h/bg.png");
    // An explicit null battleye gives nullopt, unlike a missing key.
    EXPECT_EQ(
        Server::fromDict({{"name", "n"}, {"ip", "i"}, {"port", 1}, {"battleye", nullptr}}).battleye,
        std::nullopt);

    // name is required: without it fromDict throws a json exception.
    EXPECT_THROW(Server::fromDict({{"ip", "i"}, {"port", 1}}), json::exception);

    // The default Server has no name, ip or port, and its port is null rather than zero.
    Server placeholder;
    EXPECT_EQ(placeholder.name, std::nullopt);
    EXPECT_EQ(placeholder.ip, std::nullopt);
    EXPECT_EQ(placeholder.port, nullptr);
}

TEST(ServerRecord, ModsListOperations) {
    Server s("Main", "h", 2302);
    // add_mods appends in order; set_mods replaces the whole list.
    s.add_mods({Mod("@a"), Mod("@b")});
    s.add_mods({Mod("@c")});
    ASSERT_EQ(s.get_mods().size(), 3u);
    EXPECT_EQ(s.get_mods()[2].foldername, "@c");
    s.set_mods({Mod("@d")});
    ASSERT_EQ(s.get_mods().size(), 1u);
    EXPECT_EQ(s.get_mods()[0].foldername, "@d");
}

TEST(ServerRecord, TextForm) {
    // A teamspeak list prints as a bracketed, quoted list and a single string prints bare; a null
    // battleye prints as None.
    Server s("Main", "arma.example.org", 2302, "secret", json({"ts.example.org", "ts2:9988"}),
             std::nullopt);
    EXPECT_EQ(s.to_string(),
              "<Server: Name: Main, IP: arma.example.org, Port: 2302, Battleye: None, Teamspeak: "
              "['ts.example.org', 'ts2:9988'], Background: None>");

    Server with_mods("Side", "10.0.0.1", "2402", std::nullopt, "ts.example.org", true,
                     "http://h/bg.png");
    with_mods.add_mods({Mod("@a", false, std::nullopt, std::nullopt, std::string("t_1"), "A"),
                        Mod("@b", true, std::nullopt, "u", MAY_FIRST, "B", "2")});
    // Each mod follows on its own indented line, and the closing > gets a line of its own.
    EXPECT_EQ(
        with_mods.to_string(),
        "<Server: Name: Side, IP: 10.0.0.1, Port: 2402, Battleye: True, Teamspeak: "
        "ts.example.org, Background: http://h/bg.png\n"
        "    <Mod: @a -- utcts: t_1 -- optional: False -- selected: False -- A -- durl: None "
        "-- version: 0>\n"
        "    <Mod: @b -- utcts: 2016-05-01 00:00:00 -- optional: True -- selected: False -- B "
        "-- durl: u -- version: 2>\n"
        ">");
}

TEST(ServerRecord, EveryFieldSurvivesTheJsonForm) {
    Server s("Main", "arma.example.org", "2302", "secret", json({"ts.example.org"}), std::nullopt,
             "http://h/bg.png");
    s.selected = true;
    Mod m("@a", true, "/mods", "u", MAY_FIRST, "A", "3", false);
    m.selected = true;
    s.add_mods({m});

    const json j = s;
    // A null battleye is written as JSON null and must come back null, not as the default true.
    EXPECT_EQ(j.at("battleye"), nullptr);
    const Server back = json::parse(j.dump()).get<Server>();
    EXPECT_EQ(back.name, "Main");
    EXPECT_EQ(back.ip, "arma.example.org");
    EXPECT_EQ(back.port, "2302");
    EXPECT_EQ(back.password, "secret");
    EXPECT_EQ(back.teamspeak, json({"ts.example.org"}));
    EXPECT_EQ(back.battleye, std::nullopt);
    EXPECT_EQ(back.background, "http://h/bg.png");
    EXPECT_TRUE(back.selected);
    ASSERT_EQ(back.mods.size(), 1u);
    EXPECT_EQ(back.mods[0].up_to_date, false);
    EXPECT_TRUE(back.mods[0].selected);
    EXPECT_EQ(back.mods[0].torrent_timestamp, TorrentTimestamp(MAY_FIRST));
    EXPECT_EQ(json(back), j);

    // The default Server also survives the JSON form, coming back with battleye true.
    const Server placeholder = json(Server()).get<Server>();
    EXPECT_EQ(placeholder.name, std::nullopt);
    EXPECT_EQ(placeholder.port, nullptr);
    EXPECT_EQ(placeholder.battleye, true);
}

TEST(ModRecord, CopiesShareTheTorrentState) {
    Mod m("@a");
    // torrent_state is a shared pointer, so a copy sees changes made through the original.
    m.torrent_state = std::make_shared<TorrentState>();
    m.torrent_state->libtorrent_params.save_path = "/mods";
    Mod copy = m;
    EXPECT_EQ(copy.torrent_state->libtorrent_params.save_path, "/mods");
    // The handle in a newly made state is not valid.
    EXPECT_FALSE(copy.torrent_state->torrent_handle.is_valid());
}

}  // namespace
}  // namespace veltmark
