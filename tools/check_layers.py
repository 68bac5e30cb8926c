#!/usr/bin/env python3
"""Fails when a source file includes a header of a higher layer, when Qt is
included below the window side, or libtorrent outside mod synchronisation."""
import pathlib
import re
import sys

# Lowest first. A longer prefix wins, so a sub-folder may sit on its own rank.
# The task protocols name records of the synchronisation and publishing,
# while the task machinery below them serves both.
LAYERS = ["platform", "json", "config", "utils", "tasks", "update", "game", "sync", "publish", "protocol", "headless", "demo", "gui", "launcher"]
QT_ALLOWED = ("gui", "launcher")
LIBTORRENT_ALLOWED = ("sync",)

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
    return problems


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    problems = check(top / "src")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
