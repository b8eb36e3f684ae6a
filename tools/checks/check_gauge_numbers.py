#!/usr/bin/env python3
"""Finds simulator variables (tokens) and key events written as bare numbers
in the gauges, where they should be named (`tokens::altitude`,
`events::parking_brake_toggle`, from runtime/include/gauge/sim_index.h, the
list the host's catalogue checks).

It looks where a token or an event goes in the builders' own words: `.token
=`, `token(...)`, the first word of a slider or sprite axis (`.x = {...}`), and any number
in the range of the simulator's key events (65000 to 66999, 0x10000 to
0x10FFF). 0 (no token) is fine.
A gauge's own helper that takes a token among other arguments is not seen;
write the name there too.

  check_gauge_numbers.py <gauges dir>     exit 1 with one line per finding
"""
import pathlib
import re
import sys

PLACES = [
    (re.compile(r'\.token\s*=\s*([1-9][0-9]*|0x[0-9A-Fa-f]+)'), 'a token'),
    (re.compile(r'\btoken\(\s*([1-9][0-9]*|0x[0-9A-Fa-f]+)\s*\)'), 'a token'),
    (re.compile(r'\.(?:x|y|rotation)\s*=\s*\{\s*([1-9][0-9]*|0x[0-9A-Fa-f]+)\s*,'), 'a token'),
    (re.compile(r'\b(6[56][0-9]{3}|0x10[0-9A-Fa-f]{3})\b'), 'a key event'),
]


def without_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def findings(path):
    text = without_comments(path.read_text(encoding='utf-8'))
    found = set()
    for pattern, what in PLACES:
        for m in pattern.finditer(text):
            line = text.count('\n', 0, m.start()) + 1
            found.add((line, '%s:%d: %s written as the number %s; name it (runtime/include/gauge/sim_index.h)'
                       % (path, line, what, m.group(1))))
    return [message for _, message in sorted(found)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    root = pathlib.Path(sys.argv[1])
    problems = []
    for path in sorted(list(root.rglob('*.cpp')) + list(root.rglob('*.h'))):
        problems += findings(path)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
