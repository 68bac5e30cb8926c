/*
 * Fetches the signature published next to a downloaded file and checks the content against it.
 */
#include "utils/signed_download.h"

#include <spdlog/spdlog.h>

#include "utils/signature.h"

namespace veltmark {

bool signature_beside_matches(const std::optional<std::string>& domain, const std::string& url,
                              const DownloadOptions& options, std::string_view public_key,
                              std::string_view content) {
    try {
        // A non-200 answer gives false without a log line; a stop is passed on, and other download
        // failures are logged and give false.
        const HttpResponse signature = download_url(domain, url + SIGNATURE_SUFFIX, options);
        return signature.status_code == 200 &&
               verify_detached(public_key, content, signature.content);
    } catch (const DownloadStoppedException&) {
        throw;
    } catch (const DownloadException& e) {
        spdlog::error("Downloading the signature of {}: {}", url, e.what());
        return false;
    }
}

}  // namespace veltmark
