#pragma once
// A small reader of INI files: "[section]" headers, "name = value" or
// "name: value" options, options without a value, whole-line comments
// beginning with "#" or ";", and indented lines that continue a value.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltmark {

// A file that cannot be read as INI, or a section or option that is not there.
// A syntax failure names only its line, since a malformed line may hold a
// secret; a missing section or option is named as it was asked for.
class IniError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct IniOption {
    std::string name;                  // as written
    std::optional<std::string> value;  // nothing for an option without a value
};

struct IniSection {
    std::string name;
    std::vector<IniOption> options;
};

using IniDocument = std::vector<IniSection>;

// The sections in file order. Values lose their surrounding white space; the
// lines of a continued value are joined by line feeds. Throws IniError for an
// option before the first section, an option without a name, and a section
// or option (compared as ini_value compares them) given twice.
IniDocument parse_ini(std::string_view text);

// The value of the option in the section: section names compare exactly,
// option names caselessly. Nothing for an option without a value; throws
// IniError when the section or the option is missing.
std::optional<std::string> ini_value(const IniDocument& document, std::string_view section,
                                     std::string_view option);

}  // namespace veltmark
