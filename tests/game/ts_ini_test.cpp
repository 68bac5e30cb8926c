/*
 * Checks the INI reader from text to value: parse_ini turns a text into an IniDocument, ini_value
 * picks one option of one section from it, and an IniError carries the text for each rejected file
 * or missing section or option. A table of cases runs through read_api_key and compares either the
 * value it renders or the error's text. A second test walks the parsed document itself to show
 * that sections and options keep file order.
 */
#include "game/ts_ini.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

struct Case {
    std::string label;
    std::string text;
    std::optional<std::string> value;  // of api_key in General
    std::string error;                 // non-empty: the failure's text
};

// Prefixes a found value with "=" so an empty value and no value differ: "api_key=\n" gives "=",
// while "api_key" with no delimiter gives "(no value)".
std::string read_api_key(const std::string& text) {
    const auto value = ini_value(parse_ini(text), "General", "api_key");
    return value ? "=" + *value : "(no value)";
}

TEST(IniReader, ReadsTheValueAsConfigFilesWriteIt) {
    const std::vector<Case> cases = {
        {"plain", "[General]\napi_key=ABCD-1234\n", "ABCD-1234", ""},
        {"spaces around", "[General]\n  api_key  =   ABCD 1234  \n", "ABCD 1234", ""},
        {"colon delimiter", "[General]\napi_key: ABCD\n", "ABCD", ""},
        {"first delimiter splits", "[General]\napi_key = a=b:c\n", "a=b:c", ""},
        {"option name caseless", "[General]\nAPI_Key=K\n", "K", ""},
        {"windows line ends", "[General]\r\napi_key=K\r\n", "K", ""},
        {"byte order mark", "\xEF\xBB\xBF[General]\napi_key=K\n", "K", ""},
        {"no final line feed", "[General]\napi_key=K", "K", ""},
        {"empty value", "[General]\napi_key=\n", "", ""},
        {"comments and other sections",
         "# written by the client\n[Other]\napi_key=wrong\n; comment\n[General]\n"
         "#api_key=commented\nother\napi_key=K\n",
         "K", ""},
        {"continuation line", "[General]\napi_key=first\n   second\nnext=1\n", "first\nsecond", ""},
        {"a blank line ends the value", "[General]\napi_key=K\n\n   lone\n", "K", ""},
        {"option without value", "[General]\napi_key\n", std::nullopt, ""},
        {"section names exact", "[general]\napi_key=K\n", std::nullopt, "No section: 'General'"},
        {"section name with spaces", "[ General ]\napi_key=K\n", std::nullopt,
         "No section: 'General'"},
        {"no option", "[General]\nother=1\n", std::nullopt,
         "No option 'api_key' in section: 'General'"},
        {"empty file", "", std::nullopt, "No section: 'General'"},
        {"option before any section", "api_key=SECRET\n[General]\n", std::nullopt,
         "Line 1: the file contains no section header"},
        {"option without a name", "[General]\n= SECRET\n", std::nullopt,
         "Line 2: option without a name"},
        {"repeated section", "[General]\n[Other]\n[General]\n", std::nullopt,
         "Line 3: repeated section"},
        {"repeated option", "[General]\napi_key=SECRET\nAPI_KEY=SECRET2\n", std::nullopt,
         "Line 3: repeated option"},
    };
    for (const auto& c : cases) {
        if (c.error.empty()) {
            // A case with an empty error must not throw, and its expected side is rendered the
            // same way read_api_key renders its result.
            EXPECT_EQ(read_api_key(c.text), c.value ? "=" + *c.value : "(no value)") << c.label;
        } else {
            // A failing case must throw IniError from either the parse or the lookup; if the call
            // returns at all, the failure is reported under the case's label.
            try {
                read_api_key(c.text);
                ADD_FAILURE() << c.label << ": no failure";
            } catch (const IniError& e) {
                EXPECT_EQ(e.what(), c.error) << c.label;
            }
        }
    }
}

TEST(IniReader, KeepsSectionsAndOptionsInFileOrder) {
    // The text gives three sections: A holds x, trimmed to "1", and y, which has no delimiter and
    // so no value; B holds nothing; and C's z:2 splits at the colon.
    const IniDocument document = parse_ini("[A]\nx = 1\ny\n[B]\n[C]\nz:2\n");
    ASSERT_EQ(document.size(), 3u);
    EXPECT_EQ(document[0].name, "A");
    ASSERT_EQ(document[0].options.size(), 2u);
    EXPECT_EQ(document[0].options[0].name, "x");
    EXPECT_EQ(document[0].options[0].value, "1");
    EXPECT_EQ(document[0].options[1].name, "y");
    EXPECT_EQ(document[0].options[1].value, std::nullopt);
    EXPECT_EQ(document[1].name, "B");
    EXPECT_TRUE(document[1].options.empty());
    EXPECT_EQ(document[2].options.at(0).value, "2");
}

}  // namespace
}  // namespace veltmark
