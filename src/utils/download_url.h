#pragma once
// Blocking HTTP GET with retries and fixed failure texts for the player.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace veltmark {

// A failed download. what() is a text for the player.
class DownloadException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DownloadOptions {
    // Limit for connecting and for every wait for more data; none waits forever.
    std::optional<std::chrono::milliseconds> timeout = std::nullopt;
    // Login and password for HTTP basic authentication.
    std::optional<std::pair<std::string, std::string>> auth = std::nullopt;
};

struct HttpResponse {
    long status_code = 0;
    std::string content;
};

inline constexpr int DOWNLOAD_ATTEMPTS = 3;

// GET the address; up to DOWNLOAD_ATTEMPTS attempts, one right after the other.
// Any HTTP status is a response; only a transport failure is an error. The
// domain names the host in the "Could not resolve" text.
HttpResponse download_url(const std::optional<std::string>& domain, const std::string& url,
                          const DownloadOptions& options = {});

// One attempt; throws DownloadException.
HttpResponse _download_url(const std::optional<std::string>& domain, const std::string& url,
                           const DownloadOptions& options = {});

}  // namespace veltmark
