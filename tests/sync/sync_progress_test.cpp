/*
 * Checks that SyncProgress, the message the sync task sends to the window and the headless client,
 * converts from JSON and back unchanged. It also checks that the members the window acts on are
 * read correctly. The first test round-trips one message of each kind. The second checks the
 * optional notice and its markup default, the acknowledge flag, a missing mod list, the
 * element_synchronized helper, and that a wrongly typed member throws a json exception.
 */
#include "sync/sync_progress.h"

#include <gtest/gtest.h>

namespace veltmark {

using json = nlohmann::json;

// Each kind of message the sync sends reads back into the same message: the
// window and the headless client read what the task wrote, member for member.
TEST(SyncProgress, EveryKindOfMessageKeepsItsWireForm) {
    // One message per kind: bare metadata progress, torrent-loop progress with per-mod fractions
    // and a stall text, seeding with empty collections, the plug-in notice with its box, and the
    // end of one element.
    const std::vector<json> messages = {
        {{"msg", "Downloading metadata..."}, {"log", json::array()}},
        {{"msg", "Syncing: 40%"},
         {"mods", {"@alpha"}},
         {"mod_fractions", {{"@alpha", 0.4}}},
         {"done_bytes", 4096},
         {"total_bytes", 10240},
         {"log", json::array({"a line"})},
         {"stalled", "No peer has sent anything for 2 minutes."}},
        {{"msg", "Seeding"},
         {"mods", json::array()},
         {"mod_fractions", json::object()},
         {"done_bytes", 10},
         {"total_bytes", 10},
         {"log", json::array()}},
        {{"msg", "Installing TeamSpeak plugin..."},
         {"tsplugin_request_action", true},
         {"message_box", {{"text", "Run it"}, {"title", "Installer"}, {"markup", false}}}},
        {{"msg", "[@alpha] Mod synchronized."}, {"workaround_finished", "@alpha"}},
    };
    // Whole JSON values are compared, so a member lost or added on the way back fails the case;
    // the dump names the message.
    for (const json& message : messages)
        EXPECT_EQ(json(message.get<SyncProgress>()), message) << message.dump();
}

TEST(SyncProgress, ReadsWhatTheWindowActsOn) {
    const auto notice = json{{"msg", "Installing TeamSpeak plugin..."},
                             {"tsplugin_request_action", true},
                             {"message_box", {{"text", "Run it"}, {"title", "Installer"}}}}
                            .get<SyncProgress>();
    // An assertion rather than an expectation, so the dereferences below never run on an empty
    // optional.
    ASSERT_TRUE(notice.notice);
    EXPECT_EQ(notice.notice->title, "Installer");
    EXPECT_FALSE(notice.notice->markup) << "a box without the member shows its text literally";
    EXPECT_TRUE(notice.acknowledge);
    // The mod list is absent here, not an empty array as in the seeding message; the two must stay
    // distinguishable.
    EXPECT_FALSE(notice.mods) << "no list of mods: the mod list keeps its states";

    const SyncProgress done = element_synchronized("@alpha");
    EXPECT_EQ(json(done),
              (json{{"msg", "[@alpha] Mod synchronized."}, {"workaround_finished", "@alpha"}}));
    // A string where an array of mods is expected must throw, not be read as a single mod.
    const json wrong_type = {{"msg", "x"}, {"mods", "@alpha"}};
    EXPECT_THROW((void)wrong_type.get<SyncProgress>(), json::exception);
}

}  // namespace veltmark
