/*
 * Converts between torrent timestamp texts, whose number after the first underscore counts seconds
 * since the epoch, and microsecond UTC times, and formats or parses those times as plain or ISO
 * text. Parsing works on string views: take_digits splits runs of digits off the front and
 * to_number turns them into integers, so no locale-dependent conversion is involved. Each parsed
 * time must fall between the first day of year 1 and the end of year 9999. Error messages quote
 * the input through shortened, so an arbitrarily long text cannot flood a log.
 */
#include "sync/torrent_timestamp.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string_view>

#include "platform/local_time.h"

namespace veltmark {

namespace {

using namespace std::chrono;

// The accepted range is FIRST_DAY at midnight up to, but not including, the midnight after
// LAST_DAY.
constexpr auto FIRST_DAY = sys_days{year{1} / January / 1};
constexpr auto LAST_DAY = sys_days{year{9999} / December / 31};

std::string format_utc(UtcTime time, char separator, const char* suffix) {
    // floor rounds down for times before the epoch as well, so the time of day below is never
    // negative; for example, one second before 1970 gives 1969-12-31 23:59:59.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<microseconds> clock{time - day};
    std::string text =
        fmt::format("{:04}-{:02}-{:02}{}{:02}:{:02}:{:02}", int(date.year()),
                    unsigned(date.month()), unsigned(date.day()), separator, clock.hours().count(),
                    clock.minutes().count(), clock.seconds().count());
    // The fraction is always six digits: 1.5 seconds after the epoch gives "1970-01-01
    // 00:00:01.500000".
    if (clock.subseconds().count() != 0) text += fmt::format(".{:06}", clock.subseconds().count());
    return text + suffix;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The run of digits at the front of text, taken off it.
std::string_view take_digits(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n])) ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

long long to_number(std::string_view digits) {
    long long value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// The text as error messages quote it: a document may hold any amount of it.
std::string shortened(std::string_view text) {
    constexpr std::size_t longest = 64;
    if (text.size() <= longest) return std::string(text);
    return std::string(text.substr(0, longest)) + "... (" + std::to_string(text.size()) +
           " characters)";
}

}  // namespace

std::string create_timestamp(double seconds_since_epoch) {
    // Truncation goes toward zero, so 12.9 gives 12 and -0.5 gives 0; the date and the number both
    // come from this value.
    const auto whole = static_cast<long long>(std::trunc(seconds_since_epoch));
    const std::time_t moment = static_cast<std::time_t>(whole);
    const auto local = platform::local_time(moment);
    // A moment that platform::local_time cannot convert gets no timestamp.
    if (!local) throw std::out_of_range("Timestamp out of range");
    return fmt::format("{:04}-{:02}-{:02}_{}", local->tm_year + 1900, local->tm_mon + 1,
                       local->tm_mday, whole);
}

UtcTime parse_timestamp(const std::string& text) {
    const auto first = text.find('_');
    if (first == std::string::npos)
        throw std::invalid_argument("Invalid torrent timestamp (no underscore): " +
                                    shortened(text));
    std::string_view field(text);
    field.remove_prefix(first + 1);
    // Only the text up to a second underscore counts, so "2016-05-01_1462060800_x" yields the
    // field "1462060800".
    field = field.substr(0, field.find('_'));

    // [+-] digits [. digits], with at least one digit.
    const bool negative = !field.empty() && field.front() == '-';
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
    const std::string_view whole_digits = take_digits(field);
    std::string_view fraction_digits;
    if (!field.empty() && field.front() == '.') {
        field.remove_prefix(1);
        fraction_digits = take_digits(field);
    }
    // Anything left over, such as a letter or a second dot, rejects the text, as does a lone sign
    // or dot.
    if (!field.empty() || (whole_digits.empty() && fraction_digits.empty()))
        throw std::invalid_argument("Invalid torrent timestamp (no number of seconds): " +
                                    shortened(text));

    // Whole seconds and the first six digits of the fraction, exactly.
    if (whole_digits.size() > 12)
        throw std::out_of_range("Torrent timestamp out of range: " + shortened(text));
    std::string fraction(fraction_digits.substr(0, 6));
    // The fraction is cut or padded to six digits: ".5" becomes 500000 microseconds and ".1234567"
    // becomes 123456.
    fraction.resize(6, '0');
    microseconds value = seconds{to_number(whole_digits)} + microseconds{to_number(fraction)};
    // The sign applies to the whole value, so "-1.5" means 1.5 seconds before the epoch.
    if (negative) value = -value;

    const UtcTime time{value};
    if (time < FIRST_DAY || time >= LAST_DAY + days{1})
        throw std::out_of_range("Torrent timestamp out of range: " + shortened(text));
    return time;
}

std::string format_utc_text(UtcTime time) {
    return format_utc(time, ' ', "");
}

std::string format_utc_iso(UtcTime time) {
    return format_utc(time, 'T', "Z");
}

std::optional<UtcTime> parse_utc_iso(const std::string& text) {
    // YYYY-MM-DDTHH:MM:SS[.ffffff]Z
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd";
    // Only two lengths are possible: 20 with the Z directly after the seconds, or 27 with a dot,
    // six digits and the Z.
    if (text.size() != shape.size() + 1 && text.size() != shape.size() + 8) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // Each 'd' position must hold a digit and every other position the same separator as the
        // shape.
        if (shape[i] == 'd' ? !is_digit(text[i]) : text[i] != shape[i]) return std::nullopt;
    }
    if (text.back() != 'Z') return std::nullopt;
    const std::string_view view(text);
    long long sub = 0;
    if (text.size() == shape.size() + 8) {
        const std::string_view fraction = view.substr(shape.size() + 1, 6);
        if (text[shape.size()] != '.' || !std::all_of(fraction.begin(), fraction.end(), is_digit))
            return std::nullopt;
        sub = to_number(fraction);
    }
    auto number = [&](std::size_t at, std::size_t n) { return to_number(view.substr(at, n)); };
    const year_month_day date{year{static_cast<int>(number(0, 4))},
                              month{static_cast<unsigned>(number(5, 2))},
                              day{static_cast<unsigned>(number(8, 2))}};
    const long long h = number(11, 2), min = number(14, 2), s = number(17, 2);
    // date.ok() rejects days such as February 30, and a seconds value of 60 is refused.
    if (!date.ok() || h > 23 || min > 59 || s > 59) return std::nullopt;
    return UtcTime{sys_days{date} + hours{h} + minutes{min} + seconds{s} + microseconds{sub}};
}

}  // namespace veltmark
