#pragma once
// Runs a check as an unprivileged user, so permission refusals are real even when
// the suite runs as root.
#include <functional>
#include <optional>

namespace veltmark::test {

// Runs the check in a forked child as user and group 65534 (nobody) when this
// process is root, directly otherwise. Nothing when the child could not run.
std::optional<bool> run_unprivileged(const std::function<bool()>& check);

}  // namespace veltmark::test
