// The metadata download as the real background child, against a real HTTP server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/dev_tree.h"
#include "support/http_server.h"
#include "support/run_process.h"

namespace veltmark {

namespace {

// Parses each line of the child's output as one JSON message; a line that is not JSON makes parse
// throw, which fails the test.
std::vector<nlohmann::json> messages(const std::string& out) {
    std::vector<nlohmann::json> result;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        result.push_back(nlohmann::json::parse(line));
    return result;
}

// Starts the launcher as a background child and feeds it one newline-ended envelope. The envelope
// names the task function and passes login and password as its arguments.
test::ProcessResult run_download(const test::DevTree& tree, const std::string& login,
                                 const std::string& password) {
    nlohmann::json envelope = {{"action", "download_description"},
                               {"function", "get_mod_descriptions"},
                               {"args", {login, password}}};
    return test::run_process({test::launcher_executable(), "--background-task"}, tree.env(),
                             envelope.dump() + "\n");
}

}  // namespace

TEST(DownloadDescriptionTask, ResolvesWithTheDocumentAndRejectsWithTheMessage) {
    const nlohmann::json document = {{"protocol", "1.0"},
                                     {"mods", nlohmann::json::array()},
                                     {"servers", nlohmann::json::array()}};
    test::HttpServer server([&](httplib::Server& s) {
        s.Get("/meta/metadata.json", [&](const httplib::Request& req, httplib::Response& res) {
            // A request whose Authorization header is not this one fixed value gets a bare 401.
            // Only the run with the right login and password receives the document.
            if (req.get_header_value("Authorization") != "Basic cGxheWVyOnNlY3JldA==") {
                res.status = 401;
                return;
            }
            res.set_content(document.dump(), "application/json");
        });
    });
    test::DevTree tree;
    // devmode.conf points the launcher's metadata download at the local server and its path.
    tree.write_devmode(
        nlohmann::json{{"launcher_domain", server.host()}, {"metadata_path", "/meta/metadata.json"}}
            .dump());

    auto ok = run_download(tree, "player", "secret");
    ASSERT_EQ(ok.exit_code, 0) << ok.err;
    auto sent = messages(ok.out);
    // Exactly one progress message comes first, then the resolve.
    ASSERT_EQ(sent.size(), 2u) << ok.out;
    EXPECT_EQ(sent[0]["status"], "progress");
    EXPECT_EQ(sent[0]["data"]["msg"], "Downloading mod descriptions");
    EXPECT_EQ(sent[1]["status"], "resolve");
    EXPECT_EQ(sent[1]["action"], "download_description");
    EXPECT_EQ(sent[1]["data"]["msg"], "Downloading mods descriptions finished");
    EXPECT_EQ(sent[1]["data"]["data"], document);
    // The password must not show up in the child's log on standard error.
    EXPECT_EQ(ok.err.find("secret"), std::string::npos);

    auto refused = run_download(tree, "player", "wrong");
    // A refused download still ends with code 0, because the failure travels as a reject message.
    // That message carries the HTTP code but has no details entry.
    ASSERT_EQ(refused.exit_code, 0) << refused.err;
    sent = messages(refused.out);
    ASSERT_EQ(sent.size(), 2u) << refused.out;
    EXPECT_EQ(sent[1]["status"], "reject");
    EXPECT_EQ(sent[1]["data"]["msg"],
              "Metadata could not be downloaded from the master server.\nHTTP error code: 401\n\n"
              "Contact the master server owner to fix this issue.\n");
    EXPECT_FALSE(sent[1]["data"].contains("details"));
}

}  // namespace veltmark
