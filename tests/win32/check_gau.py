#!/usr/bin/env python3
"""Checks built .gau files as the simulator will see them: a 32-bit Windows
DLL that exports exactly ImportTable and Linkage, whose records, gauge
header, element chain and mouse list are laid out as the simulator reads
them, with no host-state word set in the image, every callback returning
with the stdcall stack adjustment, its bitmaps as 8-bit uncompressed
resources, and imports only from system DLLs of the simulator's time.

  check_gau.py --gau-dir DIR [--gauge-list JSON] [--source-dir REPO] [--objdump PATH] [Name ...]

Without names every gauge of the gauge list is checked: the list the build
writes from gauges/CMakeLists.txt (default: gauge_list.json beside DIR),
which also gives each gauge's generation. Exit 0: all good; 1: faults (listed); 77: the
Windows build has not been run (no DIR)."""

import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_image  # noqa: E402

OLDER_GENERATION = set()  # filled from the gauge list by use_gauge_list()
ALLOWED_DLLS = {"kernel32.dll", "user32.dll", "winmm.dll", "msvcrt.dll"}
# The platform calls and the one DLL each must come from.
PLATFORM_CALLS = {
    "LoadLibraryA": "kernel32.dll", "GetModuleHandleA": "kernel32.dll", "GetProcAddress": "kernel32.dll",
    "FreeLibrary": "kernel32.dll", "PlaySoundA": "winmm.dll", "wsprintfA": "user32.dll",
}
SOUND_MODULE_CALLS = ("LoadLibraryA", "GetModuleHandleA", "GetProcAddress", "FreeLibrary")

IMPORT_TABLE_ID = 0xF
MODULE_ID = 0x13
MODULE_VERSION = 0x800
HEADER_VERSION = 800
DEFAULT_SIZE = 100
GAUGEHDR_SIZE = 120
MAX_CHAIN = 1000

IMAGE_FLAGS = {0x83, 0x4083}
MOUSE_SINGLE, MOUSE_REPEAT = 0x20000000, 0x20200000

# Per element kind: record size, MODULE_VAR slot offsets, and the offsets of
# the words that the module sets (everything else after the 60-byte header
# is host state and must be zero). Callback offsets are listed separately.
KINDS = {
    0: dict(name="static image", size=96, vars=(), fields=(), callbacks=()),
    1: dict(name="needle", size=236, vars=(60,), fields=(112, 116), callbacks=(224,)),
    2: dict(name="string", size=324, vars=(60, 88, 116),
            fields=(192, 196, 208, 212, 216) + tuple(range(248, 280, 4)) + (280, 284, 288, 292),
            callbacks=(312,)),
    3: dict(name="slider", size=192, vars=(60, 104), fields=(92, 96, 136, 140), callbacks=(168, 172)),
    4: dict(name="icon", size=140, vars=(60,), fields=(92, 112), callbacks=(132,)),
    5: dict(name="moving image", size=268, vars=(60, 112),
            fields=(92, 96, 100, 104, 144, 148, 152, 156), callbacks=(244, 248)),
    6: dict(name="sprite", size=352, vars=(60, 100, 140),
            fields=(92, 96, 132, 136, 172, 176, 180, 184), callbacks=(316, 320, 324)),
}
# Header words the module sets: type, resource, position, offset, gauge
# header, next list, failure list, image flags. +16/+20 previous position,
# +36 previous element, +52 and +56 are host or reserved and must be zero.
HEADER_FIELDS = (0, 4, 8, 12, 24, 28, 32, 40, 44, 48)

ROUTINES = [("query", 0), ("install", 1), ("initialize", 0), ("update", 0),
            ("generate", 1), ("draw", 0), ("kill", 0)]


def default_gauge_list(gau_dir):
    return os.path.join(os.path.dirname(os.path.abspath(gau_dir)), "gauge_list.json")


def use_gauge_list(path):
    """Reads the build's gauge list; returns the names, in list order, and
    notes which are of the older generation."""
    with open(path, encoding="utf-8") as f:
        gauges = json.load(f)
    OLDER_GENERATION.clear()
    OLDER_GENERATION.update(g["name"] for g in gauges if g["generation"] == "older")
    return [g["name"] for g in gauges]


def read_bitmap_list(path, seen=None):
    """{id: (width, height)} from a gauge's bitmap list: lines
    '<id hex> <width> <height> <source>' and 'include <list>'; # comments."""
    seen = set() if seen is None else seen
    path = os.path.abspath(path)
    if path in seen:
        raise ValueError("%s: included twice" % path)
    seen.add(path)
    out = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if fields[0] == "include" and len(fields) == 2:
                out.update(read_bitmap_list(os.path.join(os.path.dirname(path), fields[1]), seen))
                continue
            if len(fields) != 4:
                raise ValueError("%s:%d: not '<id hex> <width> <height> <source>'" % (path, number))
            out[int(fields[0], 16)] = (int(fields[1]), int(fields[2]))
    return out


class Disassembly:
    """Returns found by following jumps from an entry point, from one
    objdump listing of the image's code."""

    def __init__(self, objdump, path):
        text = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                              capture_output=True, text=True).stdout
        self.insns = {}
        self.order = []
        line_re = re.compile(r"^\s*([0-9a-f]+):\t(\S+)\s*(.*)$")
        for line in text.splitlines():
            m = line_re.match(line)
            if m:
                addr = int(m.group(1), 16)
                self.insns[addr] = (m.group(2), m.group(3))
                self.order.append(addr)
        self.next = {a: b for a, b in zip(self.order, self.order[1:])}

    def returns(self, entry):
        """Set of stack bytes popped by every ret reachable from entry (None: entry unknown)."""
        if entry not in self.insns:
            return None
        pops, seen, todo = set(), set(), [entry]
        while todo and len(seen) < 4000:
            addr = todo.pop()
            while addr is not None and addr not in seen:
                seen.add(addr)
                op, args = self.insns[addr]
                if op in ("rep", "repz", "bnd") and args.startswith("ret"):
                    op, args = "ret", args[3:].strip()
                if op.startswith("ret"):
                    pops.add(int(args.lstrip("$"), 0) if args.startswith("$") else 0)
                    break
                target = re.match(r"(?:0x)?([0-9a-f]+)\b", args)
                if op.startswith("j"):
                    if target:
                        todo.append(int(target.group(1), 16))
                    if op == "jmp":
                        break
                if op in ("ud2", "hlt"):
                    break
                addr = self.next.get(addr)
        return pops


class GaugeCheck:
    def __init__(self, path, name, bitmaps, disassembly):
        self.path, self.name, self.bitmaps, self.dis = path, name, bitmaps, disassembly
        self.faults = []
        self.facts = {}

    def fault(self, message):
        self.faults.append(message)

    def expect(self, cond, message):
        if not cond:
            self.fault(message)
        return cond

    # ---- helpers over the image ----

    def pointer(self, rva, what, executable=None, allow_null=False):
        """The rva a pointer word points at, checked to be inside the image."""
        va = self.img.u32(rva)
        if va == 0:
            self.expect(allow_null, "%s is NULL" % what)
            return None
        target = self.img.rva_of(va)
        if not self.expect(target is not None, "%s = 0x%08x points outside the image" % (what, va)):
            return None
        if executable is not None:
            sec = self.img.section_of(target)
            self.expect(sec.executable == executable, "%s points into %s section %s" % (
                what, "a data" if executable else "a code", sec.name))
        return target

    def stdcall(self, target, args, what):
        if target is None or self.dis is None:
            return
        self.callbacks += 1
        pops = self.dis.returns(self.img.image_base + target)
        if not pops:
            return
        self.checked_callbacks += 1
        self.expect(pops == {4 * args}, "%s returns popping %s bytes, stdcall with %d argument(s) pops %d" % (
            what, sorted(pops), args, 4 * args))

    def zero_words(self, rva, offsets, what):
        for off in offsets:
            word = self.img.u32(rva + off)
            self.expect(word == 0, "%s: host/reserved word +%d is 0x%x, not 0" % (what, off, word))

    # ---- the checks ----

    def run(self):
        try:
            self.img = pe_image.load(self.path)
        except (pe_image.PeError, OSError, struct.error) as e:
            self.fault("not a readable 32-bit PE image: %s" % e)
            return self
        self.checked_callbacks = self.callbacks = 0
        try:
            self.check_file()
            records = self.check_exports()
            if records:
                header = self.check_records(*records)
                if header is not None:
                    self.check_header(header)
            self.check_imports()
            self.check_resources()
        except (pe_image.PeError, struct.error) as e:
            self.fault("unreadable record: %s" % e)
        if self.dis is not None:
            self.expect(self.checked_callbacks > 0, "no callback's return could be traced")
        return self

    def check_file(self):
        img = self.img
        self.expect(img.machine == pe_image.IMAGE_FILE_MACHINE_I386, "machine 0x%x is not i386" % img.machine)
        self.expect(img.characteristics & pe_image.IMAGE_FILE_DLL, "file is not a DLL")

    def check_exports(self):
        exports = self.img.exports()
        self.facts["exports"] = sorted(exports)
        if not self.expect(sorted(exports) == ["ImportTable", "Linkage"],
                           "exports are %s, not exactly ImportTable and Linkage" % sorted(exports)):
            if "ImportTable" not in exports or "Linkage" not in exports:
                return None
        import_table, linkage = exports["ImportTable"], exports["Linkage"]
        for name, rva in (("ImportTable", import_table), ("Linkage", linkage)):
            sec = self.img.section_of(rva)
            if self.expect(sec is not None, "%s is outside every section" % name):
                self.expect(not sec.executable and sec.writable,
                            "%s lies in %s, not in writable data" % (name, sec.name))
        return import_table, linkage

    def check_records(self, import_table, linkage):
        img = self.img
        older = self.name in OLDER_GENERATION
        size = linkage - import_table
        self.facts["import_table_size"] = size
        self.expect(size == (16 if older else 28), "ImportTable is %d bytes (Linkage - ImportTable), %s generation "
                    "needs %d" % (size, "older" if older else "current", 16 if older else 28))
        self.expect(img.u32(import_table) == IMPORT_TABLE_ID, "ImportTable +0 is 0x%x, not 0xF" % img.u32(import_table))
        if 8 <= size <= 64:
            self.zero_words(import_table, range(4, size, 4), "ImportTable")

        self.expect(img.u32(linkage) == MODULE_ID, "Linkage +0 is 0x%x, not 0x13" % img.u32(linkage))
        for off, what in ((4, "module init"), (8, "module deinit")):
            self.stdcall(self.pointer(linkage + off, "Linkage %s" % what, executable=True), 0, what)
        self.expect(img.u32(linkage + 12) == 0, "Linkage flags are not 0")
        self.expect(img.u32(linkage + 16) == 0, "Linkage priority is not 0")
        self.expect(img.u32(linkage + 20) == MODULE_VERSION, "Linkage version is 0x%x" % img.u32(linkage + 20))
        header = self.pointer(linkage + 24, "Linkage gauge header", executable=False)
        self.expect(img.u32(linkage + 28) == 0, "Linkage gauge-header list is not ended by NULL after one header")
        return header

    def check_header(self, h):
        img = self.img
        older = self.name in OLDER_GENERATION
        self.expect(img.u32(h) == HEADER_VERSION, "header version is %d, not 800" % img.u32(h))
        name_rva = self.pointer(h + 4, "gauge name")
        if name_rva is not None:
            name = img.cstring(name_rva)
            self.expect(name == self.name, "gauge name is %r, not the file name %r" % (name, self.name))
        self.expect(img.u32(h + 44) == DEFAULT_SIZE, "default size is %d, not 100" % img.u32(h + 44))
        self.zero_words(h, (40, 48, 52, 56, 60, 64, 68, 72, 76) + tuple(range(88, GAUGEHDR_SIZE, 4)), "gauge header")

        slots = [img.u32(h + 12 + 4 * i) for i in range(7)]
        if older:
            for i, (routine, args) in enumerate(ROUTINES):
                target = self.pointer(h + 12 + 4 * i, "%s routine" % routine, executable=True)
                self.stdcall(target, args, "%s routine" % routine)
        else:
            self.expect(not any(slots), "current-generation gauge has gauge routines set: %s" % slots)

        service = self.pointer(h + 84, "service callback", executable=True)
        self.stdcall(service, 3, "service callback")
        mouse = self.pointer(h + 80, "mouse rectangle list", executable=False)
        if mouse is not None:
            self.check_mouse(mouse, older)
        slot = self.pointer(h + 8, "root-element slot", executable=False)
        if slot is not None:
            root = self.pointer(slot, "root element", executable=False)
            if root is not None:
                self.check_chain(root, h)

    def check_mouse(self, rva, older):
        img = self.img
        kinds = []
        for i in range(256):
            rec = rva + 44 * i
            kind = img.u32(rec)
            kinds.append(kind)
            what = "mouse record %d (kind %d)" % (i, kind)
            cursor, help_id, flags, event = img.s32(rec + 20), img.u32(rec + 24), img.u32(rec + 28), img.u32(rec + 32)
            self.expect(help_id == 0 and event == 0, "%s: help or event identifier set" % what)
            if kind == 2:
                self.expect(cursor in (1, 2, 5), "%s: cursor %d" % (what, cursor))
                want = MOUSE_REPEAT if cursor in (1, 2) else MOUSE_SINGLE
                self.expect(flags == want, "%s: flags 0x%x, cursor %d needs 0x%x" % (what, flags, cursor, want))
                self.stdcall(self.pointer(rec + 36, what + " callback", executable=True), 2, what + " callback")
                self.expect(img.u32(rec + 40) == 0, "%s: data is not NULL" % what)
            else:
                self.zero_words(rec, (4, 8, 12, 16), what)
                self.expect(flags == 0, "%s: flags 0x%x" % (what, flags))
                if kind == 4:
                    text = self.pointer(rec + 36, what + " text", executable=False)
                    if text is not None:
                        img.cstring(text, 1024)
                    args = self.pointer(rec + 40, what + " arguments", executable=False)
                    if args is not None:
                        self.expect(img.u32(args) == 0, "%s: tooltip argument list is not empty" % what)
                else:
                    self.zero_words(rec, (36, 40), what)
            if kind == 0:
                break
        shape = "".join(str(k) for k in kinds)
        pattern = r"1(4)?2*30" if not older else r"12*30"
        self.expect(re.fullmatch(pattern, shape), "mouse list kinds %s are not parent, %schildren, end of parent, end"
                    % (shape, "" if older else "optional tooltip, "))

    def check_chain(self, root, header):
        img = self.img
        seen = []
        element = root
        while element is not None:
            if not self.expect(element not in seen and len(seen) < MAX_CHAIN, "element chain loops"):
                return
            seen.append(element)
            what = "element %d" % (len(seen) - 1)
            kind = img.u32(element)
            if not self.expect(kind in KINDS, "%s: unknown kind %d" % (what, kind)):
                return
            spec = KINDS[kind]
            what += " (%s)" % spec["name"]
            if len(seen) == 1:
                self.expect(kind == 0, "root element is a %s, not a static image" % spec["name"])
            self.expect(img.u32(element + 32) == img.image_base + header, "%s: gauge header pointer is not the header" % what)
            self.expect(img.u32(element + 48) in IMAGE_FLAGS, "%s: image flags 0x%x" % (what, img.u32(element + 48)))
            failures = self.pointer(element + 44, what + " failure list", executable=False)
            if failures is not None:
                self.expect(img.u32(failures) == 0 and img.u32(failures + 4) == 0,
                            "%s: failure list is not just the end pair" % what)
            resource = img.s32(element + 4)
            self.expect((resource == -1) == (kind == 2), "%s: resource id %d" % (what, resource))
            self.check_host_words(element, spec, what)
            for off in spec["callbacks"]:
                cb = self.pointer(element + off, "%s callback +%d" % (what, off), executable=True)
                self.stdcall(cb, 1, "%s callback +%d" % (what, off))
            if kind not in (1, 6):
                self.zero_words(element, (24, 28), what + " offset")
            if kind == 1:
                table = self.pointer(element + 112, what + " nonlinearity table", executable=False)
                count = img.u32(element + 116)
                self.expect(2 <= count <= 9, "%s: %d nonlinearity entries" % (what, count))
                if table is not None:
                    for i in range(min(count, 9)):
                        self.zero_words(table + 24 * i, (16, 20), "%s nonlinearity entry %d" % (what, i))
            if kind == 2:
                self.expect(img.u32(element + 200) == 0 and img.u32(element + 204) == 0,
                            "%s: character count or reserved word set" % what)
                for off in (88, 116):
                    self.expect(img.u32(element + off) == 0, "%s: source slot +%d is set" % (what, off))
                font = img.read(element + 248, 32)
                self.expect(b"\0" in font and font.index(b"\0") > 0 and not font[font.index(b"\0"):].strip(b"\0"),
                            "%s: font name is not a NUL-padded name" % what)
                self.expect(img.u32(element + 292) == 0x4240, "%s: text flags 0x%x" % (what, img.u32(element + 292)))
            if kind == 4:
                self.expect(img.u32(element + 92) == 3, "%s: switch mode %d" % (what, img.u32(element + 92)))
                self.expect(2 <= img.u32(element + 112) <= 5, "%s: %d images" % (what, img.u32(element + 112)))
            if kind == 6:
                self.expect(img.f32(element + 180) == 1.0 and img.f32(element + 184) == 1.0,
                            "%s: texture scale is not 1.0" % what)
            nxt = self.pointer(element + 40, what + " next list", executable=False, allow_null=True)
            if nxt is None:
                element = None
                continue
            self.expect(img.u32(nxt + 4) == 0, "%s: next list holds more than one element" % what)
            element = self.pointer(nxt, what + " next element", executable=False)
        self.facts["elements"] = len(seen)

    def check_host_words(self, element, spec, what):
        """Every word the module does not set is host state: zero in the image."""
        owned = set(HEADER_FIELDS) | set(spec["fields"]) | set(spec["callbacks"])
        for var in spec["vars"]:
            owned.add(var)  # the token; +4..+27 (pointer, type, values) are the host's
        for off in range(0, spec["size"], 4):
            if off in owned:
                continue
            word = self.img.u32(element + off)
            if word:
                self.fault("%s: host word +%d is 0x%x, not 0%s" % (what, off, word, self.describe(spec, off)))

    @staticmethod
    def describe(spec, off):
        names = {16: "previous position", 20: "previous position", 36: "previous element"}
        if off in names:
            return " (%s)" % names[off]
        for var in spec["vars"]:
            if var < off < var + 28:
                return " (MODULE_VAR at +%d: %s)" % (var, "pointer" if off == var + 4 else
                                                     "type" if off == var + 8 else "value")
        if spec["name"] == "string" and off == 184:
            return " (text pointer)"
        return ""

    def check_imports(self):
        imports = {dll.lower(): funcs for dll, funcs in self.img.imports().items()}
        self.facts["imports"] = {dll: sorted(funcs) for dll, funcs in imports.items()}
        for dll in imports:
            self.expect(dll in ALLOWED_DLLS, "imports from %s, which a Windows machine of the simulator's time "
                        "does not have" % dll)
        for dll, funcs in imports.items():
            for func in funcs:
                if func in PLATFORM_CALLS:
                    self.expect(PLATFORM_CALLS[func] == dll, "%s is imported from %s" % (func, dll))
        if self.name not in OLDER_GENERATION:
            kernel = imports.get("kernel32.dll", [])
            for func in SOUND_MODULE_CALLS:
                self.expect(func in kernel, "%s is not imported from KERNEL32" % func)

    def check_resources(self):
        resources = self.img.resources()
        found = {}
        for (rtype, rid), datas in resources.items():
            if rtype != pe_image.RT_BITMAP:
                continue
            if not self.expect(rid != "named", "a bitmap resource has a name, not a numeric id"):
                continue
            self.expect(len(datas) == 1, "bitmap 0x%x is present in %d languages" % (rid, len(datas)))
            found[rid] = self.bitmap_size(rid, datas[0])
        self.facts["bitmaps"] = len(found)
        self.check_version_info(resources.get((16, 1)))
        if self.bitmaps is None:
            return
        self.expect(sorted(found) == sorted(self.bitmaps), "bitmap ids %s, listed %s" % (
            [hex(i) for i in sorted(found)], [hex(i) for i in sorted(self.bitmaps)]))
        for rid, size in self.bitmaps.items():
            if rid in found and found[rid] is not None:
                self.expect(found[rid] == size, "bitmap 0x%x is %dx%d, listed %dx%d" % (rid, *found[rid], *size))

    def check_version_info(self, datas):
        """The version resource names the product, its version, what the
        gauge is and the gauge's name."""
        if not self.expect(datas, "no version-information resource"):
            return
        words = [w for w in datas[0].decode("utf-16-le", "replace").split("\0") if w]
        # Each key follows its record's three length and type words.
        strings = {words[i][3:]: words[i + 1] for i in range(len(words) - 1)}
        for key in ("ProductName", "ProductVersion", "FileVersion", "FileDescription"):
            self.expect(strings.get(key, "").strip(), "version information has no %s" % key)
        for key in ("InternalName", "GaugeName"):
            self.expect(strings.get(key) == self.name, "version information %s is %r, not %r" % (
                key, strings.get(key), self.name))

    def bitmap_size(self, rid, data):
        what = "bitmap 0x%x" % rid
        if not self.expect(len(data) >= 40, "%s: %d bytes, no bitmap header" % (what, len(data))):
            return None
        size, width, height, planes, bits, compression, _, _, _, used, _ = struct.unpack_from("<IiiHHIIiiII", data)
        self.expect(size == 40, "%s: header of %d bytes, not a BITMAPINFOHEADER" % (what, size))
        self.expect(planes == 1 and bits == 8, "%s: %d bits per pixel, not 8" % (what, bits))
        self.expect(compression == 0, "%s: compression %d, not uncompressed" % (what, compression))
        colours = used or 256
        self.expect(colours <= 256, "%s: %d palette entries" % (what, colours))
        need = size + 4 * colours + ((width * bits + 31) // 32) * 4 * abs(height)
        self.expect(width > 0 and height != 0 and len(data) >= need,
                    "%s: %d bytes, %dx%d at 8 bits needs %d" % (what, len(data), width, abs(height), need))
        return width, abs(height)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gau-dir", required=True)
    parser.add_argument("--gauge-list", help="the build's gauge_list.json (default: beside --gau-dir)")
    parser.add_argument("--source-dir", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args(argv)

    if not os.path.isdir(args.gau_dir):
        print("no Windows build in %s (run tools/win32/build.sh first); skipped" % args.gau_dir)
        return 77
    gauge_list = args.gauge_list or default_gauge_list(args.gau_dir)
    if not os.path.isfile(gauge_list):
        print("no gauge list %s (configure the native build first)" % gauge_list)
        return 1
    names = args.names or use_gauge_list(gauge_list)
    if args.names:
        use_gauge_list(gauge_list)
    objdump = shutil.which(args.objdump)
    if not objdump:
        print("%s not found: cannot check the callbacks' calling convention" % args.objdump)
        return 1

    failed = 0
    for name in names:
        path = os.path.join(args.gau_dir, name + ".gau")
        if not os.path.isfile(path):
            print("FAIL %s: %s was not built" % (name, path))
            failed += 1
            continue
        listed = os.path.join(args.source_dir, "resources", name, "bitmaps.txt")
        bitmaps = read_bitmap_list(listed) if os.path.isfile(listed) else None
        check = GaugeCheck(path, name, bitmaps, Disassembly(objdump, path)).run()
        status = "FAIL" if check.faults else "ok"
        note = "" if bitmaps is not None else " (no bitmap list: resources not compared)"
        print("%-4s %s: %d elements, %d bitmaps, returns of %d of %d callbacks traced%s" % (
            status, name, check.facts.get("elements", 0), check.facts.get("bitmaps", 0),
            getattr(check, "checked_callbacks", 0), getattr(check, "callbacks", 0), note))
        if args.verbose:
            print("     exports %s, ImportTable %s bytes" % (check.facts.get("exports"),
                                                            check.facts.get("import_table_size")))
            for dll, funcs in sorted(check.facts.get("imports", {}).items()):
                print("     %s: %s" % (dll, " ".join(funcs)))
        for fault in check.faults:
            print("     - " + fault)
        failed += bool(check.faults)
    print("%d of %d gauge files failed" % (failed, len(names)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
