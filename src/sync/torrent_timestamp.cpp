#include "sync/torrent_timestamp.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>
#include <regex>
#include <stdexcept>

namespace veltmark {

namespace {

using namespace std::chrono;

constexpr auto FIRST_DAY = sys_days{year{1} / January / 1};
constexpr auto LAST_DAY = sys_days{year{9999} / December / 31};

std::string format_utc(UtcTime time, char separator, const char* suffix) {
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> clock{time - day};
    std::string text =
        fmt::format("{:04}-{:02}-{:02}{}{:02}:{:02}:{:02}", int(date.year()),
                    unsigned(date.month()), unsigned(date.day()), separator, clock.hours().count(),
                    clock.minutes().count(), clock.seconds().count());
    if (clock.subseconds().count() != 0) text += fmt::format(".{:06}", clock.subseconds().count());
    return text + suffix;
}

}  // namespace

std::string create_timestamp(double seconds_since_epoch) {
    const auto whole = static_cast<long long>(std::trunc(seconds_since_epoch));
    const std::time_t moment = static_cast<std::time_t>(whole);
    std::tm local{};
    if (!localtime_r(&moment, &local)) throw std::out_of_range("Timestamp out of range");
    return fmt::format("{:04}-{:02}-{:02}_{}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, whole);
}

UtcTime parse_timestamp(const std::string& text) {
    static const std::regex number(R"(([+-]?)(\d*)(?:\.(\d*))?)");
    const auto first = text.find('_');
    if (first == std::string::npos)
        throw std::invalid_argument("Invalid torrent timestamp (no underscore): " + text);
    const auto second = text.find('_', first + 1);
    const std::string field = text.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    std::smatch m;
    if (!std::regex_match(field, m, number) || (m[2].length() == 0 && m[3].length() == 0))
        throw std::invalid_argument("Invalid torrent timestamp (no number of seconds): " + text);

    // Whole seconds and the first six digits of the fraction, exactly.
    if (m[2].length() > 12) throw std::out_of_range("Torrent timestamp out of range: " + text);
    const long long whole = m[2].length() ? std::stoll(m[2].str()) : 0;
    std::string fraction = m[3].str().substr(0, 6);
    fraction.resize(6, '0');
    microseconds value = seconds{whole} + microseconds{std::stoll(fraction)};
    if (m[1] == "-") value = -value;

    const UtcTime time{value};
    if (time < FIRST_DAY || time >= LAST_DAY + days{1})
        throw std::out_of_range("Torrent timestamp out of range: " + text);
    return time;
}

std::string format_utc_text(UtcTime time) {
    return format_utc(time, ' ', "");
}

std::string format_utc_iso(UtcTime time) {
    return format_utc(time, 'T', "Z");
}

std::optional<UtcTime> parse_utc_iso(const std::string& text) {
    static const std::regex iso(
        R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{6}))?Z)");
    std::smatch m;
    if (!std::regex_match(text, m, iso)) return std::nullopt;
    const year_month_day date{year{std::stoi(m[1])}, month{unsigned(std::stoi(m[2]))},
                              day{unsigned(std::stoi(m[3]))}};
    const int h = std::stoi(m[4]), min = std::stoi(m[5]), s = std::stoi(m[6]);
    if (!date.ok() || h > 23 || min > 59 || s > 59) return std::nullopt;
    microseconds sub{m[7].matched ? std::stoll(m[7]) : 0};
    return UtcTime{sys_days{date} + hours{h} + minutes{min} + seconds{s} + sub};
}

}  // namespace veltmark
