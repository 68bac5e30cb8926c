#include "utils/curl_library.h"

#include <spdlog/spdlog.h>

#include <string>

#include "platform/shared_library.h"
#include "utils/download_url.h"

namespace veltmark {

namespace {

// The platform's file name for libcurl with major version 4.
const std::string CURL_FILE = platform::shared_library_file_name("curl", 4);

template <typename F>
bool resolve(void* library, F& function, const char* name) {
    // A missing symbol gives a null pointer, which is logged by name and reported as false.
    function = reinterpret_cast<F>(platform::shared_library_symbol(library, name));
    if (!function) spdlog::error("libcurl: {} is missing", name);
    return function != nullptr;
}

CurlLibrary load() {
    std::string error;
    void* library = platform::open_shared_library(CURL_FILE, error);
    if (!library) {
        spdlog::error("libcurl: {} could not be loaded: {}", CURL_FILE, error);
        throw DownloadException("Could not download data from the server.");
    }
    CurlLibrary curl;
    // Bitwise & rather than &&, so every lookup runs and each missing symbol is logged, not only
    // the first.
    const bool complete = resolve(library, curl.global_init, "curl_global_init") &
                          resolve(library, curl.easy_init, "curl_easy_init") &
                          resolve(library, curl.easy_cleanup, "curl_easy_cleanup") &
                          resolve(library, curl.easy_setopt, "curl_easy_setopt") &
                          resolve(library, curl.easy_getinfo, "curl_easy_getinfo") &
                          resolve(library, curl.url, "curl_url") &
                          resolve(library, curl.url_cleanup, "curl_url_cleanup") &
                          resolve(library, curl.url_set, "curl_url_set") &
                          resolve(library, curl.multi_init, "curl_multi_init") &
                          resolve(library, curl.multi_cleanup, "curl_multi_cleanup") &
                          resolve(library, curl.multi_add_handle, "curl_multi_add_handle") &
                          resolve(library, curl.multi_remove_handle, "curl_multi_remove_handle") &
                          resolve(library, curl.multi_perform, "curl_multi_perform") &
                          resolve(library, curl.multi_poll, "curl_multi_poll") &
                          resolve(library, curl.multi_info_read, "curl_multi_info_read");
    // curl_global_init runs only once the table is complete; any failure gives the same
    // user-facing DownloadException, with the details in the log.
    if (!complete || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        throw DownloadException("Could not download data from the server.");
    return curl;
}

}  // namespace

// The static is set only by a load that returns, so every caller after that shares one table and
// skips loading.
const CurlLibrary& curl_library() {
    // A failed load throws and is tried again by the next download.
    static const CurlLibrary curl = load();
    return curl;
}

}  // namespace veltmark
