/*
 * Turns console control events and WM_CLOSE messages into bytes on a nonblocking loopback socket
 * pair. A caller can then wait for a quit request on a socket with select.
 * install_quit_signal_pipe must run first; until it does, the other calls return -1 or false. The
 * handlers write through write_end, while readers use read_end either through quit_signal_fd or
 * through wait_for_quit_signal and drain_quit_signals.
 */
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/quit_signals.h"
#include "platform/windows/wide_text.h"

namespace veltmark::platform {

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"VeltmarkQuitSignal";

// Serializes installation so two threads cannot each build a pair.
std::mutex install_lock;
// Atomic because the console handler and the window thread run on threads of their own and read
// these ends without the lock.
std::atomic<SOCKET> read_end{INVALID_SOCKET};
std::atomic<SOCKET> write_end{INVALID_SOCKET};

// The write end is nonblocking, so this send never stalls the handler thread and its result can be
// ignored.
void signal_quit() {
    const char byte = 'q';
    // A full socket already holds a request; nothing more to tell.
    ::send(write_end, &byte, 1, 0);
}

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            signal_quit();
            // TRUE marks the event handled, so the default handler does not act on it; other
            // events pass on with FALSE.
            return TRUE;
        default:
            return FALSE;
    }
}

LRESULT CALLBACK on_window_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) {
        signal_quit();
        return 0;  // the window stays, for the next request
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// A hidden top-level window, so that a request to close the program's
// windows (taskkill without /F) reaches a process without a window of its own.
void run_window() {
    // A failed class registration is not checked; CreateWindowExW then fails and the thread simply
    // ends.
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = on_window_message;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = WINDOW_CLASS;
    ::RegisterClassW(&window_class);
    HWND window = ::CreateWindowExW(0, WINDOW_CLASS, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                    nullptr, window_class.hInstance, nullptr);
    if (!window) return;
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, and either one ends the loop.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

std::system_error socket_error(const std::string& what) {
    return win::system_error(static_cast<DWORD>(::WSAGetLastError()), what);
}

// Windows has no socketpair: a listening loopback socket accepts its own connection.
void make_socket_pair(SOCKET& reader, SOCKET& writer) {
    WSADATA data;
    if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0)
        throw win::system_error(static_cast<DWORD>(error), "WSAStartup");
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) throw socket_error("Cannot make the signal pipe");
    // Port 0 lets the system pick a free port, and getsockname writes the chosen one back into
    // address for connect.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    writer = INVALID_SOCKET;
    reader = INVALID_SOCKET;
    // The chain stops at the first failing call, leaving the sockets not yet made as
    // INVALID_SOCKET.
    const bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
                    ::listen(listener, 1) == 0 &&
                    (writer = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) != INVALID_SOCKET &&
                    ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    (reader = ::accept(listener, nullptr, nullptr)) != INVALID_SOCKET;
    if (!ok) {
        // The error code is read before closesocket can overwrite it.
        const auto error = socket_error("Cannot make the signal pipe");
        if (writer != INVALID_SOCKET) ::closesocket(writer);
        ::closesocket(listener);
        throw error;
    }
    ::closesocket(listener);
    // Neither end may reach a started program.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(reader), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(reinterpret_cast<HANDLE>(writer), HANDLE_FLAG_INHERIT, 0);
    // Nonblocking ends let drain_quit_signals stop once the data is gone and keep signal_quit from
    // ever blocking.
    u_long non_blocking = 1;
    ::ioctlsocket(reader, FIONBIO, &non_blocking);
    ::ioctlsocket(writer, FIONBIO, &non_blocking);
}

}  // namespace

std::intptr_t install_quit_signal_pipe() {
    std::lock_guard guard(install_lock);
    // A later call hands back the same read end instead of building another pair.
    if (read_end != INVALID_SOCKET) return static_cast<std::intptr_t>(read_end.load());
    SOCKET reader = INVALID_SOCKET, writer = INVALID_SOCKET;
    make_socket_pair(reader, writer);
    // write_end is stored before read_end and before any handler is installed, so a handler never
    // finds an unset write end.
    write_end = writer;
    read_end = reader;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
    // The window thread is detached and runs for the rest of the process.
    std::thread(run_window).detach();
    return static_cast<std::intptr_t>(reader);
}

std::intptr_t quit_signal_fd() {
    const SOCKET reader = read_end;
    return reader == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(reader);
}

// Reads until recv returns 0 or less, which on this nonblocking socket includes having no data
// left. It reports whether at least one byte came.
bool drain_quit_signals() {
    const SOCKET reader = read_end;
    if (reader == INVALID_SOCKET) return false;
    bool any = false;
    char buffer[64];
    while (::recv(reader, buffer, sizeof buffer, 0) > 0) any = true;
    return any;
}

bool wait_for_quit_signal(int timeout_ms) {
    const SOCKET reader = read_end;
    if (reader == INVALID_SOCKET) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(reader, &readable);
    // 2500 ms becomes 2 s and 500,000 µs. A negative timeout passes no limit below, so select
    // waits until the socket is readable.
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    if (::select(0, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit) == SOCKET_ERROR)
        throw socket_error("Cannot wait on the signal pipe");
    // After a timeout nothing is queued, so the drain returns false.
    return drain_quit_signals();
}

}  // namespace veltmark::platform
