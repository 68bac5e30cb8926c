#pragma once
// Torrent timestamp texts ("2016-05-01_1462060800": a local date, an underscore
// and the creation moment in seconds since the epoch) and the UTC date-times
// they encode.
#include <chrono>
#include <optional>
#include <string>

namespace veltmark {

using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

// The local date of the moment, an underscore and the seconds truncated to a whole number.
std::string create_timestamp(double seconds_since_epoch);

// The number after the first underscore as a UTC date-time (a fraction is kept).
// Throws std::invalid_argument when there is none, std::out_of_range beyond year 9999.
UtcTime parse_timestamp(const std::string& text);

// "2016-05-01 00:00:00", with ".ffffff" only when there is a fraction.
std::string format_utc_text(UtcTime time);
// "2016-05-01T00:00:00Z", with ".ffffff" before the Z only when there is a fraction.
std::string format_utc_iso(UtcTime time);
// The inverse of format_utc_iso; nothing for any other text.
std::optional<UtcTime> parse_utc_iso(const std::string& text);

}  // namespace veltmark
