/*
 * Orders version texts by splitting each into typed components and comparing them pairwise from
 * the left. split drops dots and strips leading zeros from digit runs. compare ranks a number
 * before text, then longer digit runs as larger, and otherwise uses plain text order. When one
 * version runs out first, the shorter one is the lower.
 */
#include "utils/loose_version.h"

#include <string>
#include <vector>

namespace veltmark {

namespace {

struct Component {
    bool is_number;
    std::string text;  // digits without leading zeros for a number
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

std::vector<Component> split(std::string_view v) {
    std::vector<Component> parts;
    size_t i = 0;
    while (i < v.size()) {
        size_t start = i;
        if (v[i] == '.') {
            ++i;
            continue;
        }
        if (is_digit(v[i])) {
            while (i < v.size() && is_digit(v[i])) ++i;
            std::string digits(v.substr(start, i - start));
            // For an all-zero run find_first_not_of gives npos, and the min keeps one zero: "007"
            // becomes "7" and "000" becomes "0".
            digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
            parts.push_back({true, digits});
        } else if (is_lower(v[i])) {
            while (i < v.size() && is_lower(v[i])) ++i;
            parts.push_back({false, std::string(v.substr(start, i - start))});
        } else {
            while (i < v.size() && v[i] != '.' && !is_digit(v[i]) && !is_lower(v[i])) ++i;
            parts.push_back({false, std::string(v.substr(start, i - start))});
        }
    }
    return parts;
}

int compare(const Component& a, const Component& b) {
    // A number ranks below text, so "1.0" comes before "1.a".
    if (a.is_number != b.is_number) return a.is_number ? -1 : 1;
    // With leading zeros gone, a longer run is a larger number ("10" above "9"), and runs of equal
    // length compare correctly as text.
    if (a.is_number && a.text.size() != b.text.size())
        return a.text.size() < b.text.size() ? -1 : 1;
    return a.text.compare(b.text);
}

}  // namespace

int loose_version_compare(std::string_view a, std::string_view b) {
    const auto pa = split(a), pb = split(b);
    for (size_t i = 0; i < pa.size() && i < pb.size(); ++i)
        if (int c = compare(pa[i], pb[i])) return c;
    if (pa.size() == pb.size()) return 0;
    return pa.size() < pb.size() ? -1 : 1;
}

}  // namespace veltmark
