#pragma once
// Blocking socket steps with a time limit on top of Boost.Asio: start one
// asynchronous operation, then run the context until it has called back or
// the deadline has passed.
#include <boost/asio/io_context.hpp>
#include <chrono>

namespace veltmark {

using IoClock = std::chrono::steady_clock;

// done() tells whether the operation has called back. On the deadline cancel()
// is called and the aborted handler is run before returning. False on time-out.
template <class Done, class Cancel>
bool run_until(boost::asio::io_context& io, IoClock::time_point deadline, const Done& done,
               const Cancel& cancel) {
    io.restart();
    io.run_until(deadline);
    if (done()) return true;
    cancel();
    io.restart();
    io.run();
    return false;
}

}  // namespace veltmark
