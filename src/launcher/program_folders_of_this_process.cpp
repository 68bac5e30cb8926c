/*
 * Moves the tree top only when the TREE_TOP_ENV variable is set; otherwise leaves it unchanged.
 */
#include "launcher/program_folders_of_this_process.h"

#include <cstdlib>

#include "config/program_folders.h"

namespace veltmark {

void find_program_folders_of_this_process() {
    if (const char* top = std::getenv(TREE_TOP_ENV)) set_tree_top(top);
}

}  // namespace veltmark
