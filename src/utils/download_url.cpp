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

struct Transfer {
    std::string content;
    Clock::time_point last_activity = Clock::now();
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->content.append(data, size * count);
    t->last_activity = Clock::now();
    return size * count;
}

size_t on_header(char*, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->last_activity = Clock::now();
    return size * count;
}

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

[[noreturn]] void fail(CURLcode code, bool connected, const std::optional<std::string>& domain) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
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

}  // namespace

HttpResponse _download_url(const std::optional<std::string>& domain, const std::string& url,
                           const DownloadOptions& options) {
    const CurlLibrary& curl = curl_library();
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
    const std::string user_agent = std::string("VeltmarkLauncher/") + version;
    CURL* e = easy.get();
    curl.easy_setopt(e, CURLOPT_CURLU, address.get());
    curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(e, CURLOPT_MAXREDIRS, 30L);
    curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl.easy_setopt(e, CURLOPT_USERAGENT, user_agent.c_str());
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    if (options.timeout)
        curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.timeout->count()));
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

    // The time-out bounds every wait for data once connected, not the whole
    // transfer: a slow download that keeps receiving goes on.
    bool connected = false;
    int running = 1;
    while (true) {
        if (curl.multi_perform(multi.get(), &running) != CURLM_OK) fail_other();
        if (running == 0) break;
        int wait_ms = 1000;
        if (options.timeout) {
            if (!connected && is_connected(e)) {
                connected = true;
                transfer.last_activity = Clock::now();
            }
            if (connected) {
                auto left =
                    *options.timeout - std::chrono::duration_cast<std::chrono::milliseconds>(
                                           Clock::now() - transfer.last_activity);
                if (left.count() <= 0) fail_timeout();
                wait_ms = static_cast<int>(std::min<long long>(left.count(), 50));
            } else {
                wait_ms = 50;
            }
        }
        if (curl.multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) fail_other();
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* msg = curl.multi_info_read(multi.get(), &queued))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
    if (result != CURLE_OK) fail(result, connected || is_connected(e), domain);

    HttpResponse response;
    curl.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status_code);
    response.content = std::move(transfer.content);
    return response;
}

HttpResponse download_url(const std::optional<std::string>& domain, const std::string& url,
                          const DownloadOptions& options) {
    for (int attempt = 1;; ++attempt) {
        try {
            return _download_url(domain, url, options);
        } catch (const std::exception& e) {
            if (attempt >= DOWNLOAD_ATTEMPTS) throw;
            spdlog::error("download_url: retrying the download after receiving an exception: {}",
                          e.what());
        }
    }
}

}  // namespace veltmark
