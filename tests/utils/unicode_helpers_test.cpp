/*
 * Checks the text helpers on fixed inputs: casefold must match strings that differ only in case in
 * Latin, Cyrillic and Greek, decode_utf8 must throw, replace or drop a bad byte by mode, and
 * quote_escaped must single-quote text with escapes.
 */
#include "utils/unicode_helpers.h"

#include <gtest/gtest.h>

namespace veltmark {

TEST(Casefold, ComparesCaselesslyAcrossAlphabets) {
    struct Case {
        const char* a;
        const char* b;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"ARMA3.EXE", "arma3.exe"},
             {"Straße", "STRASSE"},
             {"МОДЫ_Веltmark", "моды_вЕLTMARK"},
             {"ΣΊΣΥΦΟΣ", "σίσυφος"},
             {"C:\\Program Files\\Arma 3", "c:\\program files\\ARMA 3"},
         }) {
        EXPECT_EQ(casefold(c.a), casefold(c.b)) << c.a << " vs " << c.b;
    }
    EXPECT_NE(casefold("arma3.exe"), casefold("arma3_x64.exe"));
    EXPECT_EQ(casefold("ARMA3.EXE"), "arma3.exe");
}

TEST(DecodeUtf8, StrictFailsWithTheReportFormReplaceKeepsGoing) {
    // Built by concatenation because "\xffc" in one literal would be read as a single hex escape
    // that swallows the c; the replace expectation below is split for the same reason.
    const std::string bad = std::string("ab\xff") + "c";
    try {
        decode_utf8(bad);
        FAIL() << "no error";
    } catch (const UnicodeError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'utf-8' codec can't decode byte 0xff in position 2: invalid start byte. "
                  "Original exception: UnicodeDecodeError Text: 'ab\\xffc'");
    }
    EXPECT_EQ(decode_utf8(bad, ErrorMode::replace),
              "ab\xEF\xBF\xBD"
              "c");
    EXPECT_EQ(decode_utf8(bad, ErrorMode::ignore), "abc");
    EXPECT_EQ(decode_utf8("żółw"), "żółw");
}

TEST(QuoteEscaped, EscapesControlsQuotesAndUndecodableBytes) {
    EXPECT_EQ(quote_escaped("it's\n\tok\\"), "'it\\'s\\n\\tok\\\\'");
    EXPECT_EQ(quote_escaped("żółw\x01"), "'żółw\\x01'");
    // A lone 0xc3 opens a two-byte sequence that never finishes, so it is escaped as hex rather
    // than kept.
    EXPECT_EQ(quote_escaped(std::string("\xc3", 1)), "'\\xc3'");
}

}  // namespace veltmark
