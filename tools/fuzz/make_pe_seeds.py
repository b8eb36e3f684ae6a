#!/usr/bin/env python3
"""Writes the seeds of the `pe` fuzz harness: a real Windows gauge module
(.gau) and one damaged copy per way the loader used to fail on, each a
single-field change of the real file, named after what it changes.

  tools/fuzz/make_pe_seeds.py build/win32/Fallowtine.gau fuzz/corpus/pe

The list below (file name, change, what the loader must answer) is also
printed as `name<TAB>expected words`, or `loads`, for the tests."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "win32"))
import pe_image  # noqa: E402


def put(data, offset, fmt, value):
    struct.pack_into(fmt, data, offset, value)
    return data


class Module:
    def __init__(self, data):
        self.image = pe_image.PeImage(bytes(data))
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        (self.opt_size,) = struct.unpack_from("<H", data, pe + 20)
        self.opt = pe + 24
        self.table = self.opt + self.opt_size

    def section(self, name):
        for i, s in enumerate(self.image.sections):
            if s.name == name:
                return i, s
        raise KeyError(name)

    def header_of(self, name):
        return self.table + 40 * self.section(name)[0]

    def file_offset(self, rva):
        for s in self.image.sections:
            if s.rva <= rva < s.rva + max(s.vsize, s.raw_size):
                return s.raw_ptr + rva - s.rva
        raise ValueError(hex(rva))

    def tls(self):
        return self.file_offset(self.image.directories[9][0])


def cases(m, size):
    base = m.image.image_base
    text, rdata, data, reloc = (m.section(n)[1] for n in (".text", ".rdata", ".data", ".reloc"))
    tls = m.tls()
    end_of_image = base + ((m.image.image_size + 0xFFF) & ~0xFFF)
    E, D = "<I", "<H"
    return [
        # name, (offset, format, value) changes or a cut, expected words ("loads" when it must load)
        ("case09_cut_to_4k", "cut", 4096, "raw data beyond the end of the file"),
        ("case10_tls_index_in_headers", [(tls + 8, E, base + 0x300)], "loads"),
        ("case10_tls_index_in_text", [(tls + 8, E, base + text.rva + text.vsize + 4)], "loads"),
        ("case10_tls_index_in_rdata", [(tls + 8, E, base + rdata.rva + rdata.vsize + 4)], "loads"),
        ("case10_tls_index_in_reloc", [(tls + 8, E, base + reloc.rva)], "loads"),
        ("case11_tls_callbacks_in_last_bytes", [(tls + 12, E, end_of_image - 2)], "TLS callback list"),
        ("case12_entry_in_headers", [(m.opt + 16, E, 0x10)], "entry point 0x10 lies outside the module's code"),
        ("case12_entry_0x1", [(m.opt + 16, E, 0x1)], "entry point 0x1 lies outside"),
        ("case12_entry_in_data", [(m.opt + 16, E, data.rva)], "entry point"),
        ("case12_entry_in_rdata", [(m.opt + 16, E, rdata.rva + 8)], "entry point"),
        ("case12_text_not_executable", [(m.header_of(".text") + 36, E, text.flags & ~0x20000000)], "entry point"),
        ("case12_section_at_address_0", [(m.header_of(".data") + 12, E, 0)], "overlaps the headers"),
        ("case12_text_without_raw_data", [(m.header_of(".text") + 16, E, 0)], "has none in the file"),
        ("case12_import_directory_size_0", [(m.opt + 96 + 8 + 4, E, 0)], "import directory at 0x"),
        ("case12_import_directory_size_19", [(m.opt + 96 + 8 + 4, E, 19)], "smaller than one entry"),
        ("case12_raw_data_past_end", [(m.header_of(".reloc") + 20, E, size - 0x100)], "raw data beyond the end"),
        ("case13_headers_size_all_ones", [(m.opt + 60, E, 0xFFFFFFFF)], "SizeOfHeaders 0xFFFFFFFF runs past"),
        ("case13_headers_size_past_file", [(m.opt + 60, E, size + 1)], "SizeOfHeaders"),
        ("case14_tls_zero_fill_1_8_gb", [(tls + 16, E, 0x6C000000)], "TLS zero fill of 0x6C000000 bytes"),
        ("case14_tls_zero_fill_2_gb", [(tls + 16, E, 0x7FFFFFFF)], "TLS zero fill"),
        ("case14_tls_zero_fill_wraps", [(tls + 16, E, 0xFFFFFFFC)], "TLS zero fill"),
    ]


def main():
    source, out = sys.argv[1], sys.argv[2]
    original = open(source, "rb").read()
    m = Module(original)
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "seed_" + os.path.basename(source)), "wb") as f:
        f.write(original)
    for row in cases(m, len(original)):
        name, expected = row[0], row[-1]
        if row[1] == "cut":
            data = bytearray(original[:row[2]])
        else:
            data = bytearray(original)
            for offset, fmt, value in row[1]:
                put(data, offset, fmt, value)
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print("%s\t%s" % (name, expected))


if __name__ == "__main__":
    main()
