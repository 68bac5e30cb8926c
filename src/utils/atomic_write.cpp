/*
 * Hands the whole write to the platform's file replacement routine.
 */
#include "utils/atomic_write.h"

#include "platform/replace_file.h"

namespace veltmark {

void write_file_atomically(const std::string& path, std::string_view bytes) {
    platform::replace_file_contents(path, bytes);
}

}  // namespace veltmark
