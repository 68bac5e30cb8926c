#pragma once
// Checking a downloaded file against the signature published beside it.
#include <optional>
#include <string>
#include <string_view>

#include "utils/download_url.h"

namespace veltmark {

// True when url + SIGNATURE_SUFFIX can be fetched and holds a valid signature
// of content under public_key; a failed fetch is logged and counts as false.
// A stop asked for through the options throws DownloadStoppedException.
bool signature_beside_matches(const std::optional<std::string>& domain, const std::string& url,
                              const DownloadOptions& options, std::string_view public_key,
                              std::string_view content);

}  // namespace veltmark
