// What the Windows platform tests start:
//   echo FILE ARG...   writes each ARG, as the C runtime split the command
//                      line, to FILE as UTF-8: its length, a colon, the bytes, a line end
//   exit CODE          ends with the exit code
//   sleep MS           sleeps, then ends with 0
//   wait-quit MS       takes the quit requests over; 0 when one arrives within MS, else 3
//   parent FILE        writes the id of its parent process to FILE
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/process_info.h"
#include "platform/quit_signals.h"

namespace {

std::string utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

int echo(const wchar_t* file, int count, wchar_t** args) {
    FILE* out = _wfopen(file, L"wb");
    if (!out) return 2;
    for (int i = 0; i < count; ++i) {
        const std::string arg = utf8(args[i]);
        std::fprintf(out, "%zu:", arg.size());
        std::fwrite(arg.data(), 1, arg.size(), out);
        std::fputc('\n', out);
    }
    return std::fclose(out) == 0 ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 64;
    const std::wstring mode = argv[1];
    if (mode == L"echo") return echo(argv[2], argc - 3, argv + 3);
    if (mode == L"exit") return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    if (mode == L"sleep") {
        ::Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
        return 0;
    }
    if (mode == L"wait-quit") {
        veltmark::platform::install_quit_signal_pipe();
        const int limit = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
        return veltmark::platform::wait_for_quit_signal(limit) ? 0 : 3;
    }
    if (mode == L"parent") {
        const auto parent = veltmark::platform::parent_process();
        FILE* out = _wfopen(argv[2], L"wb");
        if (!out) return 2;
        std::fprintf(out, "%d", parent ? parent->pid : -1);
        return std::fclose(out) == 0 ? 0 : 2;
    }
    return 64;
}
