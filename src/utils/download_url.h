#pragma once
// Blocking HTTP GET with retries and fixed failure texts for the player.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "json/input_limits.h"

namespace veltmark {

// A failed download. what() is a text for the player.
class DownloadException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The body passed the size limit; not tried again.
class DownloadTooLargeException : public DownloadException {
  public:
    using DownloadException::DownloadException;
};
// The caller asked the download to stop; not tried again.
class DownloadStoppedException : public DownloadException {
  public:
    using DownloadException::DownloadException;
};

struct DownloadOptions {
    // Limit for connecting and for every wait for more data; none waits forever.
    std::optional<std::chrono::milliseconds> timeout = std::nullopt;
    // Login and password for HTTP basic authentication.
    std::optional<std::pair<std::string, std::string>> auth = std::nullopt;
    // The largest body (after decompression) and the time for the whole
    // download, every attempt included; none is no limit.
    std::optional<DownloadLimits> limits = std::nullopt;
    // Asked a few times a second; true stops the download.
    std::function<bool()> stop_requested = {};
};

struct HttpResponse {
    long status_code = 0;
    std::string content;
};

inline constexpr int DOWNLOAD_ATTEMPTS = 3;

// GET the address; up to DOWNLOAD_ATTEMPTS attempts, one right after the other,
// none started after the limits' total time. Any HTTP status is a response;
// only a transport failure is an error. The domain names the host in the
// "Could not resolve" text.
HttpResponse download_url(const std::optional<std::string>& domain, const std::string& url,
                          const DownloadOptions& options = {});

// One attempt; throws DownloadException.
HttpResponse _download_url(const std::optional<std::string>& domain, const std::string& url,
                           const DownloadOptions& options = {});

}  // namespace veltmark
