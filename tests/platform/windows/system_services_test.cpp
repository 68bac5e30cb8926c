// The small services: architecture, libraries, crash behaviour, broken pipes,
// socket shut-down, file locks.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <thread>

#include "platform/broken_pipe.h"
#include "platform/core_dumps.h"
#include "platform/file_lock.h"
#include "platform/local_time.h"
#include "platform/machine.h"
#include "platform/shared_library.h"
#include "platform/socket_shutdown.h"
#include "platform/windows/wide_text.h"
#include "windows_test_support.h"

namespace veltmark::platform {
namespace {

// The expected name makes this test pass only on 64-bit x86 systems.
TEST(Machine, The64BitSystemNamesItself) {
    EXPECT_EQ(native_architecture(), "AMD64");
    EXPECT_TRUE(runs_windows_programs_natively());
}

TEST(LocalTime, CalendarFieldsOfAMoment) {
    // Mid-June 1970: the same month and year in every time zone.
    const auto june = local_time(15'552'000);
    ASSERT_TRUE(june);
    EXPECT_EQ(june->tm_year, 70);
    EXPECT_EQ(june->tm_mon, 5);
    // A moment 10^18 seconds before the epoch must give no calendar fields.
    EXPECT_FALSE(local_time(-1'000'000'000'000'000'000));
}

TEST(SharedLibrary, LoadsALibraryAndFindsItsFunctions) {
    std::string error;
    void* kernel = open_shared_library("kernel32.dll", error);
    ASSERT_NE(kernel, nullptr) << error;
    // The symbol is cast to the function's real type, including the WINAPI calling convention,
    // before the call.
    auto* pid =
        reinterpret_cast<DWORD(WINAPI*)()>(shared_library_symbol(kernel, "GetCurrentProcessId"));
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid(), ::GetCurrentProcessId());
    EXPECT_EQ(shared_library_symbol(kernel, "VeltmarkNoSuchFunction"), nullptr);

    // The second argument does not appear in the expected Windows file name.
    EXPECT_EQ(shared_library_file_name("curl", 4), "libcurl.dll");
    EXPECT_EQ(open_shared_library("veltmark-no-such-library.dll", error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(CoreDumps, CrashesShowNoErrorBox) {
    disable_core_dumps();
    // GetErrorMode reads the process's error mode, which must now hold both flags.
    EXPECT_TRUE(::GetErrorMode() & SEM_NOGPFAULTERRORBOX);
    EXPECT_TRUE(::GetErrorMode() & SEM_FAILCRITICALERRORS);
}

TEST(BrokenPipe, AWriteToAGoneReaderFailsAndTheProcessGoesOn) {
    ignore_broken_pipe_signal();
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
    ::CloseHandle(read_end);
    win::Handle writer(write_end);
    DWORD written = 0;
    // A write to a pipe whose read end is closed fails with ERROR_NO_DATA. The test continues,
    // showing the process survives the failure.
    EXPECT_FALSE(::WriteFile(writer.get(), "x", 1, &written, nullptr));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
}

TEST(SocketShutdown, ABlockedReceiveReturns) {
    WSADATA data;
    // Winsock must be started, here at version 2.2, before any socket call.
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The port stays 0, so bind picks a free one. getsockname then writes the real port back into
    // address for connect.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    SOCKET server = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);

    // A recv ended by the shutdown returns 0 or SOCKET_ERROR, both at or below 0. The starting
    // value of 1 would fail the check if it were never overwritten.
    int received = 1;
    std::thread reader([&] {
        char byte;
        received = ::recv(client, &byte, 1, 0);
    });
    ::Sleep(100);
    shutdown_socket(static_cast<std::intptr_t>(client));
    reader.join();
    EXPECT_LE(received, 0);
    for (SOCKET s : {client, server, listener}) ::closesocket(s);
}

TEST(FileLock, ASecondHolderIsToldWhoHoldsIt) {
    test::TempFolder dir;
    const std::string path = dir / "launcher.lock";
    {
        // In the same process, the second try must report Held with this process's pid. Leaving
        // the block releases the lock, so the later try succeeds.
        auto first = FileLock::try_lock(path);
        ASSERT_TRUE(std::holds_alternative<FileLock>(first));
        auto second = FileLock::try_lock(path);
        ASSERT_TRUE(std::holds_alternative<FileLock::Held>(second));
        EXPECT_EQ(std::get<FileLock::Held>(second).holder_pid,
                  static_cast<int>(::GetCurrentProcessId()));
    }
    auto again = FileLock::try_lock(path);
    EXPECT_TRUE(std::holds_alternative<FileLock>(again));
    // A lock file whose folder does not exist throws instead of reporting Held.
    EXPECT_THROW(FileLock::try_lock(dir / "missing\\launcher.lock"), std::system_error);
}

}  // namespace
}  // namespace veltmark::platform
