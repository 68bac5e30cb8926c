/*
 * Splits text into arguments in one pass. It builds the current word and pushes it at each blank
 * outside quotes and at the end of the text. in_word tells a started but empty word, as from '' or
 * "", apart from no word at all, so a pair of quotes on its own still yields one empty argument.
 */
#include "game/argument_splitter.h"

namespace veltmark {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The characters a backslash escapes inside double quotes.
bool escapable_in_double_quotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

}  // namespace

std::vector<std::string> split_arguments(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    // A word has begun even when it is still empty, as with ''.
    bool in_word = false;
    const auto add = [&](std::string_view part) {
        word += part;
        in_word = true;
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (is_blank(c)) {
            if (in_word) out.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else if (c == '\\') {
            if (i + 1 == n) {
                add("\\");  // nothing left to escape: the backslash stands for itself
            } else if (text[++i] != '\n') {
                add(text.substr(i, 1));
            }
        } else if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) throw ArgumentSplitError("No closing quotation: '");
            add(text.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            add("");
            size_t j = i + 1;
            for (; j < n && text[j] != '"'; ++j) {
                // Inside double quotes, a backslash before any other character stays, and that
                // character is read on the next turn, so the quoted text a\b gives a\b.
                if (text[j] == '\\' && j + 1 < n && escapable_in_double_quotes(text[j + 1])) {
                    if (text[++j] != '\n') word += text[j];
                } else {
                    word += text[j];
                }
            }
            // The text ended without a closing quote, which includes text that ends right after a
            // backslash inside the quotes.
            if (j >= n) throw ArgumentSplitError("No closing quotation: \"");
            i = j;
        } else {
            add(text.substr(i, 1));
        }
    }
    if (in_word) out.push_back(std::move(word));
    return out;
}

}  // namespace veltmark
