#pragma once
// Where this build's own files are, as the process was told at its start.

namespace veltmark {

// VELTMARK_TREE_TOP moves a development tree's top (tests, the demo). Called
// first thing by each program's main.
void find_program_folders_of_this_process();

}  // namespace veltmark
