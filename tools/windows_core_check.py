#!/usr/bin/env python3
"""Compiles each translation unit of the core below the window for Windows
(mingw-w64, syntax only) against the library headers that Debian ships in a
form usable for Windows here: libtorrent, Boost, nlohmann-json, spdlog, fmt,
CLI11, zlib. A unit that needs a library with no such headers is listed with
the reason and does not fail the check; any other error does."""
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile

LAYERS = ["json", "config", "utils", "tasks", "update", "game", "sync", "publish", "protocol"]
COMPILER = "x86_64-w64-mingw32-g++-posix"
# Header-only here, or portable headers: what the units may use.
AVAILABLE = ["nlohmann", "spdlog", "fmt", "CLI", "boost", "libtorrent", "zlib.h", "zconf.h"]
# The libraries whose Windows headers are not here, by the header that names them.
MISSING = {
    "openssl/": "OpenSSL: Debian's headers are configured for Linux (opensslconf.h)",
    "curl/": "libcurl: no Windows headers or build here",
    "libssh/": "libssh: no Windows headers or build here",
    "unicode/": "ICU: no Windows headers or build here",
    "zip.h": "libzip: its zipconf.h is generated for Linux",
    "httplib.h": "cpp-httplib: no Windows build here",
}
# The defines the libraries' Linux builds are used with (pkg-config), less
# those that pull OpenSSL into libtorrent's headers.
DEFINES = ["-DTORRENT_LINKING_SHARED", "-DBOOST_ASIO_ENABLE_CANCELIO", "-DBOOST_ASIO_NO_DEPRECATED",
           "-DBOOST_ALL_NO_LIB", "-DSPDLOG_COMPILED_LIB", "-DSPDLOG_FMT_EXTERNAL",
           "-DBOOST_STACKTRACE_USE_WINDBG", "-DUNICODE", "-D_UNICODE", "-DNOMINMAX"]
MISSING_HEADER = re.compile(r"fatal error: ([^:\s]+): No such file or directory")
FIRST_ERROR = re.compile(r"^([^:\s]+):\d+:\d+: (?:fatal )?error: (.*)$", re.M)


def staged_headers(top, root):
    """A folder that offers only the available libraries' headers, and the version header."""
    include = pathlib.Path(root) / "include"
    include.mkdir()
    for name in AVAILABLE:
        if (pathlib.Path("/usr/include") / name).exists():
            (include / name).symlink_to(pathlib.Path("/usr/include") / name)
    version = (top / "src/config/version.h.in").read_text().replace("@PROJECT_VERSION@", "0.0.0")
    (include / "config").mkdir()
    (include / "config" / "version.h").write_text(version)
    return include


# The heavy headers most units share, parsed once (as the program's own build
# does). None of them brings in windows.h, whose macros a unit must meet only
# where it includes what brings them.
SHARED = ["string", "vector", "optional", "filesystem", "functional", "memory", "map",
          "nlohmann/json.hpp", "spdlog/spdlog.h", "fmt/format.h"]


def flags(top, include):
    return ["-std=c++20", "-w", *DEFINES, f"-I{top / 'src'}", f"-idirafter{include}"]


def precompile(top, include):
    header = include / "windows_core_shared.h"
    header.write_text("".join(f"#include <{name}>\n" for name in SHARED))
    subprocess.run([COMPILER, *flags(top, include), "-x", "c++-header", str(header), "-o",
                    f"{header}.gch"], check=True)
    return header


def check(unit, top, include, shared):
    command = [COMPILER, *flags(top, include), "-fsyntax-only", "-include", str(shared), str(unit)]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode == 0:
        return unit, "ok", ""
    missing = MISSING_HEADER.search(result.stderr)
    if missing:
        header = missing.group(1)
        for prefix, reason in MISSING.items():
            if header.startswith(prefix):
                return unit, "exception", f"<{header}>: {reason}"
    first = FIRST_ERROR.search(result.stderr)
    return unit, "error", first.group(0) if first else result.stderr.strip()[:2000]


def main():
    top = pathlib.Path(__file__).resolve().parent.parent
    units = sorted(p for layer in LAYERS for p in (top / "src" / layer).rglob("*.cpp"))
    with tempfile.TemporaryDirectory() as root:
        include = staged_headers(top, root)
        shared = precompile(top, include)
        workers = max(1, min(2, os.cpu_count() or 1))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            results = list(pool.map(lambda u: check(u, top, include, shared), units))
    exceptions = [(u, why) for u, state, why in results if state == "exception"]
    errors = [(u, why) for u, state, why in results if state == "error"]
    compiled = sum(1 for _, state, _ in results if state == "ok")
    print(f"Windows core check: {compiled} of {len(units)} units compile for Windows")
    for unit, why in exceptions:
        print(f"  needs a library without Windows headers here: {unit.relative_to(top)}: {why}")
    for unit, why in errors:
        print(f"  ERROR {unit.relative_to(top)}: {why}")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
