/*
 * Tests split_arguments against a table of inputs and the words expected. Whitespace separates
 * words, single quotes keep everything literal, and double quotes and bare backslashes escape. A
 * backslash-newline joins two parts, and shell symbols stay plain text. An unclosed quote throws
 * ArgumentSplitError.
 */
#include "game/argument_splitter.h"

#include <gtest/gtest.h>

namespace veltmark {
namespace {

using Args = std::vector<std::string>;

TEST(SplitArguments, SplitsLikeAShell) {
    struct Case {
        std::string text;
        Args expected;
    };
    // Inside double quotes only quote, backslash, dollar and newline lose their backslash, so
    // Windows paths keep theirs; outside quotes any escaped character is kept. A lone backslash at
    // the very end stays as it is.
    const std::vector<Case> cases = {
        {"", {}},
        {" \t\n ", {}},
        {"-world=empty  -noLogs", {"-world=empty", "-noLogs"}},
        {"-a -b \"-profiles=C:/My Profiles\"", {"-a", "-b", "-profiles=C:/My Profiles"}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"x'y'\"z\"w", {"xyzw"}},
        {"'' \"\"", {"", ""}},
        {"'keep \\ \"these\" $HOME'", {"keep \\ \"these\" $HOME"}},
        {"\"C:\\Program Files\\Arma 3\"", {"C:\\Program Files\\Arma 3"}},
        {"\"say \\\"hi\\\" \\\\ \\$x\"", {"say \"hi\" \\ $x"}},
        {"a\\ b \\'c\\\" \\x", {"a b", "'c\"", "x"}},
        {"one\\\ntwo", {"onetwo"}},
        {"\"one\\\ntwo\"", {"onetwo"}},
        {"trailing\\", {"trailing\\"}},
        {"#not-a-comment a;b|c $HOME *", {"#not-a-comment", "a;b|c", "$HOME", "*"}},
        {"-name=\"Jörg Müller\"", {"-name=Jörg Müller"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_arguments(c.text), c.expected) << c.text;
}

TEST(SplitArguments, AnUnclosedQuoteIsAnError) {
    // The last text ends on an escaped quote, so its string is still open.
    for (const std::string text : {"\"open", "'open", "a \"b\" 'c", "\"escaped end\\\""})
        EXPECT_THROW(split_arguments(text), ArgumentSplitError) << text;
}

}  // namespace
}  // namespace veltmark
