/*
 * Performs an HTTP or HTTPS GET through libcurl's multi interface, polling in short rounds so that
 * the code itself can enforce stop requests, an inactivity time-out and an overall deadline. The
 * callbacks on_body and on_header feed a Transfer that holds the body and the time of the last
 * activity, and they raise flags that the loop turns into exceptions. attempt maps libcurl result
 * codes to fixed texts for the player through fail. download_url repeats attempt under one shared
 * deadline and never repeats a too-large or stopped download.
 */
#include "utils/download_url.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

#include "config/launcher_config.h"
#include "utils/curl_library.h"

namespace veltmark {

namespace {

using Clock = std::chrono::steady_clock;

// State shared between the callbacks and the polling loop of one attempt.
struct Transfer {
    std::string content;
    // The largest possible string size, which means no limit unless options.limits sets one.
    std::size_t max_bytes = std::string().max_size();
    bool too_large = false;
    bool out_of_memory = false;
    // Refreshed by every header or body chunk; the loop measures the inactivity time-out from it.
    Clock::time_point last_activity = Clock::now();
};

// Called by libcurl with the body as it arrives, already decompressed: the
// limit stops an inflating body as soon as it passes it. No exception may
// leave a libcurl callback; returning short makes the transfer fail.
size_t on_body(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->last_activity = Clock::now();
    // Written as a subtraction because content.size() never exceeds max_bytes, so the subtraction
    // cannot wrap. For example, with max_bytes 1000, 900 bytes held and 200 arriving, 200 > 100
    // sets too_large.
    if (bytes > t->max_bytes - t->content.size()) {
        t->too_large = true;
        return 0;
    }
    try {
        t->content.append(data, bytes);
    } catch (...) {
        t->out_of_memory = true;
        return 0;
    }
    return bytes;
}

// Headers count as activity too, and returning the full size is required, since a shorter return
// aborts the transfer.
size_t on_header(char*, size_t size, size_t count, void* user) noexcept {
    static_cast<Transfer*>(user)->last_activity = Clock::now();
    return size * count;
}

// Picks the largest unit that divides evenly: 1048576 gives "1 MiB", 2048 gives "2 KiB" and 1536
// gives "1536 bytes".
std::string size_text(std::size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void fail_too_large(std::size_t max_bytes) {
    throw DownloadTooLargeException("The server sent more data than expected (over " +
                                    size_text(max_bytes) + ").");
}
[[noreturn]] void fail_stopped() {
    throw DownloadStoppedException("The download was stopped.");
}

// The connect time is in microseconds and stays 0 until a connection stands; a failing getinfo
// also counts as not connected.
bool is_connected(CURL* easy) {
    curl_off_t connect_time = 0;
    return curl_library().easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect_time) == CURLE_OK &&
           connect_time > 0;
}

[[noreturn]] void fail_connect() {
    throw DownloadException("Could not connect to the server.");
}
[[noreturn]] void fail_timeout() {
    throw DownloadException("The server timed out while downloading data from the server.");
}
[[noreturn]] void fail_other() {
    throw DownloadException("Could not download data from the server.");
}

// Each case leaves through a [[noreturn]] call, so no case runs on into the next one.
[[noreturn]] void fail(CURLcode code, bool connected, const std::optional<std::string>& domain) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            // Without a domain the text reads "Could not resolve the domain."
            throw DownloadException("Could not resolve " + domain.value_or("the domain") +
                                    ". Check your DNS settings.");
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            fail_connect();
        case CURLE_OPERATION_TIMEDOUT:
            // Before the connection stands, a time-out is a failure to connect.
            if (!connected) fail_connect();
            fail_timeout();
        default:
            fail_other();
    }
}

// Taken once per download_url call, so retries spend the same time budget rather than each getting
// a new one.
std::optional<Clock::time_point> deadline_of(const DownloadOptions& options) {
    if (!options.limits) return std::nullopt;
    return Clock::now() + options.limits->total_time;
}

HttpResponse attempt(const std::optional<std::string>& domain, const std::string& url,
                     const DownloadOptions& options,
                     const std::optional<Clock::time_point>& deadline) {
    const CurlLibrary& curl = curl_library();
    // Declared in this order so that destruction runs in reverse: multi first, then easy, then
    // address, which easy uses through CURLOPT_CURLU.
    std::unique_ptr<CURLU, decltype(curl.url_cleanup)> address(curl.url(), curl.url_cleanup);
    std::unique_ptr<CURL, decltype(curl.easy_cleanup)> easy(curl.easy_init(), curl.easy_cleanup);
    std::unique_ptr<CURLM, decltype(curl.multi_cleanup)> multi(curl.multi_init(),
                                                               curl.multi_cleanup);
    if (!address || !easy || !multi) fail_other();
    // Characters that may not stand in an address (spaces, non-ASCII) are
    // percent-encoded; existing escapes are kept.
    if (curl.url_set(address.get(), CURLUPART_URL, url.c_str(), CURLU_URLENCODE) != CURLUE_OK)
        fail_other();

    Transfer transfer;
    if (options.limits) transfer.max_bytes = options.limits->max_bytes;
    const std::string user_agent = std::string("VeltmarkLauncher/") + version;
    CURL* e = easy.get();
    curl.easy_setopt(e, CURLOPT_CURLU, address.get());
    // Restricts both the first request and every redirect target to HTTP and HTTPS.
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(e, CURLOPT_MAXREDIRS, 30L);
    // Keeps libcurl from using signals for its time-outs, which matters when the program runs
    // several threads.
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // An empty string offers every encoding libcurl supports and has it decode the body, which is
    // why on_body sees decompressed data.
    curl.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl.easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    if (options.timeout)
        curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeout->count()));
    if (options.limits) {
        // An announced length past the limit is refused before the body.
        curl.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.limits->max_bytes));
    }
    if (options.auth) {
        // Sent to the first host only, never after a redirect to another one.
        curl.easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl.easy_setopt(e, CURLOPT_USERNAME, options.auth->first.c_str());
        curl.easy_setopt(e, CURLOPT_PASSWORD, options.auth->second.c_str());
    }
    if (curl.multi_add_handle(multi.get(), e) != CURLM_OK) fail_other();
    // Detached before either handle is cleaned up, on every way out.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_library().multi_remove_handle(multi, easy); }
    } detach{multi.get(), e};

    // The time-out bounds every wait for data once connected; the deadline
    // bounds the whole download, however steadily it trickles in.
    bool connected = false;
    int running = 1;
    while (true) {
        // The flags are checked before running is looked at, so a transfer that a callback aborted
        // reports size or memory rather than a generic failure.
        if (curl.multi_perform(multi.get(), &running) != CURLM_OK) fail_other();
        if (transfer.out_of_memory)
            throw DownloadException("There is not enough memory for the downloaded data.");
        if (transfer.too_large) fail_too_large(transfer.max_bytes);
        if (running == 0) break;
        // Each poll waits at most 50 ms, so stop_requested is asked several times a second.
        if (options.stop_requested && options.stop_requested()) fail_stopped();
        if (deadline && Clock::now() >= *deadline) fail_timeout();
        int wait_ms = 50;
        if (options.timeout) {
            // The inactivity clock starts when the connection is made, so connecting time is not
            // charged to it. connected is only tracked when a time-out is given.
            if (!connected && is_connected(e)) {
                connected = true;
                transfer.last_activity = Clock::now();
            }
            if (connected) {
                // For example, with a 10000 ms time-out and the last data 9980 ms ago, left is 20
                // and the poll waits 20 ms. The next round finds left at 0 or below and fails with
                // a time-out.
                auto left =
                    *options.timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                           Clock::now() - transfer.last_activity);
                if (left.count() <= 0) fail_timeout();
                wait_ms = static_cast<int>(std::min<long long>(left.count(), 50));
            }
        }
        // Returns on socket activity or after wait_ms, whichever comes first.
        if (curl.multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) fail_other();
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    // Drains every queued message; without a DONE message for this handle, result stays CURLE_OK.
    while (CURLMsg* msg = curl.multi_info_read(multi.get(), &queued))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
    // Raised when CURLOPT_MAXFILESIZE_LARGE refused an announced length, as opposed to the
    // callback's own check.
    if (result == CURLE_FILESIZE_EXCEEDED) fail_too_large(transfer.max_bytes);
    // Asked again because connected is only tracked with a time-out, and the connection may also
    // have come up after the last poll.
    if (result != CURLE_OK) fail(result, connected || is_connected(e), domain);

    HttpResponse response;
    // Any status, 404 or 500 included, comes back as a response for the caller to judge.
    curl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status_code);
    response.content = std::move(transfer.content);
    return response;
}

}  // namespace

HttpResponse _download_url(const std::optional<std::string>& domain, const std::string& url,
                           const DownloadOptions& options) {
    // A single attempt with its own deadline, for callers that do their own retrying.
    return attempt(domain, url, options, deadline_of(options));
}

HttpResponse download_url(const std::optional<std::string>& domain, const std::string& url,
                          const DownloadOptions& options) {
    const std::optional<Clock::time_point> deadline = deadline_of(options);
    for (int count = 1;; ++count) {
        try {
            return attempt(domain, url, options, deadline);
        } catch (const DownloadTooLargeException&) {
            throw;
        } catch (const DownloadStoppedException&) {
            throw;
        } catch (const std::exception& e) {
            // With DOWNLOAD_ATTEMPTS at 3, the first two failures are logged and repeated at once
            // and the third is rethrown. Any std::exception counts, not only DownloadException.
            if (count >= DOWNLOAD_ATTEMPTS || (deadline && Clock::now() >= *deadline)) throw;
            spdlog::error("download_url: retrying the download after receiving an exception: {}",
                          e.what());
        }
    }
}

}  // namespace veltmark
