#!/usr/bin/env python3
"""Connection counters from `rtctl cat` output.

As a program it reads the output of any number of `rtctl cat` calls on
standard input and prints one line per counter, "FROM>TO KEY VALUE", e.g.
  Octograb0:MultiCaptureDataOut>SkyplanComposer0:MultiCaptureDataIn written 1200
"""

import re
import sys

CONNECTION = re.compile(r"^  Connection: (\S+)(.*)$")
COUNTER = re.compile(r"^    status\.([a-z]+): ([0-9]+)$")


def parse_counters(text):
    """{"FROM>TO": {"written": n, ...}}.

    The ends come from the connection's name as rtctl connect gives it
    ("A:P_B:Q"), which stays readable when a peer does not answer and rtctl
    cannot ask it for its port's name; other names fall back to the port
    names at the line's end.
    """
    counters = {}
    link = None
    for line in text.splitlines():
        found = CONNECTION.match(line)
        if found:
            name, rest = found.group(1), found.group(2).split()
            parts = name.split(":")
            link = None
            if len(parts) == 3 and "_" in parts[1]:
                port, _, peer = parts[1].partition("_")
                link = f"{parts[0]}:{port}>{peer}:{parts[2]}"
            elif len(rest) >= 2 and not rest[-1].startswith("(") and not rest[-2].startswith("("):
                link = f"{rest[-2]}>{rest[-1]}"
            continue
        if line.startswith("Port: "):
            link = None
            continue
        found = COUNTER.match(line)
        if link and found:
            counters.setdefault(link, {})[found.group(1)] = int(found.group(2))
    return counters


def counter_lines(counters):
    return "".join(f"{link} {key} {value}\n" for link, values in sorted(counters.items())
                   for key, value in sorted(values.items()))


if __name__ == "__main__":
    sys.stdout.write(counter_lines(parse_counters(sys.stdin.read())))
