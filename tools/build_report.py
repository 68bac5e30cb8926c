#!/usr/bin/env python3
"""Reads a ninja log and prints the slowest translation units and where the
build's time went: test sources, library sources, links and the rest."""
import sys
from collections import defaultdict


def read_log(path):
    # Last entry per output wins (a rebuilt output appears twice).
    steps = {}
    with open(path) as log:
        for line in log:
            if line.startswith("#"):
                continue
            start, end, _, output, _ = line.rstrip("\n").split("\t")
            steps[output] = (int(end) - int(start)) / 1000.0
    return steps


def kind(output):
    if output.endswith((".o", ".obj")):
        if ".gch" in output or "cmake_pch" in output:
            return "precompiled headers"
        if "/mocs_compilation" in output or "/qrc_" in output or "qmlcache" in output \
                or "_autogen/" in output or "qmltyperegistrations" in output:
            return "generated (moc, qml, resources)"
        return "test sources" if output.startswith("tests/") else "library and program sources"
    if output.endswith(".gch"):
        return "precompiled headers"
    if "." not in output.rsplit("/", 1)[-1] or output.endswith((".a", ".so")):
        return "links and archives"
    return "other"


def main():
    steps = read_log(sys.argv[1])
    wall = float(sys.argv[2]) if len(sys.argv) > 2 else None
    total = sum(steps.values())
    if wall is not None:
        print(f"Wall time: {wall:.0f} s ({wall / 60:.1f} min)")
    print(f"Sum of step times: {total:.0f} s over {len(steps)} steps")
    shares = defaultdict(float)
    for output, seconds in steps.items():
        shares[kind(output)] += seconds
    print("\nShare of the step time:")
    for name, seconds in sorted(shares.items(), key=lambda kv: -kv[1]):
        print(f"  {name:34s} {seconds:7.0f} s  {100 * seconds / total:5.1f} %")
    units = [(s, o) for o, s in steps.items() if o.endswith((".o", ".gch"))]
    print("\nSlowest 15 translation units:")
    for seconds, output in sorted(units, reverse=True)[:15]:
        name = output.split("CMakeFiles/", 1)[-1]
        print(f"  {seconds:6.1f} s  {name}")


if __name__ == "__main__":
    main()
