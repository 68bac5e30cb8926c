/*
 * Builds the text shown to the player for an AdminRequiredError from a reason and a path.
 */
#include "sync/admin_required_error.h"

#include <fmt/format.h>

#include "utils/markup_escape.h"

namespace veltmark {

// Only the path goes through escape_markup, as it is placed inside label markup; the reason goes
// in as given, and the help address fills the ref tag of the last line.
std::string get_admin_error(std::string_view reason, std::string_view path) {
    return fmt::format(
        "\n"
        "Error: {}:\n"
        "{}\n"
        "\n"
        "Please fix the file permissions before continuing.\n"
        "\n"
        "This may also happen if the file is open by another program.\n"
        "Make sure that Steam is NOT updating files right now. Otherwise, wait\n"
        "until Steam finishes updating files and retry.\n"
        "\n"
        "If not, running the launcher as Administrator may help (not recommended).\n"
        "\n"
        "If you reinstalled your system lately, "
        "[ref={}][color=3572b0]you may need to fix files ownership.[/color][/ref]\n",
        reason, escape_markup(path), FILE_OWNERSHIP_HELP_URL);
}

}  // namespace veltmark
