#pragma once
#include <boost/stacktrace.hpp>

namespace veltmark::detail {

// The stack recorded at the most recent C++ throw on this thread.
const boost::stacktrace::stacktrace& thrown_stack();

}  // namespace veltmark::detail
