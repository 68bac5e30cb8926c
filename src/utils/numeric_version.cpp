/*
 * Compares dot-separated versions part by part. A missing part counts as "0", so "1.0" equals "1".
 * Two parts compare as numbers when both are digit-only and under 19 digits, otherwise as text.
 */
#include "utils/numeric_version.h"

#include <sstream>
#include <vector>

namespace veltmark {

namespace {

std::vector<std::string> split(const std::string& v) {
    std::vector<std::string> parts;
    std::stringstream s(v);
    // getline yields no empty last part, so "1." splits to ["1"] and "" to nothing.
    for (std::string p; std::getline(s, p, '.');) parts.push_back(p);
    return parts;
}

bool is_number(const std::string& s) {
    // Under 19 digits always fits an unsigned long long, so stoull cannot overflow here.
    return !s.empty() && s.size() < 19 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

int compare_numeric_versions(const std::string& a, const std::string& b) {
    auto pa = split(a), pb = split(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        std::string x = i < pa.size() ? pa[i] : "0";
        std::string y = i < pb.size() ? pb[i] : "0";
        if (is_number(x) && is_number(y)) {
            unsigned long long nx = std::stoull(x), ny = std::stoull(y);
            if (nx != ny) return nx < ny ? -1 : 1;
        } else if (int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace veltmark
