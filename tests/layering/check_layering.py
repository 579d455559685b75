#!/usr/bin/env python3
"""Checks that the includes of our libraries follow the folders' dependencies.

The build writes one line per library: its name (the same as its folder's), its folder, and
the libraries it links directly. A source file of a library may include, with quotes:
  - a header of its own folder by its bare name ("Form.h", "X11Window_p.h");
  - "<folder>/<Header>.h" of its own library or of one it depends on, directly or through
    others, unless the header is private to that folder (*_p.h).
Nothing else: no "../", no bare name from another folder, no header of a library above it.
A library that reaches itself through its dependencies is reported as a cycle.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_libraries(path):
    folders, links = {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if parts:
                name, folder, *deps = parts
                folders[name] = folder
                links[name] = deps
    return folders, links


def reachable(links, start):
    seen, stack = set(), list(links.get(start, []))
    while stack:
        lib = stack.pop()
        if lib in seen or lib not in links:
            continue
        seen.add(lib)
        stack.extend(links[lib])
    return seen


def main():
    folders, links = read_libraries(sys.argv[1])
    faults = []
    for lib, folder in sorted(folders.items()):
        below = reachable(links, lib)
        if lib in below:
            faults.append(f"{lib}: depends on itself through {sorted(below)}")
        allowed = below | {lib}
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for include in INCLUDE.findall(text):
                where = f"{os.path.relpath(path)}: \"{include}\""
                if ".." in include.split("/"):
                    faults.append(f"{where} reaches back with ..")
                elif "/" not in include:
                    if not os.path.exists(os.path.join(folder, include)):
                        faults.append(f"{where} names a header of another folder without its folder")
                else:
                    target, header = include.split("/", 1)
                    if target not in folders or "/" in header:
                        faults.append(f"{where} is not <library>/<Header>.h")
                    elif target not in allowed:
                        faults.append(f"{where}: {lib} does not depend on {target}")
                    elif target != lib and header.endswith("_p.h"):
                        faults.append(f"{where} is private to {target}")
    for fault in faults:
        print(fault)
    print(f"{len(folders)} libraries checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
