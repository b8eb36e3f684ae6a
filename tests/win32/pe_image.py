"""A small reader for 32-bit PE images (Windows DLLs): headers, sections,
exports, imports and resources, and reads of the loaded image by address.
Only what the gauge file checks need; no third-party packages."""

import struct

IMAGE_FILE_MACHINE_I386 = 0x14C
IMAGE_FILE_DLL = 0x2000
PE32_MAGIC = 0x10B
SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000
RT_BITMAP = 2


class PeError(Exception):
    pass


class Section:
    def __init__(self, name, vsize, rva, raw_size, raw_ptr, flags):
        self.name, self.vsize, self.rva = name, vsize, rva
        self.raw_size, self.raw_ptr, self.flags = raw_size, raw_ptr, flags

    @property
    def span(self):
        return max(self.vsize, self.raw_size)

    def holds(self, rva):
        return self.rva <= rva < self.rva + self.span

    @property
    def executable(self):
        return bool(self.flags & SCN_MEM_EXECUTE)

    @property
    def writable(self):
        return bool(self.flags & SCN_MEM_WRITE)


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise PeError("no MZ header")
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        (self.machine, nsections, _, _, _, opt_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        (self.magic,) = struct.unpack_from("<H", data, opt)
        if self.magic != PE32_MAGIC:
            raise PeError("not a PE32 (32-bit) optional header: 0x%x" % self.magic)
        (self.image_base,) = struct.unpack_from("<I", data, opt + 28)
        (self.image_size,) = struct.unpack_from("<I", data, opt + 56)
        (ndirs,) = struct.unpack_from("<I", data, opt + 92)
        self.directories = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(min(ndirs, 16))]
        self.sections = []
        for i in range(nsections):
            off = opt + opt_size + 40 * i
            name = data[off:off + 8].rstrip(b"\0").decode("ascii", "replace")
            vsize, rva, raw_size, raw_ptr = struct.unpack_from("<IIII", data, off + 8)
            (flags,) = struct.unpack_from("<I", data, off + 36)
            self.sections.append(Section(name, vsize, rva, raw_size, raw_ptr, flags))

    # --- the loaded image, by relative or absolute address ---

    def section_of(self, rva):
        for s in self.sections:
            if s.holds(rva):
                return s
        return None

    def read(self, rva, size):
        """Bytes of the loaded image; zero-filled where a section has no file data."""
        s = self.section_of(rva)
        if s is None or rva + size > s.rva + s.span:
            raise PeError("read of %d bytes at rva 0x%x outside the sections" % (size, rva))
        out = bytearray(size)
        start = rva - s.rva
        avail = max(0, min(size, s.raw_size - start))
        out[:avail] = self.data[s.raw_ptr + start:s.raw_ptr + start + avail]
        return bytes(out)

    def file_offset(self, rva):
        """Where the byte at rva is stored in the file (None if it has no file data)."""
        s = self.section_of(rva)
        if s is None or rva - s.rva >= s.raw_size:
            return None
        return s.raw_ptr + rva - s.rva

    def u32(self, rva):
        return struct.unpack("<I", self.read(rva, 4))[0]

    def s32(self, rva):
        return struct.unpack("<i", self.read(rva, 4))[0]

    def f64(self, rva):
        return struct.unpack("<d", self.read(rva, 8))[0]

    def f32(self, rva):
        return struct.unpack("<f", self.read(rva, 4))[0]

    def cstring(self, rva, limit=256):
        out = bytearray()
        while len(out) < limit:
            b = self.read(rva + len(out), 1)[0]
            if b == 0:
                return out.decode("latin-1")
            out.append(b)
        raise PeError("unterminated string at rva 0x%x" % rva)

    def rva_of(self, va):
        """Relative address of a pointer value stored in the image, or None if it points outside."""
        rva = va - self.image_base
        return rva if 0 <= rva < self.image_size and self.section_of(rva) else None

    # --- directories ---

    def exports(self):
        """{name: rva} of the export directory."""
        rva, size = self.directories[0]
        if not rva:
            return {}
        (_, _, _, _, _, _, nfuncs, nnames, funcs, names, ordinals) = struct.unpack(
            "<IIHHIIIIIII", self.read(rva, 40))
        out = {}
        for i in range(nnames):
            name = self.cstring(self.u32(names + 4 * i))
            (ordinal,) = struct.unpack("<H", self.read(ordinals + 2 * i, 2))
            if ordinal >= nfuncs:
                raise PeError("export %s has ordinal index %d beyond %d functions" % (name, ordinal, nfuncs))
            out[name] = self.u32(funcs + 4 * ordinal)
        if nfuncs != nnames:
            out["<%d unnamed exports>" % (nfuncs - nnames)] = 0
        return out

    def imports(self):
        """{dll name: [function names or '#ordinal']}."""
        rva, _ = self.directories[1]
        out = {}
        while rva:
            lookup, _, _, name, first = struct.unpack("<IIIII", self.read(rva, 20))
            if not (lookup or name or first):
                break
            dll = self.cstring(name)
            thunk = lookup or first
            names = []
            while True:
                entry = self.u32(thunk)
                if entry == 0:
                    break
                names.append("#%d" % (entry & 0xFFFF) if entry & 0x80000000 else self.cstring(entry + 2))
                thunk += 4
            out.setdefault(dll, []).extend(names)
            rva += 20
        return out

    def resources(self):
        """{(type, id): [data bytes per language]} for numeric types and ids."""
        root, _ = self.directories[2] if len(self.directories) > 2 else (0, 0)
        out = {}
        if not root:
            return out

        def entries(dir_rva):
            named, ids = struct.unpack("<HH", self.read(dir_rva + 12, 4))
            for i in range(named + ids):
                ident, offset = struct.unpack("<II", self.read(dir_rva + 16 + 8 * i, 8))
                yield ident, offset

        for type_id, type_off in entries(root):
            if type_id & 0x80000000 or not type_off & 0x80000000:
                continue  # named types are not ours
            for res_id, res_off in entries(root + (type_off & 0x7FFFFFFF)):
                if res_id & 0x80000000 or not res_off & 0x80000000:
                    out.setdefault((type_id, "named"), []).append(b"")
                    continue
                for _, lang_off in entries(root + (res_off & 0x7FFFFFFF)):
                    data_rva, size = struct.unpack("<II", self.read(root + lang_off, 8))
                    out.setdefault((type_id, res_id), []).append(self.read(data_rva, size))
        return out


def load(path):
    with open(path, "rb") as f:
        return PeImage(f.read())
