#pragma once
// Finding a file by a name whose letter case may differ on disk: Windows
// programs name their files in any case, and a case-sensitive disk keeps the
// spelling the files were installed with.
#include <optional>
#include <string>

namespace veltmark {

// The path of folder's entry called name: the exact spelling when it exists,
// else an entry whose name equals it caselessly (casefold), the first in
// sorted order when several do. Nothing when there is none or the folder
// cannot be read.
std::optional<std::string> find_entry_caseless(const std::string& folder, const std::string& name);

// That path, or folder joined with name as given when there is none.
std::string entry_path_caseless(const std::string& folder, const std::string& name);

}  // namespace veltmark
