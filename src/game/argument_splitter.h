#pragma once
// Splits a line of text into arguments the way a POSIX shell splits a simple
// command, without running anything: white space separates; single quotes
// keep everything up to the next single quote; double quotes group, and
// inside them a backslash escapes only $ ` " \ and the line end; outside
// quotes a backslash escapes any character. A backslash before a line end
// joins the lines. No comments, expansions or operators: those characters
// are plain text.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltmark {

// A quote that is never closed. what() says which one.
class ArgumentSplitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::vector<std::string> split_arguments(std::string_view text);

}  // namespace veltmark
