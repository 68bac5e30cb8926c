#pragma once
#include <string>

namespace veltmark {

// The version of the libtorrent library the program runs with, e.g. "2.0.8.0".
std::string libtorrent_version();

}  // namespace veltmark
