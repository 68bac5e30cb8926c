#pragma once
// A file's access and modification times.
#include <cstdint>
#include <string>

namespace veltmark::platform {

struct FileTimes {
    std::int64_t access_seconds = 0, access_nanoseconds = 0;
    std::int64_t modify_seconds = 0, modify_nanoseconds = 0;
};

// Both throw std::system_error.
FileTimes file_times(const std::string& path);
void set_file_times(const std::string& path, const FileTimes& times);

}  // namespace veltmark::platform
