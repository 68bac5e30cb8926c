/*
 * Registers count_throw through observe_throws and checks that it runs once per throw, on the
 * throwing thread. The atomic total rises for throws on any thread, while the thread_local count
 * shows which thread ran the observer. Passing nullptr at the end unregisters it.
 */
#include "platform/throw_observer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace veltmark::platform {
namespace {

std::atomic<int> throws{0};
// Each thread starts its own copy at 0.
thread_local int throws_here = 0;

void count_throw() {
    ++throws;
    ++throws_here;
}

TEST(ThrowObserver, SeesEachThrowOnTheThrowingThread) {
    observe_throws(count_throw);
    const int before = throws;
    try {
        throw std::runtime_error("seen");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(throws, before + 1);
    EXPECT_EQ(throws_here, 1);

    std::thread([] {
        try {
            throw 42;
        } catch (int) {
        }
        // The new thread's own count is 1, while the main thread's count stays unchanged.
        EXPECT_EQ(throws_here, 1);
    }).join();
    EXPECT_EQ(throws, before + 2);
    EXPECT_EQ(throws_here, 1);
    observe_throws(nullptr);
}

}  // namespace
}  // namespace veltmark::platform
