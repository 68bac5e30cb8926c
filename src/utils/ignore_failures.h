#pragma once
// Runs a block and swallows chosen failures:
//
//     ignore_exceptions<std::filesystem::filesystem_error>([&] { fs::remove(old_file); });
//     ignore_nosuchfile_exception([&] { fs::remove(old_file); });
//
// Each answers true when the block ran to its end, false when a failure was swallowed.
#include <system_error>

namespace veltmark {

namespace detail {

template <typename Block, typename Kind, typename... Kinds>
bool run_ignoring(Block& block) {
    try {
        if constexpr (sizeof...(Kinds) == 0) {
            block();
            return true;
        } else {
            return run_ignoring<Block, Kinds...>(block);
        }
    } catch (const Kind&) {
        return false;
    }
}

}  // namespace detail

// Swallows failures of the given kinds (and of kinds derived from them).
template <typename... Kinds, typename Block>
bool ignore_exceptions(Block&& block) {
    static_assert(sizeof...(Kinds) > 0, "name the failure kinds to ignore");
    return detail::run_ignoring<Block, Kinds...>(block);
}

// Swallows an operating-system failure whose error is "no such file or
// directory"; every other failure goes through.
template <typename Block>
bool ignore_nosuchfile_exception(Block&& block) {
    try {
        block();
        return true;
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::no_such_file_or_directory) throw;
        return false;
    }
}

// Input/output failures are operating-system failures here (file streams and
// the file-system library both raise std::system_error), so this is the same rule.
template <typename Block>
bool ignore_nosuchfile_ioerror(Block&& block) {
    return ignore_nosuchfile_exception(block);
}

}  // namespace veltmark
