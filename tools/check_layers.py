#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer, when Qt is
included below the window side, libtorrent outside mod synchronisation, or an
operating system's own header (or a test of which system it is) outside
src/platform. `check_layers.py --self-test` checks these rules themselves."""
import pathlib
import re
import sys

# Lowest first. A longer prefix wins, so a sub-folder may sit on its own rank.
# The task protocols name records of the synchronisation and publishing,
# while the task machinery below them serves both.
LAYERS = ["platform", "json", "config", "utils", "tasks", "update", "game", "sync", "publish", "protocol", "headless", "demo", "gui", "launcher"]
QT_ALLOWED = ("gui", "launcher")
LIBTORRENT_ALLOWED = ("sync",)

# The systems' own interfaces: POSIX and Linux, and Win32. The C and C++
# standard headers (<csignal>, <cstdio>) are no system's own.
OS_HEADER = re.compile(
    r"^(sys|netinet|arpa|net|linux|asm|bits)/"
    r"|^(unistd|fcntl|dlfcn|pwd|grp|signal|dirent|poll|spawn|netdb|termios|utime|syslog"
    r"|sched|pthread|semaphore|ifaddrs|link|elf|execinfo|wordexp|glob|fnmatch|libgen|mntent"
    r"|shadow|crypt|malloc|alloca|io|direct|process|conio)\.h$"
    r"|^(windows|winbase|winnt|windef|winuser|winreg|winsock|winsock2|ws2tcpip|ws2def|winioctl"
    r"|wincrypt|dpapi|shlobj|shellapi|shlwapi|objbase|combaseapi|knownfolders|tlhelp32|psapi"
    r"|processthreadsapi|fileapi|handleapi|synchapi|userenv|sddl|aclapi|ntdef|winternl|winerror"
    r"|iphlpapi|mswsock|commctrl|commdlg|wtsapi32|lmcons|versionhelpers|winver)\.h$",
    re.IGNORECASE)
SYSTEM_TEST = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|__CYGWIN__|__MINGW32__|__MINGW64__)\b", re.M)
PLATFORM = "platform"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(relative):
    parts = relative.split("/")
    for length in (2, 1):
        prefix = "/".join(parts[:length])
        if len(parts) > length and prefix in LAYERS:
            return prefix
    return None


def check(src):
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".h.in"):
            continue
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative)
        if own is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for kind, name in INCLUDE.findall(text):
            if kind == '"':
                target = layer_of(name)
                if target and LAYERS.index(target) > LAYERS.index(own):
                    problems.append(f"{relative}: includes {name} from the higher layer {target}")
            elif name.startswith("Q") and own not in QT_ALLOWED:
                problems.append(f"{relative}: includes Qt header <{name}> below the window side")
            elif name.startswith("libtorrent/") and own not in LIBTORRENT_ALLOWED:
                problems.append(f"{relative}: includes <{name}> outside mod synchronisation")
            if kind == "<" and own != PLATFORM and OS_HEADER.search(name):
                problems.append(f"{relative}: includes the system header <{name}> outside src/platform")
        if own != PLATFORM and SYSTEM_TEST.search(text):
            problems.append(f"{relative}: asks which system it is built for outside src/platform")
    return problems


def self_test():
    """The rules on a small tree of their own: each bad file is named, good ones are not."""
    import tempfile
    files = {
        "platform/posix/spawn_posix.cpp": "#include <unistd.h>\n#include <sys/wait.h>\n",
        "platform/windows/spawn_windows.cpp": "#include <windows.h>\n#ifdef _WIN32\n#endif\n",
        "utils/paths.cpp": "#include <cstdio>\n#include <csignal>\n#include \"platform/spawn.h\"\n",
        "utils/bad_unistd.cpp": "#include <unistd.h>\n",
        "game/bad_socket.cpp": "#  include <sys/socket.h>\n",
        "game/bad_windows.cpp": "#include <Windows.h>\n",
        "utils/bad_ifdef.cpp": "#if defined(_WIN32) || defined(__linux__)\n#endif\n",
        "utils/bad_ifndef.cpp": "#ifndef _WIN32\n#endif\n",
        "utils/bad_layer.cpp": "#include \"sync/mod.h\"\n",
        "gui/fine_qt.cpp": "#include <QObject>\n",
    }
    with tempfile.TemporaryDirectory() as top:
        src = pathlib.Path(top) / "src"
        for name, text in files.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        named = {p.split(":")[0] for p in check(src)}
    expected = {name for name in files if "/bad_" in name}
    if named != expected:
        print(f"check_layers self-test: named {sorted(named)}, expected {sorted(expected)}")
        return 1
    print(f"check_layers self-test: {len(expected)} bad files found, {len(files) - len(expected)} good ones passed")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check(top / "src")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
