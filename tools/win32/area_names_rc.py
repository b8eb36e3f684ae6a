#!/usr/bin/env python3
"""Writes the resource script that carries a gauge's mouse-area names in its
Windows module (.gau).

A native module exports the names as the table GaugeAreaNames, which the
compiler builds from the gauge's mouse list. A .gau exports ImportTable and
Linkage only, so this reads the same mouse list from the gauge's source and
writes the names as one RCDATA resource (id in runtime/include/gauge/
area_names.h): each name followed by a NUL, an unnamed area an empty name.

The mouse list is the one mouse_list(...) or mouse_list_with_tooltip(...)
call in the gauge's sources and the gauge-local headers they include, each
child written MouseArea{box, cursor, callback[, "name"]}. Anything else in
the list stops the build with a message naming the file, so the .gau never
carries names that differ from the native module's.

  area_names_rc.py --gauges <gauges dir> --rc <output.rc> <gauge .cpp>...
"""
import argparse
import pathlib
import re
import sys

RESOURCE_ID = 0x4E41  # gauge::kAreaNamesResourceId
INCLUDE = re.compile(r'^#include "([A-Za-z0-9_]+/[A-Za-z0-9_]+\.h)"', re.M)
LIST_CALL = re.compile(r'\bmouse_list(?:_with_tooltip)?\s*\(')
AREA = re.compile(r'\bMouseArea\s*\{')


class SourceError(Exception):
    pass


def strip_comments(text):
    """The text with comments blanked out; string literals kept."""
    out = []
    i = 0
    while i < len(text):
        if text.startswith('//', i):
            end = text.find('\n', i)
            i = len(text) if end < 0 else end
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = len(text) if end < 0 else end + 2
            out.append(' ')
        elif text[i] in '"\'':
            end = literal_end(text, i)
            out.append(text[i:end])
            i = end
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)


def literal_end(text, start):
    quote = text[start]
    i = start + 1
    while i < len(text) and text[i] != quote:
        i += 2 if text[i] == '\\' else 1
    if i >= len(text):
        raise SourceError('a text literal has no end')
    return i + 1


def source_text(path, gauges, seen):
    """The source with each gauge-local header written in where it is included."""
    if path in seen:
        return ''
    seen.add(path)
    text = strip_comments(path.read_text(encoding='utf-8'))

    def include(match):
        header = gauges / match.group(1)
        return source_text(header, gauges, seen) if header.exists() else match.group(0)

    return INCLUDE.sub(include, text)


def closing(text, start, opening, closer):
    """Index of the bracket that closes the one at `start`."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c in '"\'':
            i = literal_end(text, i)
            continue
        if c in '({[':
            depth += 1
        elif c in ')}]':
            depth -= 1
            if depth == 0:
                if c != closer:
                    raise SourceError('unbalanced brackets')
                return i
        i += 1
    raise SourceError('a %s has no matching %s' % (opening, closer))


def top_level_items(text):
    """`text` split at the commas outside brackets and literals."""
    items, depth, start, i = [], 0, 0, 0
    while i < len(text):
        c = text[i]
        if c in '"\'':
            i = literal_end(text, i)
            continue
        if c in '({[<':
            depth += 1
        elif c in ')}]>':
            depth -= 1
        elif c == ',' and depth == 0:
            items.append(text[start:i].strip())
            start = i + 1
        i += 1
    items.append(text[start:].strip())
    return [item for item in items if item]


def area_name(item):
    """The name of one MouseArea{...} initialiser, or '' when it has none."""
    fields = top_level_items(item)
    if len(fields) == 3:
        return ''
    if len(fields) != 4 or not re.fullmatch(r'"[^"\\]*"', fields[3]):
        raise SourceError('a mouse area is written MouseArea{box, cursor, callback, "name"} '
                          '(the name a plain text literal): ' + ' '.join(item.split()))
    name = fields[3][1:-1]
    if not name or any(not (0x20 <= ord(c) < 0x7F) for c in name):
        raise SourceError('the area name "%s" is not printable ASCII text' % name)
    return name


def mouse_area_names(text):
    calls = list(LIST_CALL.finditer(text))
    if len(calls) != 1:
        raise SourceError('the gauge holds %d mouse lists, not one' % len(calls))
    start = calls[0].end() - 1
    body = text[start + 1:closing(text, start, '(', ')')]
    names = []
    for match in AREA.finditer(body):
        brace = match.end() - 1
        names.append(area_name(body[brace + 1:closing(body, brace, '{', '}')]))
    return names


def resource_script(names):
    lines = ['// Written by tools/win32/area_names_rc.py from the gauge\'s mouse list.',
             '%d RCDATA' % RESOURCE_ID, 'BEGIN']
    lines += ['  "%s\\0"%s' % (n, ',' if i + 1 < len(names) else '') for i, n in enumerate(names)]
    lines.append('END')
    return '\n'.join(lines) + '\n'


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--gauges', required=True, type=pathlib.Path)
    parser.add_argument('--rc', required=True, type=pathlib.Path)
    parser.add_argument('sources', nargs='+', type=pathlib.Path)
    args = parser.parse_args()
    seen = set()
    try:
        text = ''.join(source_text(s, args.gauges, seen) for s in args.sources)
        names = mouse_area_names(text)
    except (SourceError, OSError, UnicodeDecodeError) as e:
        sys.exit('%s: %s' % (', '.join(map(str, args.sources)), e))
    args.rc.parent.mkdir(parents=True, exist_ok=True)
    script = resource_script(names)
    if not args.rc.exists() or args.rc.read_text() != script:
        args.rc.write_text(script)


if __name__ == '__main__':
    main()
