#include "game/ts3server_link.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

TEST(Ts3serverLink, EncodesEverythingButTheAddressCharactersOnce) {
    struct Case {
        std::string address;
        std::string sanitized;
    };
    // Letters, digits, '.', '-', '_' and ':' pass through, and valid %XX escapes stay with their
    // hex in upper case. A '%' that starts no valid escape becomes %25, raw UTF-8 bytes are
    // encoded, and an escape for a byte invalid as UTF-8 is replaced, not kept.
    const std::vector<Case> cases = {
        {"", ""},
        {"192.0.2.10:9987", "192.0.2.10:9987"},
        {"ts.example-community.org", "ts.example-community.org"},
        {"under_score.example:1", "under_score.example:1"},
        {"ts example.org", "ts%20example.org"},
        {"ts%20example.org", "ts%20example.org"},
        {"ts%2520example.org", "ts%2520example.org"},
        {"ts%2aexample", "ts%2Aexample"},
        {"host/path?password=x&nickname=y#f", "host%2Fpath%3Fpassword%3Dx%26nickname%3Dy%23f"},
        {"host%3Fpassword%3Dx", "host%3Fpassword%3Dx"},
        {"a\"b'c;d|e`f$g~h", "a%22b%27c%3Bd%7Ce%60f%24g%7Eh"},
        {"100%", "100%25"},
        {"%zz%4", "%25zz%254"},
        {"k\xC3\xB6ln.example", "k%C3%B6ln.example"},
        {"k%C3%B6ln.example", "k%C3%B6ln.example"},
        {"bad%FFbyte", "bad%EF%BF%BDbyte"},
        {"line\nbreak", "line%0Abreak"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitize_ts_address(c.address), c.sanitized) << c.address;
        EXPECT_EQ(ts3server_link(c.address), "ts3server://" + c.sanitized) << c.address;
    }
}

}  // namespace
}  // namespace veltmark
