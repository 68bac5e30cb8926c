/*
 * Checks that the metadata document check turns each badly typed or missing field into one plain
 * refusal text that names the key and the mod or server holding it, rather than failing some other
 * way. A valid baseline is built by document(). The wrong_documents() table pairs a change to that
 * baseline with the expected text. The same table is run through three callers:
 * check_metadata_document directly, prepare_and_check over a task pipe, and fetch_mod_descriptions
 * against a local HTTP server. Every refusal ends with the same contact line.
 */
#include "sync/metadata_validation.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/fakes/task_messages.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "sync/check_task.h"
#include "sync/metadata_download.h"

namespace veltmark {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Every refusal ends with this line, so the table's texts leave it out and each comparison appends
// it.
const std::string CONTACT = "\nContact the master server owner!";

// Builds a baseline that must pass. It mixes the accepted shapes so the changes below test one
// wrong field at a time: a numeric port on "Main" and a text port on "Side", a teamspeak list and
// a teamspeak text, and a null server battleye.
json document() {
    return {
        {"protocol", "1.0"},
        {"launcher",
         {{"foldername", "VeltmarkLauncher"},
          {"torrent-timestamp", "2016-04-01_1459468800"},
          {"version", "1.17.0"}}},
        {"mods",
         {{{"foldername", "@ace"},
           {"torrent-timestamp", "2016-05-01_1462060800"},
           {"full_name", "Advanced Combat"},
           {"version", "3.1"},
           {"optional", false}}}},
        {"servers",
         {{{"name", "Main"},
           {"ip", "arma.example.org"},
           {"port", 2302},
           {"password", "hunter2"},
           {"teamspeak", {"ts.example.org", "ts2.example.org:9988"}},
           {"battleye", nullptr},
           {"background", "http://master.example.org/bg.png"},
           {"mods", {{{"foldername", "@srv"}, {"torrent-timestamp", "2016-05-01_1462060800"}}}}},
          {{"name", "Side"}, {"ip", "10.0.0.2"}, {"port", "2402"}}}},
        {"teamspeak", "ts.example.org"},
        {"battleye", true},
        {"refresh", 60}};
}

// One wrong document: what labels the failure output, change turns a fresh baseline into the wrong
// document, and text is the exact expected refusal.
struct Case {
    const char* what;
    std::function<void(json&)> change;
    std::string text;  // without the closing line
};

// Wrong types the launcher used to answer with a crash report, and their plain refusals.
const std::vector<Case>& wrong_documents() {
    // Built once as a function-local static and shared by all three tests below. Positions are
    // counted from 1 in the texts: a pushed second mod is "mod number 2", and "servers"[1] is
    // "server number 2".
    static const std::vector<Case> cases = {
        {"full name a number", [](json& d) { d["mods"][0]["full_name"] = 5; },
         "The mod \"@ace\" has a wrong \"full_name\" in the metadata: 5\nIt should be a text."},
        {"version null", [](json& d) { d["mods"][0]["version"] = nullptr; },
         "The mod \"@ace\" has a wrong \"version\" in the metadata: null\nIt should be a text."},
        {"optional a text", [](json& d) { d["mods"][0]["optional"] = "true"; },
         "The mod \"@ace\" has a wrong \"optional\" in the metadata: \"true\"\nIt should be true "
         "or false."},
        {"foldername a number", [](json& d) { d["mods"][0]["foldername"] = 7; },
         "The mod \"Advanced Combat\" has a wrong \"foldername\" in the metadata: 7\nIt should be "
         "a text."},
        {"no foldername", [](json& d) { d["mods"][0].erase("foldername"); },
         "The mod \"Advanced Combat\" is missing the \"foldername\" field in the metadata!"},
        {"no timestamp", [](json& d) { d["servers"][0]["mods"][0].erase("torrent-timestamp"); },
         "The mod \"@srv\" of the server \"Main\" is missing the \"torrent-timestamp\" field in "
         "the metadata!"},
        {"a mod that is no map", [](json& d) { d["mods"].push_back(7); },
         "The mod number 2 in \"mods\" in the metadata is 7\nIt should be a map of keys and "
         "values."},
        {"timestamp without an underscore",
         [](json& d) { d["servers"][0]["mods"][0]["torrent-timestamp"] = "20160501"; },
         "The mod \"@srv\" of the server \"Main\" has a wrong \"torrent-timestamp\" in the "
         "metadata: \"20160501\"\nIt should be a date, an underscore and the seconds since 1970, "
         "as in \"2016-05-01_1462060800\"."},
        {"timestamp of sixty thousand digits",
         [](json& d) {
             // Worked numbers: the value is 11 characters of date and underscore plus 60000 nines,
             // so 60011 bytes. The expected text shows only the first 200 characters of it, 11 +
             // 189 nines, and then the full byte count.
             d["mods"][0]["torrent-timestamp"] = "2016-05-01_" + std::string(60000, '9');
         },
         "The mod \"@ace\" has a wrong \"torrent-timestamp\" in the metadata: \"2016-05-01_" +
             std::string(189, '9') +
             "\" (cut short, 60011 bytes)\nIt should be a date, an underscore and the seconds "
             "since 1970, as in \"2016-05-01_1462060800\"."},
        {"timestamp a number", [](json& d) { d["launcher"]["torrent-timestamp"] = 1459468800; },
         "The launcher record has a wrong \"torrent-timestamp\" in the metadata: 1459468800\nIt "
         "should be a date, an underscore and the seconds since 1970, as in "
         "\"2016-05-01_1462060800\"."},
        {"launcher version a number", [](json& d) { d["launcher"]["version"] = 117; },
         "The launcher record has a wrong \"version\" in the metadata: 117\nIt should be a text."},
        {"launcher a text", [](json& d) { d["launcher"] = "VeltmarkLauncher"; },
         "The document has a wrong \"launcher\" in the metadata: \"VeltmarkLauncher\"\nIt should "
         "be a mod or null."},
        {"mods not a list",
         [](json& d) {
             // Brace pairs with text keys make nlohmann build a JSON object here, so "mods"
             // becomes a map and is dumped in the text as {"@ace":1}.
             d["mods"] = {{"@ace", 1}};
         },
         "The document has a wrong \"mods\" in the metadata: {\"@ace\":1}\nIt should be a list or "
         "null."},
        {"a server's mods not a list", [](json& d) { d["servers"][0]["mods"] = "@srv"; },
         "The server \"Main\" has a wrong \"mods\" in the metadata: \"@srv\"\nIt should be a list "
         "or null."},
        {"servers a map",
         [](json& d) {
             // As with mods, a map in place of the server list is refused, and its compact dump is
             // shown.
             d["servers"] = {{"Main", 1}};
         },
         "The document has a wrong \"servers\" in the metadata: {\"Main\":1}\nIt should be a "
         "list or null."},
        {"a server that is no map", [](json& d) { d["servers"][1] = "Side"; },
         "The server number 2 in the metadata is \"Side\"\nIt should be a map of keys and "
         "values."},
        {"server name a list", [](json& d) { d["servers"][0]["name"] = {"Main"}; },
         "The server number 1 has a wrong \"name\" in the metadata: &bl;\"Main\"&br;\nIt should be "
         "a "
         "text."},
        {"ip a number", [](json& d) { d["servers"][1]["ip"] = 10; },
         "The server \"Side\" has a wrong \"ip\" in the metadata: 10\nIt should be a text."},
        {"port a list", [](json& d) { d["servers"][0]["port"] = {2302}; },
         "The server \"Main\" has a wrong \"port\" in the metadata: &bl;2302&br;\nIt should be a "
         "whole "
         "number or a text."},
        {"port a fraction", [](json& d) { d["servers"][0]["port"] = 2302.5; },
         "The server \"Main\" has a wrong \"port\" in the metadata: 2302.5\nIt should be a whole "
         "number or a text."},
        // The wrong value is never shown: it may be the password still.
        {"password a number", [](json& d) { d["servers"][0]["password"] = 1234; },
         "The server \"Main\" has a wrong \"password\" in the metadata: (hidden)\nIt should be a "
         "text or null."},
        {"server battleye a number", [](json& d) { d["servers"][0]["battleye"] = 1; },
         "The server \"Main\" has a wrong \"battleye\" in the metadata: 1\nIt should be true, "
         "false or null."},
        {"battleye a text", [](json& d) { d["battleye"] = "yes"; },
         "The document has a wrong \"battleye\" in the metadata: \"yes\"\nIt should be true, "
         "false or null."},
        {"teamspeak a number", [](json& d) { d["teamspeak"] = 9987; },
         "The document has a wrong \"teamspeak\" in the metadata: 9987\nIt should be an address "
         "text, a list of address texts or null."},
        {"a server's teamspeak list holding a number",
         [](json& d) {
             // These elements are not key/value pairs, so this builds a list. The refusal names
             // the whole list, not just the number inside it.
             d["servers"][0]["teamspeak"] = {"ts.example.org", 9987};
         },
         "The server \"Main\" has a wrong \"teamspeak\" in the metadata: "
         "&bl;\"ts.example.org\",9987&br;"
         "\nIt should be an address text, a list of address texts or null."},
        {"background a map",
         [](json& d) {
             // A one-pair brace list becomes an object, so the background is a map here.
             d["servers"][0]["background"] = {{"url", "x"}};
         },
         "The server \"Main\" has a wrong \"background\" in the metadata: {\"url\":\"x\"}\nIt "
         "should be a text or null."},
        {"refresh a list", [](json& d) { d["refresh"] = {600}; },
         "The document has a wrong \"refresh\" in the metadata: &bl;600&br;\nIt should be a number "
         "of "
         "seconds or a text holding one."},
        // Texts and values of the document show as typed: their markup characters
        // escaped, control characters spelt out.
        {"a server name with markup and a line break",
         [](json& d) {
             // The name holds markup and a line break. A wrong field on this server then shows how
             // names are escaped when they appear in the refusal.
             d["servers"][1]["name"] = "[b]Side[/b]\nserver";
             // The refusal is triggered by the ip, so the name only appears as the server's label.
             d["servers"][1]["ip"] = false;
         },
         "The server \"&bl;b&br;Side&bl;/b&br;\\nserver\" has a wrong \"ip\" in the metadata: "
         "false\nIt should be a text."},
        {"the launcher in a mod's folder", [](json& d) { d["launcher"]["foldername"] = "@SRV"; },
         "The launcher record and the mod \"@srv\" have one folder name in the metadata."},
    };
    // The last case expects the launcher's "@SRV" to collide with the server mod "@srv". Folder
    // names are therefore compared without regard to case.
    return cases;
}

// A document with nothing but a protocol passes, and so do all the optional keys set to null.
TEST(MetadataValidation, ADocumentThatFitsPasses) {
    EXPECT_NO_THROW(check_metadata_document(document()));
    // Optional parts may be absent or null; servers are the check's to require.
    json minimal = {{"protocol", "1.0"}};
    // The check allows no servers at all; requiring them is left to the check task.
    EXPECT_NO_THROW(check_metadata_document(minimal));
    json nulls = document();
    // Starts from the full baseline so that only the five keys below change, to null.
    for (const char* key : {"launcher", "mods", "servers", "teamspeak", "battleye"})
        nulls[key] = nullptr;
    EXPECT_NO_THROW(check_metadata_document(nulls));
}

TEST(MetadataValidation, WrongValuesAreRefusedNamingTheKeyAndTheModOrServer) {
    // Each case gets a fresh baseline, so no change leaks into the next case.
    for (const Case& c : wrong_documents()) {
        json doc = document();
        c.change(doc);
        try {
            check_metadata_document(doc);
            // ADD_FAILURE records the failure and keeps looping, so one accepted document does not
            // hide later ones.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const MetadataError& e) {
            // The whole message, contact line included, must match exactly. The case label is
            // streamed in to identify which entry failed.
            EXPECT_EQ(e.what(), c.text + CONTACT) << c.what;
        }
    }
    try {
        // A list as the top-level document is refused before any key is looked at. It is shown as
        // an empty list in the expected text.
        check_metadata_document(json::array());
        ADD_FAILURE() << "a list accepted as the document";
    } catch (const MetadataError& e) {
        EXPECT_STREQ(
            e.what(),
            "The metadata is &bl;&br;\nIt should be a map of keys and values.\nContact the "
            "master server owner!");
    }
}

// The check refuses such a document with the same plain text, never a crash report.
TEST(MetadataValidation, TheCheckRejectsWithThePlainText) {
    // The two folders are reused by every case, because each wrong document is refused before
    // anything is written.
    test::TempDir mods_dir, launcher_dir;
    for (const Case& c : wrong_documents()) {
        json doc = document();
        c.change(doc);
        // A new pipe and log capture per case keep messages and log lines from one case out of the
        // next.
        test::TaskPipe pipe("checkmods");
        test::LogCapture log;
        // The cached metadata path is inside the launcher folder, and the empty brace arguments
        // pass defaults for everything else.
        prepare_and_check(pipe.connection, mods_dir.str(), launcher_dir.str(), doc, {},
                          {(launcher_dir / "mods_metadata").string(), {}});
        // The pipe must hold exactly one message, the refusal, with no progress or other report
        // before it.
        EXPECT_EQ(pipe.messages(),
                  std::vector<json>{test::reject_message("checkmods", c.text + CONTACT)})
            << c.what;
        // The baseline server password must never reach the log, even when the refusal is about
        // another field.
        EXPECT_FALSE(log.contains("hunter2")) << c.what;
    }
}

// The download refuses it too, so that the cached document keeps serving.
TEST(MetadataValidation, TheDownloadRejectsWithThePlainText) {
    // The handler captures served by reference and dumps it at request time. Reassigning it in
    // each case changes what the next download receives.
    json served;
    test::HttpServer server([&](httplib::Server& s) {
        s.Get("/metadata.json", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(served.dump(), "application/json");
        });
    });
    // The download sends this zero-percent progress message before it fetches anything, so it
    // comes first in each expected list.
    const json progress = {{"action", "download_description"},
                           {"status", "progress"},
                           {"data", {{"msg", "Downloading mod descriptions"}}},
                           {"percentage", 0.0}};
    // One source, pointing at the local server, is reused for all cases.
    MetadataSource source;
    source.domain = server.host();
    source.url = server.url("/metadata.json");
    for (const Case& c : wrong_documents()) {
        served = document();
        c.change(served);
        test::TaskPipe pipe("download_description");
        fetch_mod_descriptions(pipe.connection, "", "", source);
        // Exactly two messages are expected: the progress message, then the refusal, with nothing
        // after it.
        EXPECT_EQ(pipe.messages(),
                  (std::vector<json>{
                      progress, test::reject_message("download_description", c.text + CONTACT)}))
            << c.what;
    }
}

}  // namespace
}  // namespace veltmark
