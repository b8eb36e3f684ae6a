#!/usr/bin/env python3
"""Shows that the gauge file check finds the faults it is there for: each
case damages one thing in a copy of a built .gau and expects the check to
name it; the undamaged copy must pass.

  check_gau_selftest.py --gau-dir DIR  (exit 77 when no .gau has been built)"""

import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_gau  # noqa: E402
import pe_image  # noqa: E402

GAU_DIR = None
OBJDUMP = shutil.which("i686-w64-mingw32-objdump")


def pick(names, prefer):
    for name in prefer:
        if name in names:
            return name
    return names[0] if names else None


class Subject:
    """One built gauge: its bytes and the addresses of its records."""

    def __init__(self, name):
        self.name = name
        with open(os.path.join(GAU_DIR, name + ".gau"), "rb") as f:
            self.data = f.read()
        img = self.img = pe_image.PeImage(self.data)
        exports = img.exports()
        self.import_table, self.linkage = exports["ImportTable"], exports["Linkage"]
        self.header = img.rva_of(img.u32(self.linkage + 24))
        self.root = img.rva_of(img.u32(img.rva_of(img.u32(self.header + 8))))
        self.service = img.rva_of(img.u32(self.header + 84))
        self.elements = [self.root]
        while True:
            nxt = img.u32(self.elements[-1] + 40)
            if not nxt:
                break
            self.elements.append(img.rva_of(img.u32(img.rva_of(nxt))))

    def patched(self, patches):
        data = bytearray(self.data)
        for rva, raw in patches:
            off = self.img.file_offset(rva)
            assert off is not None, "rva 0x%x has no file data" % rva
            data[off:off + len(raw)] = raw
        return bytes(data)

    def find(self, raw):
        return self.data.index(raw)


class DamagedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        names = sorted(f[:-4] for f in os.listdir(GAU_DIR) if f.endswith(".gau"))
        check_gau.use_gauge_list(check_gau.default_gauge_list(GAU_DIR))
        cls.current = Subject(pick([n for n in names if n not in check_gau.OLDER_GENERATION], []))
        older = [n for n in names if n in check_gau.OLDER_GENERATION]
        cls.older = Subject(pick(older, [])) if older else None
        cls.tmp = tempfile.mkdtemp()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def faults(self, subject, data, name=None):
        name = name or subject.name
        path = os.path.join(self.tmp, name + ".gau")
        with open(path, "wb") as f:
            f.write(data)
        dis = check_gau.Disassembly(OBJDUMP, path) if OBJDUMP else None
        return check_gau.GaugeCheck(path, name, None, dis).run().faults

    def assertFault(self, subject, data, text, name=None):
        faults = self.faults(subject, data, name)
        self.assertTrue(any(text in f for f in faults), "expected a fault about %r, got %s" % (text, faults))

    def test_built_files_pass(self):
        for subject in filter(None, (self.current, self.older)):
            with self.subTest(subject.name):
                self.assertEqual(self.faults(subject, subject.data), [])

    def test_damaged_records_are_named(self):
        s = self.current
        u32 = lambda v: struct.pack("<I", v)  # noqa: E731
        cases = [
            ("root previous element", [(s.root + 36, u32(s.img.image_base + s.root))], "previous element"),
            ("root previous position", [(s.root + 16, u32(5))], "previous position"),
            ("import table id", [(s.import_table, u32(0xE))], "ImportTable +0"),
            ("import table host word", [(s.import_table + 4, u32(0x1000))], "ImportTable: host/reserved word +4"),
            ("linkage version", [(s.linkage + 20, u32(0x700))], "Linkage version"),
            ("second gauge header", [(s.linkage + 28, u32(s.img.image_base + s.header))], "ended by NULL"),
            ("header version", [(s.header, u32(700))], "header version"),
            ("default size", [(s.header + 44, u32(0))], "default size"),
            ("routine in current generation", [(s.header + 12, u32(s.img.image_base + s.service))],
             "gauge routines set"),
            ("element's header pointer", [(s.root + 32, u32(0))], "gauge header pointer"),
            ("image flags", [(s.root + 48, u32(0x87))], "image flags"),
        ]
        if len(s.elements) > 1:
            nxt = s.img.rva_of(s.img.u32(s.root + 40))
            cases.append(("next list of two", [(nxt + 4, u32(s.img.image_base + s.root))], "more than one element"))
        with_var = [e for e in s.elements if s.img.u32(e) in (1, 2, 3, 4, 5, 6)]
        if with_var:
            e = with_var[0]
            cases.append(("source value in the image", [(e + 72, struct.pack("<d", 1.5))], "MODULE_VAR at +60"))
            cases.append(("source host pointer", [(e + 64, u32(4))], "MODULE_VAR at +60: pointer"))
        for what, patches, text in cases:
            with self.subTest(what):
                self.assertFault(s, s.patched(patches), text)

    def test_file_level_faults_are_named(self):
        s = self.current
        export = s.find(b"Linkage\0")
        data = bytearray(s.data)
        data[export:export + 7] = b"Linkagf"
        self.assertFault(s, bytes(data), "exports are")

        dll = s.find(b"msvcrt.dll\0")
        data = bytearray(s.data)
        data[dll:dll + 10] = b"msvcr7.dll"
        self.assertFault(s, bytes(data), "imports from msvcr7.dll")

        self.assertFault(s, s.data, "not the file name", name="Renamed")

        pe = struct.unpack_from("<I", s.data, 0x3C)[0]
        data = bytearray(s.data)
        struct.pack_into("<H", data, pe + 22, struct.unpack_from("<H", s.data, pe + 22)[0] & ~0x2000)
        self.assertFault(s, bytes(data), "not a DLL")

    @unittest.skipUnless(OBJDUMP, "needs the mingw objdump")
    def test_cdecl_callback_is_named(self):
        s = self.current
        dis = check_gau.Disassembly(OBJDUMP, os.path.join(GAU_DIR, s.name + ".gau"))
        # Turn the service callback's "ret $0xc" into "ret; nop; nop".
        entry = s.img.image_base + s.service
        todo, seen, ret_at = [entry], set(), None
        while todo and ret_at is None:
            addr = todo.pop()
            while addr is not None and addr not in seen:
                seen.add(addr)
                op, args = dis.insns[addr]
                if op == "ret" and args == "$0xc":
                    ret_at = addr
                    break
                if op.startswith("j") and args[:1].isdigit():
                    todo.append(int(args.split()[0], 16))
                    if op == "jmp":
                        break
                addr = dis.next.get(addr)
        self.assertIsNotNone(ret_at, "service callback has no 'ret $0xc'")
        self.assertFault(s, s.patched([(ret_at - s.img.image_base, b"\xc3\x90\x90")]), "service callback returns")

    def test_bitmap_list_is_compared(self):
        s = self.current
        resources = s.img.resources()
        bitmaps = {rid: data for (rtype, rid), (data, *_) in resources.items() if rtype == pe_image.RT_BITMAP}
        path = os.path.join(self.tmp, s.name + ".gau")
        with open(path, "wb") as f:
            f.write(s.data)
        listed = {rid: struct.unpack_from("<ii", data, 4) for rid, data in bitmaps.items()}
        listed = {rid: (w, abs(h)) for rid, (w, h) in listed.items()}
        missing = dict(listed)
        missing[0x7F00] = (10, 10)
        faults = check_gau.GaugeCheck(path, s.name, missing, None).run().faults
        self.assertTrue(any("bitmap ids" in f for f in faults), faults)
        if listed:
            rid = min(listed)
            wrong = dict(listed)
            wrong[rid] = (listed[rid][0] + 1, listed[rid][1])
            faults = check_gau.GaugeCheck(path, s.name, wrong, None).run().faults
            self.assertTrue(any("bitmap 0x%x is" % rid in f for f in faults), faults)
            self.assertEqual(check_gau.GaugeCheck(path, s.name, listed, None).run().faults, [])


def main():
    global GAU_DIR
    args = sys.argv[1:]
    if len(args) != 2 or args[0] != "--gau-dir":
        print(__doc__)
        return 2
    GAU_DIR = args[1]
    if not os.path.isdir(GAU_DIR) or not any(f.endswith(".gau") for f in os.listdir(GAU_DIR)):
        print("no .gau files in %s (run tools/win32/build.sh first); skipped" % GAU_DIR)
        return 77
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
