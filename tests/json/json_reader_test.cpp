/*
 * Checks the JSON reader against size and depth limits. Under a small pair of limits,
 * try_read_json must return a value exactly for the cases marked readable, and every refused case
 * must also make read_json throw JsonReadError. DOCUMENT_LIMITS and MESSAGE_LIMITS must refuse a
 * document 100000 levels deep. read_ordered_json must keep key order, and an error message must
 * never quote the document's text.
 */
#include "json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace veltmark {
namespace {

// Builds nested empty arrays, levels deep: nested(3) is "[[[]]]".
std::string nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonReader, RefusesDocumentsPastTheirLimitsAndReadsTheRest) {
    // Under these limits the cases show eight levels reading and nine failing, and a
    // 2002-character array failing.
    const JsonLimits small{1000, 8};
    struct Case {
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {R"({"a": [1, {"b": null}]})", true},
        {nested(8), true},
        {nested(9), false},
        {nested(100000), false},
        {R"({"x":)" + nested(100000) + "}", false},
        {"[" + std::string(2000, ' ') + "]", false},  // larger than the limit
        {"{\"a\": ", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::string shown = c.text.substr(0, 40);
        EXPECT_EQ(try_read_json(c.text, small).has_value(), c.readable) << shown;
        if (!c.readable) EXPECT_THROW(read_json(c.text, small), JsonReadError) << shown;
    }
    // The usual limits take a document a hundred thousand levels deep as an error too.
    EXPECT_THROW(read_json(nested(100000), DOCUMENT_LIMITS), JsonReadError);
    EXPECT_THROW(read_ordered_json(nested(100000), MESSAGE_LIMITS), JsonReadError);
}

TEST(JsonReader, KeepsKeyOrderWhenAskedAndNeverQuotesTheTextInItsError) {
    EXPECT_EQ(read_ordered_json(R"({"z": 1, "a": 2})", DOCUMENT_LIMITS).dump(), R"({"z":1,"a":2})");
    try {
        read_json(R"({"auth_password": "hunter2" oops})", DOCUMENT_LIMITS);
        ADD_FAILURE() << "no error";
    } catch (const JsonReadError& e) {
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace veltmark
