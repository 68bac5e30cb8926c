/*
 * Checks the timestamp helpers used in torrent names. parse_timestamp reads the epoch seconds
 * after the first underscore of a "date_seconds" text. create_timestamp builds such a text from
 * the local date and the whole seconds. The ISO functions convert UTC times to and from
 * "YYYY-MM-DDThh:mm:ss[.ffffff]Z". Parsed times are compared through format_utc_text, so each
 * expectation is a readable UTC string, and errors are told apart by exception type.
 */
#include "sync/torrent_timestamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace veltmark {
namespace {

using namespace std::chrono;

TEST(TorrentTimestamp, ParsesTheSecondsAfterTheFirstUnderscore) {
    // Only the field between the first underscore and the next underscore, or the end, counts. A
    // fraction such as .25 shows as six digits, and a sign or a missing integer part is accepted,
    // so -1.5 lands 1.5 s before the epoch.
    const struct {
        const char* text;
        const char* utc;
    } cases[] = {
        {"2016-05-01_1462060800", "2016-05-01 00:00:00"},
        {"1999-12-31_1462060800", "2016-05-01 00:00:00"},  // the date part is never read
        {"2016-05-01_1462060800_extra", "2016-05-01 00:00:00"},
        {"2016-05-01_1462060800.25", "2016-05-01 00:00:00.250000"},
        {"x_0", "1970-01-01 00:00:00"},
        {"x_-1.5", "1969-12-31 23:59:58.500000"},
        {"x_.5", "1970-01-01 00:00:00.500000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_utc_text(parse_timestamp(c.text)), c.utc) << c.text;
}

TEST(TorrentTimestamp, RefusesTextsWithoutSeconds) {
    // Refused texts include one with no underscore, an empty or non-numeric field, two decimal
    // points, an empty field made by a double underscore, and exponent notation.
    for (const char* text : {"1462060800", "2016-05-01_", "2016-05-01_abc", "2016_1.2.3",
                             "2016__1462060800", "2016_1e9"})
        EXPECT_THROW(parse_timestamp(text), std::invalid_argument) << text;
    // A well-formed count that is far too large is a range error, not a format error.
    EXPECT_THROW(parse_timestamp("2016_999999999999"), std::out_of_range);
}

// A document may hold a timestamp of any length: a long one is parsed or
// refused like any other, and an error quotes only its beginning.
TEST(TorrentTimestamp, VeryLongTextsAreParsedOrRefusedWithAShortMessage) {
    enum Outcome { parsed, invalid, out_of_range };
    // Each text: the prefix, 60,000 times the character, the suffix.
    const struct {
        const char* prefix;
        char repeated;
        const char* suffix;
        Outcome outcome;
        const char* utc;
    } cases[] = {
        {"2016-05-01_", '7', "", out_of_range, ""},
        {"2016-05-01_-", '7', "", out_of_range, ""},
        {"2016-05-01_", '7', "x", invalid, ""},
        {"2016-05-01_.", '.', "", invalid, ""},
        {"2016-05-01_1.", '7', "", parsed, "1970-01-01 00:00:01.777777"},
        {"", '-', "_2", parsed, "1970-01-01 00:00:02"},
    };
    for (const auto& c : cases) {
        const std::string text = c.prefix + std::string(60000, c.repeated) + c.suffix;
        SCOPED_TRACE(text.substr(0, 20));
        std::string error;
        try {
            EXPECT_EQ(format_utc_text(parse_timestamp(text)), c.utc);
            EXPECT_EQ(c.outcome, parsed);
            continue;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.outcome, invalid);
            error = e.what();
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(c.outcome, out_of_range);
            error = e.what();
        }
        // For the first case the text is the 11-character prefix plus 60,000 sevens, so the
        // message must end with "... (60011 characters)".
        EXPECT_LT(error.size(), 200u) << error.substr(0, 200);
        EXPECT_TRUE(error.ends_with("... (" + std::to_string(text.size()) + " characters)"))
            << error.substr(0, 200);
    }
    const std::string digits(60000, '7');
    // parse_utc_iso answers nullopt instead of throwing, and unlike parse_timestamp it refuses a
    // 60,000-digit fraction rather than cutting it.
    EXPECT_EQ(parse_utc_iso(digits), std::nullopt);
    EXPECT_EQ(parse_utc_iso("2016-05-01T00:00:00." + digits + "Z"), std::nullopt);
}

TEST(TorrentTimestamp, CreatesTheLocalDateAndTheWholeSeconds) {
    const char* previous = std::getenv("TZ");
    // The value is copied before setenv, since setenv may invalidate the pointer getenv returned.
    // It is restored at the end so later tests see the original zone.
    const std::string saved = previous ? previous : "";
    // 2016-04-30 23:00:00 UTC is already 1 May ten hours east of Greenwich.
    const std::pair<const char*, const char*> cases[] = {
        {"UTC0", "2016-04-30_1462057200"},
        {"EAST-10", "2016-05-01_1462057200"},
    };
    for (const auto& [zone, expected] : cases) {
        // In POSIX notation EAST-10 is ten hours ahead of UTC, and tzset makes the local-time
        // functions pick up the new TZ. The .9 is dropped, so the seconds field is the truncated
        // input.
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(create_timestamp(1462057200.9), expected) << zone;
    }
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(TorrentTimestamp, IsoTextRoundTrips) {
    for (const char* text :
         {"2016-05-01T00:00:00Z", "1969-12-31T23:59:58.500000Z", "9999-12-31T23:59:59.999999Z"}) {
        auto time = parse_utc_iso(text);
        ASSERT_TRUE(time) << text;
        // A whole second formats with no fraction and any other time with six digits, so each text
        // comes back unchanged.
        EXPECT_EQ(format_utc_iso(*time), text);
    }
    EXPECT_EQ(parse_utc_iso("2016-05-01T00:00:00Z"), UtcTime{sys_days{2016y / May / 1}});
    // Rejected: the torrent-name form, a space instead of T, a day the month lacks, hour 24, a
    // missing Z, and empty text.
    for (const char* text : {"2016-05-01_1462060800", "2016-05-01 00:00:00", "2016-02-30T00:00:00Z",
                             "2016-05-01T24:00:00Z", "2016-05-01T00:00:00", ""})
        EXPECT_EQ(parse_utc_iso(text), std::nullopt) << text;
}

}  // namespace
}  // namespace veltmark
