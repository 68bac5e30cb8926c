#pragma once
// The "ts3server://" link that makes a TeamSpeak 3 client join a server.
#include <string>
#include <string_view>

namespace veltmark {

inline constexpr const char* TS3SERVER_SCHEME = "ts3server://";

// The address percent-decoded (the bytes read as UTF-8), then percent-encoded
// again with upper-case digits, keeping only ASCII letters, digits and "_.-:" as they are. Decoding
// first keeps an encoded address from being encoded twice; nothing that
// would start another part of the link ("/", "?", "&", "=", "#", " ") stays
// unencoded.
std::string sanitize_ts_address(std::string_view address);

// TS3SERVER_SCHEME followed by the sanitised address.
std::string ts3server_link(std::string_view address);

}  // namespace veltmark
