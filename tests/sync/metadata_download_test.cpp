/*
 * Tests fetch_mod_descriptions, the task that downloads the master server's metadata document and
 * reports through a TaskPipe. Every run sends one progress message, then either a resolve carrying
 * the parsed document or a reject carrying a text for the user; tests compare these whole, along
 * with the captured log. Before resolving, the task judges the HTTP status, body size, nesting and
 * protocol version. With a public key configured, it also judges a detached signature and a
 * publication time kept in a file across runs. Local HTTP servers serve chosen documents, status
 * codes and misbehaviour, and count requests, so each test controls exactly what the task
 * receives.
 */
#include "sync/metadata_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "json/json_reader.h"
#include "support/fakes/task_messages.h"
#include "support/hostile_http_server.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "utils/base64.h"
#include "utils/data/json_store.h"
#include "utils/signature.h"

namespace veltmark {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using test::HttpServer;
using test::reject_message;
using test::TaskPipe;

// The action field of every message the task sends.
const std::string ACTION = "download_description";
// The first message of every run, sent before any request is judged.
const json PROGRESS = {{"action", ACTION},
                       {"status", "progress"},
                       {"data", {{"msg", "Downloading mod descriptions"}}},
                       {"percentage", 0.0}};
const std::string OUT_OF_DATE =
    "This launcher is out of date! You won't be able to download mods until you update to the "
    "latest version!";
// One reject text shared by a truncated body, a top-level array and a too deeply nested object.
const std::string NOT_PARSED =
    "\nFailed to parse metadata received from the master server.\n\nContact the master server "
    "owner to fix this issue.\n\nIf you're the master server owner, consider checking your\n"
    "metadata.json file with a JSON validator.\n";

// The resolve message carries the document under data.data, beside the finished text.
json resolve_message(const json& document) {
    return {{"action", ACTION},
            {"status", "resolve"},
            {"data", {{"msg", "Downloading mods descriptions finished"}, {"data", document}}}};
}

// A minimal document with one server. A null protocol leaves the key out entirely, which differs
// from an empty string.
json document_with_protocol(const json& protocol) {
    json doc = {{"servers", {{{"name", "Main"}, {"ip", "h"}, {"port", 2302}}}}};
    if (!protocol.is_null()) doc["protocol"] = protocol;
    return doc;
}

// Runs the task against the address and returns what it sent. The wait for
// data is generous unless a test waits for its end: a loaded machine may take
// a while over a large document.
std::vector<json> run_task(const std::string& domain, const std::string& url,
                           const std::string& login = "", const std::string& password = "",
                           std::chrono::milliseconds timeout = 5s) {
    // TaskPipe hands the task its end of a connection and collects all it sends. The call returns
    // before the messages are read.
    TaskPipe pipe(ACTION);
    fetch_mod_descriptions(pipe.connection, login, password, {domain, url, timeout});
    return pipe.messages();
}

// One route per served document: /doc/<index>.
struct Served {
    // Status code and body served at the route whose index matches this entry's position.
    int status;
    std::string body;
};

TEST(MetadataDownload, AddressFollowsTheOverrides) {
    LauncherConfig config;
    config.domain = "master.example.org";
    config.metadata_path = "/ArmA3/VeltmarkLauncher/metadata/metadata.json";
    MetadataSource plain = metadata_source(Devmode(), config);
    EXPECT_EQ(plain.domain, "master.example.org");
    EXPECT_EQ(plain.url, "http://master.example.org/ArmA3/VeltmarkLauncher/metadata/metadata.json");
    EXPECT_EQ(plain.timeout, 5s);

    MetadataSource local = metadata_source(
        Devmode({{"launcher_domain", "127.0.0.1:8000"}, {"metadata_path", "/m.json"}}), config);
    EXPECT_EQ(local.domain, "127.0.0.1:8000");
    EXPECT_EQ(local.url, "http://127.0.0.1:8000/m.json");
}

TEST(MetadataDownload, ResolvesOrRejectsByStatusBodyAndProtocol) {
    // Only the strings 1.0 and 0.9 pass. A three-part version, a higher version, an empty string,
    // a missing key and the number 1.0 all get OUT_OF_DATE.
    const std::vector<std::pair<json, bool>> protocols = {
        {"1.0", true}, {"0.9", true}, {"1.0.0", false}, {"1.0.1", false}, {"1.1", false},
        {"2", false},  {"", false},   {nullptr, false}, {1.0, false},
    };
    std::vector<Served> served;
    for (const auto& [protocol, accepted] : protocols)
        served.push_back({200, document_with_protocol(protocol).dump()});
    // Where the bodies without a protocol case start, so url(first_other + i) lines up with
    // others[i].
    const size_t first_other = served.size();
    served.push_back({404, "Not Found"});
    // A 500 is refused even though its body is acceptable, so the status is judged on its own.
    served.push_back({500, "{\"protocol\": \"1.0\"}"});
    served.push_back({200, "{\"protocol\": \"1.0\", "});
    served.push_back({200, "[\"protocol\", \"1.0\"]"});
    // One unused key nested a hundred thousand levels deep.
    served.push_back({200, "{\"protocol\": \"1.0\", \"unused\": " + std::string(100000, '[') +
                               std::string(100000, ']') + "}"});

    // Routes /doc/<n> to served[n] through the regex capture.
    HttpServer server([&](httplib::Server& s) {
        s.Get(R"(/doc/(\d+))", [&](const httplib::Request& q, httplib::Response& r) {
            const Served& doc = served.at(std::stoul(q.matches[1]));
            r.status = doc.status;
            r.set_content(doc.body, "application/json");
        });
    });
    auto url = [&](size_t i) { return server.url("/doc/" + std::to_string(i)); };

    // An accepted protocol logs nothing; a refused one logs the out-of-date text once.
    for (size_t i = 0; i < protocols.size(); ++i) {
        test::LogCapture log;
        const auto& [protocol, accepted] = protocols[i];
        const json final = accepted ? resolve_message(document_with_protocol(protocol))
                                    : reject_message(ACTION, OUT_OF_DATE);
        EXPECT_EQ(run_task(server.host(), url(i)), (std::vector<json>{PROGRESS, final}))
            << protocol;
        EXPECT_EQ(log.lines(),
                  accepted ? std::vector<std::string>{} : std::vector<std::string>{OUT_OF_DATE})
            << protocol;
    }

    const std::string others[] = {
        "Metadata could not be downloaded from the master server.\nReason: file not found on the "
        "server (HTTP 404).\n\nThis may be because the mods are updated on the server right "
        "now.\nPlease try again in a few minutes.\n",
        "Metadata could not be downloaded from the master server.\nHTTP error code: 500\n\n"
        "Contact the master server owner to fix this issue.\n",
        NOT_PARSED,
        NOT_PARSED,
        NOT_PARSED,
    };
    for (size_t i = 0; i < std::size(others); ++i) {
        test::LogCapture log;
        EXPECT_EQ(run_task(server.host(), url(first_other + i)),
                  (std::vector<json>{PROGRESS, reject_message(ACTION, others[i])}))
            << served[first_other + i].body.substr(0, 60);
        // Only parse failures log the ModManager line. HTTP errors are rejected without a log
        // line.
        EXPECT_EQ(log.lines(), others[i] == NOT_PARSED
                                   ? std::vector<std::string>{"ModManager: Failed to parse mods "
                                                              "descriptions json!"}
                                   : std::vector<std::string>{});
    }
}

// The Authorization header is sent only when both login and password are non-empty. When either is
// empty no header is sent, and the server's 401 becomes the HTTP error reject.
TEST(MetadataDownload, AuthenticatesOnlyWithLoginAndPassword) {
    const json document = document_with_protocol("1.0");
    // Handlers run on the server's threads, so the list of observed headers is guarded.
    std::mutex mutex;
    std::vector<bool> had_header;
    HttpServer server([&](httplib::Server& s) {
        s.Get("/metadata.json", [&](const httplib::Request& q, httplib::Response& r) {
            {
                std::lock_guard lock(mutex);
                had_header.push_back(q.has_header("Authorization"));
            }
            if (q.get_header_value("Authorization") != "Basic " + base64_encode("player:s3cret")) {
                r.status = 401;
                return;
            }
            r.set_content(document.dump(), "application/json");
        });
    });
    const std::string url = server.url("/metadata.json");
    const json refused = reject_message(
        ACTION,
        "Metadata could not be downloaded from the master server.\nHTTP error code: 401\n\nContact "
        "the master server owner to fix this issue.\n");

    EXPECT_EQ(run_task(server.host(), url, "player", "s3cret"),
              (std::vector<json>{PROGRESS, resolve_message(document)}));
    EXPECT_EQ(run_task(server.host(), url, "player", "wrong"),
              (std::vector<json>{PROGRESS, refused}));
    EXPECT_EQ(run_task(server.host(), url, "player", ""), (std::vector<json>{PROGRESS, refused}));
    EXPECT_EQ(run_task(server.host(), url, "", "s3cret"), (std::vector<json>{PROGRESS, refused}));
    // Locked before reading, since the handler writes the list from another thread.
    std::lock_guard lock(mutex);
    EXPECT_EQ(had_header, (std::vector<bool>{true, true, false, false}));
}

// Each transport failure gets three attempts. The two retries log one line each, then the task
// rejects with the error text behind "Downloading metadata: ".
TEST(MetadataDownload, RejectsTransportFailuresAfterThreeAttempts) {
    std::atomic<int> stalled = 0;
    HttpServer server([&](httplib::Server& s) {
        s.Get("/metadata.json", [&](const httplib::Request&, httplib::Response& r) {
            // Counts each request and holds it for 5 s, far beyond the 300 ms timeout given below.
            ++stalled;
            server.pause(5s);
        });
    });
    // A port nothing listens on, so the connection is refused.
    const std::string closed = "127.0.0.1:" + std::to_string(test::closed_port());
    const struct {
        std::string domain;
        std::string url;
        std::string text;
    } cases[] = {
        {server.host(), server.url("/metadata.json"),
         "The server timed out while downloading data from the server."},
        {closed, "http://" + closed + "/metadata.json", "Could not connect to the server."},
        {"master.invalid", "http://master.invalid/metadata.json",
         "Could not resolve master.invalid. Check your DNS settings."},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(run_task(c.domain, c.url, "", "", 300ms),
                  (std::vector<json>{PROGRESS,
                                     reject_message(ACTION, "Downloading metadata: " + c.text)}));
        EXPECT_EQ(
            log.lines(),
            std::vector<std::string>(
                2, "download_url: retrying the download after receiving an exception: " + c.text));
    }
    // Only the stalling route is ever reached, so its three attempts are the whole count.
    EXPECT_EQ(stalled.load(), 3);
}

// A master server that trickles, inflates or sends a document too large to
// pass on: the check ends soon, with a plain text, after a single request.
TEST(MetadataDownload, AHostileMasterServerIsRefusedWithAPlainText) {
    using test::HostileHttpServer;
    // Small enough to download, but several times larger once indented in config.json.
    json deep = json::array({0});
    // Thirty nested arrays with half a million zeros innermost. Written compactly this is about
    // one million bytes, just under the 1 MiB named in the bomb text.
    for (int i = 0; i < 29; ++i) deep = json::array({deep});
    json* inner = &deep;
    while ((*inner)[0].is_array()) inner = &(*inner)[0];
    *inner = json(std::vector<int>(500000, 0));
    json wide = document_with_protocol("1.0");
    wide["filler"] = deep;

    // 64u << 20 is 64 MiB of decompressed data.
    HostileHttpServer server({
        {"/bomb", HostileHttpServer::gzip_bomb(64u << 20)},
        {"/trickle", HostileHttpServer::trickle(document_with_protocol("1.0").dump(), 50ms)},
        {"/wide", HostileHttpServer::ok(wide.dump(), "application/json")},
    });
    const std::string too_large =
        "Metadata received from the master server is too large.\n\nContact the master server "
        "owner to fix this issue.\n";
    const struct {
        const char* path;
        std::string text;
    } cases[] = {
        {"/bomb", "Downloading metadata: The server sent more data than expected (over 1 MiB)."},
        {"/trickle",
         "Downloading metadata: The server timed out while downloading data from the server."},
        {"/wide", too_large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TaskPipe pipe(ACTION);
        MetadataSource source{server.host(), server.url(c.path), 5s};
        // A one-second cap on the whole download ends the trickle, which never stalls long enough
        // to hit the 5 s timeout.
        source.limits.total_time = 1s;
        fetch_mod_descriptions(pipe.connection, "", "", source);
        EXPECT_EQ(pipe.messages(), (std::vector<json>{PROGRESS, reject_message(ACTION, c.text)}));
        // None of these failures is retried.
        EXPECT_EQ(server.requests(c.path), 1);
    }
}

// The largest documents the download accepts also pass the task's pipe and
// the settings file that caches them.
TEST(MetadataDownload, WhatTheDownloadAcceptsPassesThePipeAndTheCache) {
    json nested = "end";
    // Wrapping "end" in max_depth - 1 arrays lets the document's own object bring the nesting up
    // to the limit.
    for (int i = 0; i < METADATA_LIMITS.max_depth - 1; ++i) nested = json::array({nested});
    json deepest = document_with_protocol("1.0");
    deepest["filler"] = nested;
    json largest = document_with_protocol("1.0");
    // Leaves 200 bytes for the rest of the document within max_bytes.
    largest["filler"] = std::string(METADATA_LIMITS.max_bytes - 200, 'x');
    json larger_than_the_pipe = document_with_protocol("1.0");
    // 40u << 20 is 40 MiB, which the download refuses.
    larger_than_the_pipe["filler"] = std::string(40u << 20, 'x');

    const std::vector<std::pair<json, bool>> cases = {
        {deepest, true}, {largest, true}, {larger_than_the_pipe, false}};
    for (const auto& c : cases) {
        const json& document = c.first;
        const bool accepted = c.second;
        HttpServer server([&](httplib::Server& s) {
            s.Get("/metadata.json", [&](const httplib::Request&, httplib::Response& r) {
                r.set_content(document.dump(), "application/json");
            });
        });
        TaskPipe pipe(ACTION);
        fetch_mod_descriptions(pipe.connection, "", "",
                               {server.host(), server.url("/metadata.json"), 5s});
        const std::vector<json> sent = pipe.messages();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1]["status"], accepted ? "resolve" : "reject");
        // A refused document sends nothing further to check.
        if (!accepted) continue;
        // An accepted document must also parse as a message within MESSAGE_LIMITS, inside the
        // checkmods envelope that carries it on, and as the stored config.json within
        // DOCUMENT_LIMITS.
        EXPECT_TRUE(try_read_json(sent[1].dump(), MESSAGE_LIMITS)) << "the resolve line";
        const json envelope = {{"action", "checkmods"},
                               {"function", "_prepare_and_check"},
                               {"args", {sent[1]["data"]["data"], "/mods", "/launcher"}}};
        EXPECT_TRUE(try_read_json(envelope.dump(), MESSAGE_LIMITS)) << "the check's envelope";
        const std::string stored = JsonStore::format({{"mod_data_cache", sent[1]["data"]["data"]}});
        EXPECT_TRUE(try_read_json(stored, DOCUMENT_LIMITS)) << "config.json";
    }
}

// The terminate command is queued before the task starts, so it is seen during the first download.
// The task rejects with the stopped text after at most one request.
TEST(MetadataDownload, StopsWhenTheWindowAsksTheTaskToEnd) {
    using test::HostileHttpServer;
    HostileHttpServer server({{"/metadata.json", HostileHttpServer::trickle(
                                                     document_with_protocol("1.0").dump(), 50ms)}});
    TaskPipe pipe(ACTION);
    // ends.second is the other side of the pipe, from which the window would send its commands.
    ASSERT_TRUE(pipe.ends.second->send({{"command", "terminate"}}));
    fetch_mod_descriptions(pipe.connection, "", "",
                           {server.host(), server.url("/metadata.json"), 5s});
    EXPECT_EQ(pipe.messages(),
              (std::vector<json>{PROGRESS, reject_message(ACTION,
                                                          "Downloading metadata: The "
                                                          "download was stopped.")}));
    EXPECT_LE(server.requests("/metadata.json"), 1);
    // The command stays for whoever reads the pipe next.
    EXPECT_EQ(pipe.connection.receive_message(), (json{{"command", "terminate"}}));
}

}  // namespace
}  // namespace veltmark

namespace veltmark {
namespace {

// With a key configured the document counts only with its valid signature;
// anything else is the reject that makes the launcher use its saved copy.
TEST(MetadataDownload, ASignedCommunityAcceptsOnlyCorrectlySignedDocuments) {
    // A second key pair signs documents that must not verify against the first public key.
    const SigningKeys keys = generate_signing_keys();
    const SigningKeys other = generate_signing_keys();
    const std::string document = document_with_protocol("1.0").dump();
    // signature_status lets the .sig route answer 404 for a missing signature.
    const struct {
        const char* what;
        int signature_status;
        std::string signature;
        bool accepted;
    } cases[] = {
        {"signed", 200, sign_detached(keys.private_key, document), true},
        {"no signature", 404, "", false},
        {"signed by another key", 200, sign_detached(other.private_key, document), false},
        {"signature of another document", 200, sign_detached(keys.private_key, document + " "),
         false},
        {"garbage", 200, "not a signature", false},
    };
    const std::string refused =
        "Metadata received from the master server could not be verified:\nits signature is "
        "missing or does not match.\n\nThis may be because the mods are updated on the server "
        "right now.\nPlease try again in a few minutes.\n";
    for (const auto& c : cases) {
        HttpServer server([&](httplib::Server& s) {
            s.Get("/metadata.json", [&](const httplib::Request&, httplib::Response& r) {
                r.set_content(document, "application/json");
            });
            s.Get("/metadata.json.sig", [&](const httplib::Request&, httplib::Response& r) {
                r.status = c.signature_status;
                r.set_content(c.signature, "text/plain");
            });
        });
        TaskPipe pipe(ACTION);
        // The fourth source field is the public key. Given it, the task also fetches the .sig
        // route and checks the signature against the exact bytes served.
        fetch_mod_descriptions(
            pipe.connection, "", "",
            {server.host(), server.url("/metadata.json"), 300ms, keys.public_key});
        EXPECT_EQ(pipe.messages(),
                  (std::vector<json>{PROGRESS, c.accepted ? resolve_message(json::parse(document))
                                                          : reject_message(ACTION, refused)}))
            << c.what;
    }
}

// A signed document carries its publication time. Once one was accepted, an
// older one served again with its valid signature is refused, and so is one
// without a time; the same or a newer one is accepted. An unsigned community
// keeps nothing and refuses nothing.
TEST(MetadataDownload, ASignedCommunityRefusesADocumentOlderThanTheNewestAccepted) {
    // The file that stores the newest accepted publication time. It persists across all steps, so
    // each step sees what the earlier ones accepted.
    const SigningKeys keys = generate_signing_keys();
    const test::TempDir folder;
    const std::string newest_file = (folder / "newest_publication.json").string();
    std::string served;
    HttpServer server([&](httplib::Server& s) {
        s.Get("/metadata.json", [&](const httplib::Request&, httplib::Response& r) {
            r.set_content(served, "application/json");
        });
        s.Get("/metadata.json.sig", [&](const httplib::Request&, httplib::Response& r) {
            r.set_content(sign_detached(keys.private_key, served), "text/plain");
        });
    });
    // Three publication times in whole seconds, in increasing order.
    constexpr std::int64_t JAN = 1767225600, FEB = 1769904000, MAR = 1772323200;
    auto dated = [](const json& published) {
        json document = document_with_protocol("1.0");
        if (!published.is_null()) document["published"] = published;
        return document;
    };
    auto older = [](const std::string& what, const std::string& seen) {
        return "Metadata received from the master server is older than the one this launcher "
               "already has:\n" +
               what + ", while one published " + seen +
               " was accepted before.\n\nSomeone between you and the master server may be "
               "serving an old copy.\nPlease try again later; if this stays, contact the master "
               "server owner.\n";
    };
    // In order: each step sees what the ones before it accepted.
    const struct {
        const char* what;
        json document;
        bool signed_community;
        std::string refused;  // empty: accepted
    } steps[] = {
        {"no time while none was accepted", dated(nullptr), true, ""},
        {"February", dated(FEB), true, ""},
        {"January served again", dated(JAN), true,
         older("it was published 2026-01-01 00:00:00 UTC", "2026-02-01 00:00:00 UTC")},
        {"no time after a dated one", dated(nullptr), true,
         older("it carries no publication time", "2026-02-01 00:00:00 UTC")},
        {"a time that is no whole number", dated("2026-03-01"), true,
         "Metadata received from the master server is not valid:\nits publication time is not a "
         "whole number.\n\nContact the master server owner to fix this issue.\n"},
        {"February again", dated(FEB), true, ""},
        {"March", dated(MAR), true, ""},
        {"February after March", dated(FEB), true,
         older("it was published 2026-02-01 00:00:00 UTC", "2026-03-01 00:00:00 UTC")},
        {"January in an unsigned community", dated(JAN), false, ""},
    };
    // The .sig route signs whatever served holds when asked, so every document here carries a
    // valid signature and only its time decides.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        served = step.document.dump();
        test::LogCapture log;
        TaskPipe pipe(ACTION);
        fetch_mod_descriptions(pipe.connection, "", "",
                               {server.host(), server.url("/metadata.json"), 300ms,
                                step.signed_community ? keys.public_key : "", newest_file});
        EXPECT_EQ(pipe.messages(),
                  (std::vector<json>{PROGRESS, step.refused.empty()
                                                   ? resolve_message(step.document)
                                                   : reject_message(ACTION, step.refused)}));
    }
    // Refused and unsigned steps left the file as it was, so it holds only the newest accepted
    // time, MAR.
    EXPECT_EQ(json::parse(test::read_file(newest_file)), json({{"published", MAR}}));
}

}  // namespace
}  // namespace veltmark
