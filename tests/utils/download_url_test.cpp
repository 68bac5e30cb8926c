/*
 * Exercises download_url against local servers: HttpServer with ordinary handlers,
 * HostileHttpServer with misbehaving routes, and a raw socket whose connections never complete.
 * Every HTTP status comes back as an HttpResponse without a retry. Transport failures become a
 * DownloadException with a fixed text after three attempts, and each of the two retries is logged
 * as RETRY_LINE plus that text; expect_failure_after_retries checks both the thrown text and the
 * log. Further cases cover basic authentication, a time-out that bounds each wait for data, size
 * and time limits, and the stop callback.
 */
#include "utils/download_url.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "support/hostile_http_server.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "utils/base64.h"

namespace veltmark {
namespace {

using namespace std::chrono_literals;
using test::HostileHttpServer;
using test::HttpServer;
using test::LogCapture;

// Each retry log line is this prefix followed by the text of the exception that caused the retry.
const std::string RETRY_LINE = "download_url: retrying the download after receiving an exception: ";

TEST(DownloadUrl, ReturnsEveryStatusAsAResponse) {
    // Atomic because the handlers run on the server's threads while the test reads the count.
    std::atomic<int> requests = 0;
    HttpServer server([&](httplib::Server& s) {
        s.Get("/ok", [&](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_content("{\"protocol\": \"1.0\"}", "application/json");
        });
        s.Get("/broken", [&](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.status = 500;
            r.set_content("boom", "text/plain");
        });
        // A path containing a space must reach the handler so that it sees "/a b".
        s.Get("/a b", [&](const httplib::Request& q, httplib::Response& r) {
            ++requests;
            r.set_content("path " + q.path, "text/plain");
        });
    });
    const struct {
        const char* path;
        long status;
        const char* content;
    } cases[] = {
        {"/ok", 200, "{\"protocol\": \"1.0\"}"},
        {"/broken", 500, "boom"},
        {"/missing", 404, nullptr},
        {"/a b", 200, "path /a b"},
    };
    // /missing has no handler, so its 404 body comes from the server library and only its status
    // is compared (its content is null).
    for (const auto& c : cases) {
        requests = 0;
        HttpResponse r = download_url(server.host(), server.url(c.path), {.timeout = 2s});
        EXPECT_EQ(r.status_code, c.status) << c.path;
        if (c.content) {
            EXPECT_EQ(r.content, c.content) << c.path;
        }
        // At most one request: /missing reaches no handler and leaves the count at 0, the others
        // count 1, and a 404 or 500 must never cause a second attempt.
        EXPECT_LE(requests.load(), 1) << "a status is not retried: " << c.path;
    }
}

TEST(DownloadUrl, SendsBasicAuthenticationOnlyWhenGiven) {
    HttpServer server([](httplib::Server& s) {
        s.Get("/metadata.json", [](const httplib::Request& q, httplib::Response& r) {
            // With no Authorization header the handler answers "none", which separates a call that
            // sent no credentials from one that sent wrong ones.
            if (!q.has_header("Authorization")) {
                r.status = 401;
                r.set_content("none", "text/plain");
            } else if (q.get_header_value("Authorization") ==
                       "Basic " + base64_encode("player:s3cret")) {
                r.set_content("welcome", "text/plain");
            } else {
                r.status = 401;
                r.set_content("refused", "text/plain");
            }
        });
    });
    const std::string url = server.url("/metadata.json");
    HttpResponse accepted =
        download_url(server.host(), url, {.timeout = 2s, .auth = std::pair{"player", "s3cret"}});
    EXPECT_EQ(accepted.status_code, 200);
    EXPECT_EQ(accepted.content, "welcome");

    HttpResponse refused =
        download_url(server.host(), url, {.timeout = 2s, .auth = std::pair{"player", "wrong"}});
    EXPECT_EQ(refused.status_code, 401);
    EXPECT_EQ(refused.content, "refused");

    // Without .auth no header is sent at all, so the handler takes its first branch.
    HttpResponse anonymous = download_url(server.host(), url, {.timeout = 2s});
    EXPECT_EQ(anonymous.status_code, 401);
    EXPECT_EQ(anonymous.content, "none");
}

// Every failing case is tried three times, with a log line before the second and the third.
void expect_failure_after_retries(const std::optional<std::string>& domain, const std::string& url,
                                  std::chrono::milliseconds timeout, const std::string& text) {
    LogCapture log;
    try {
        download_url(domain, url, {.timeout = timeout});
        ADD_FAILURE() << "no failure for " << url;
    } catch (const DownloadException& e) {
        EXPECT_EQ(std::string(e.what()), text) << url;
    }
    // Two lines, not three: the first attempt logs nothing, and the last failure is thrown instead
    // of logged.
    EXPECT_EQ(log.lines(), std::vector<std::string>(2, RETRY_LINE + text)) << url;
}

TEST(DownloadUrl, MapsTransportFailuresToTexts) {
    // A local port from closed_port, on which the connection is expected to be refused.
    const std::string closed = "127.0.0.1:" + std::to_string(test::closed_port());
    expect_failure_after_retries(closed, "http://" + closed + "/metadata.json", 2s,
                                 "Could not connect to the server.");
    // When a domain is given, the resolve error names it; with std::nullopt below, the text speaks
    // of "the domain" instead. Names under .invalid never resolve.
    expect_failure_after_retries("master.invalid", "http://master.invalid/metadata.json", 2s,
                                 "Could not resolve master.invalid. Check your DNS settings.");
    expect_failure_after_retries(std::nullopt, "http://master.invalid/x.torrent", 2s,
                                 "Could not resolve the domain. Check your DNS settings.");
    // A scheme the client does not download falls to the generic download text.
    expect_failure_after_retries("127.0.0.1", "gopher://127.0.0.1/x", 2s,
                                 "Could not download data from the server.");
}

TEST(DownloadUrl, TimeOutBoundsEachWaitForData) {
    std::atomic<int> requests = 0;
    HttpServer server([&](httplib::Server& s) {
        s.Get("/silent", [&](const httplib::Request&, httplib::Response& r) {
            ++requests;
            // Five seconds of silence before any response is far past the 300 ms time-out used
            // below.
            server.pause(5s);
            r.set_content("late", "text/plain");
        });
        s.Get("/half", [&](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_chunked_content_provider("application/octet-stream",
                                           [&](size_t, httplib::DataSink& sink) {
                                               // Four bytes arrive, then a five-second stall, so
                                               // the time-out must also apply once the body has
                                               // started.
                                               sink.write("part", 4);
                                               server.pause(5s);
                                               sink.done();
                                               return true;
                                           });
        });
        // Slower in total than the time-out, but never silent for long (and not
        // compressed, which would hold the chunks back).
        s.Get("/steady", [&](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_chunked_content_provider("application/octet-stream",
                                           [&](size_t offset, httplib::DataSink& sink) {
                                               // Eight one-byte writes, each after 100 ms: offset 8
                                               // is reached after about 800 ms in all, well over
                                               // 300 ms, yet no gap reaches 300 ms, so the download
                                               // must succeed.
                                               if (offset == 8) {
                                                   sink.done();
                                                   return true;
                                               }
                                               server.pause(100ms);
                                               sink.write("x", 1);
                                               return true;
                                           });
        });
    });
    const std::string timed_out = "The server timed out while downloading data from the server.";
    for (const char* path : {"/silent", "/half"}) {
        requests = 0;
        expect_failure_after_retries(server.host(), server.url(path), 300ms, timed_out);
        // Three requests: each time-out is a failure that is retried, for three attempts in all.
        EXPECT_EQ(requests.load(), 3) << path;
    }

    requests = 0;
    HttpResponse r = download_url(server.host(), server.url("/steady"), {.timeout = 300ms});
    EXPECT_EQ(r.status_code, 200);
    EXPECT_EQ(r.content, "xxxxxxxx");
    // One request: the slow but steady body is never cut off and retried.
    EXPECT_EQ(requests.load(), 1);
}

// What a misbehaving server can do to a download with limits of 1 MiB and one
// second: each way ends with a plain text, and no attempt is made after the
// time is up or after the body passed the limit.
TEST(DownloadUrl, LimitsEndWhatAHostileServerSends) {
    // 1 << 20 = 1048576 bytes, the 1 MiB named in the text.
    const std::size_t limit = 1 << 20;
    const std::string too_large = "The server sent more data than expected (over 1 MiB).";
    const std::string timed_out = "The server timed out while downloading data from the server.";
    // gzip_bomb(n) gives n bytes once decoded, as /small-gzip shows with its expected 1000; /bomb
    // decodes to 64 MiB, 64 times the limit.
    HostileHttpServer server({
        {"/trickle", HostileHttpServer::trickle(std::string(200, 'x'), 50ms)},
        {"/endless", HostileHttpServer::endless(std::string(64 << 10, 'x'))},
        {"/bomb", HostileHttpServer::gzip_bomb(64u << 20)},
        {"/small-gzip", HostileHttpServer::gzip_bomb(1000)},
        {"/announced", HostileHttpServer::ok(std::string(limit + 1, 'x'))},
        {"/exact", HostileHttpServer::ok(std::string(limit, 'x'))},
        {"/loop", HostileHttpServer::redirect("/loop", 100ms)},
    });
    const struct {
        const char* path;
        const char* failure;  // nothing: the body arrives whole
        std::size_t size;
    } cases[] = {
        {"/trickle", timed_out.c_str(), 0}, {"/endless", too_large.c_str(), 0},
        {"/bomb", too_large.c_str(), 0},    {"/announced", too_large.c_str(), 0},
        {"/loop", timed_out.c_str(), 0},    {"/small-gzip", nullptr, 1000},
        {"/exact", nullptr, limit},
    };
    // /announced has limit + 1 bytes and is refused, while /exact has exactly limit bytes and
    // arrives whole, so a body equal to the limit is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each wait may last five seconds, but the limits allow at most 1 MiB and one second for
        // the whole download.
        const DownloadOptions options{.timeout = 5s, .limits = DownloadLimits{limit, 1s}};
        try {
            const HttpResponse r = download_url(server.host(), server.url(c.path), options);
            // Fails when a case that expects an error got a response instead.
            EXPECT_EQ(c.failure, nullptr) << "no failure";
            EXPECT_EQ(r.status_code, 200);
            EXPECT_EQ(r.content.size(), c.size);
        } catch (const DownloadException& e) {
            ASSERT_NE(c.failure, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.failure);
        }
        // /loop redirects to itself, so its request count depends on how many redirects fit in the
        // time. Every other route must be asked exactly once, since limit failures are not
        // retried.
        if (std::string(c.path) != "/loop") {
            EXPECT_EQ(server.requests(c.path), 1);
        }
    }
}

TEST(DownloadUrl, StopsWhenAskedWithoutAnotherAttempt) {
    HostileHttpServer server(
        {{"/trickle", HostileHttpServer::trickle(std::string(100, 'x'), 50ms)}});
    std::atomic<int> asked = 0;
    // asked counts calls to the callback, which returns true from the sixth call on.
    const DownloadOptions options{.timeout = 5s, .stop_requested = [&] { return ++asked > 5; }};
    EXPECT_THROW(
        {
            try {
                download_url(server.host(), server.url("/trickle"), options);
            } catch (const DownloadException& e) {
                EXPECT_EQ(std::string(e.what()), "The download was stopped.");
                // Rethrown so EXPECT_THROW can check the more specific DownloadStoppedException,
                // which this catch shows is also a DownloadException.
                throw;
            }
        },
        DownloadStoppedException);
    // A single request: a stop ends the download instead of being retried.
    EXPECT_EQ(server.requests("/trickle"), 1);
}

// A listening socket whose accept queue is full drops new connection requests.
TEST(DownloadUrl, ConnectionThatNeverCompletesIsAFailureToConnect) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // sin_port stays 0, so bind picks a free port, which getsockname then reads back into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 2; ++i) {
        // Non-blocking so connect returns at once. Its result is not checked, since on a
        // non-blocking socket it may report the connection as still in progress.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        fillers.push_back(fd);
    }
    // Gives the kernel time to queue the two filler connections before the client tries.
    std::this_thread::sleep_for(50ms);

    const std::string host = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    // With the queue full, the attempt runs out its 300 ms, and that must be reported as a connect
    // failure, not as the time-out text.
    expect_failure_after_retries(host, "http://" + host + "/metadata.json", 300ms,
                                 "Could not connect to the server.");
    // The fillers are closed only after the checks, so the queue stays full throughout.
    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

}  // namespace
}  // namespace veltmark
