#!/usr/bin/env python3
"""Runs the Windows gauge files (.gau, each executed from its own bytes by
panel-win32 under qemu-i386) and the native modules (.so) side by side and
requires byte-identical output.

  compare_builds.py examples --build DIR --source DIR
      every example scenario and the example airliner's flights (drawing
      steps skipped), through `panel run` with --modules DIR/gauges and
      --modules DIR/win32;
  compare_builds.py traces --build DIR --source DIR HARNESS [SHARD/SHARDS]
      the saved inputs of a gauge fuzz harness (gauge or gauge_flight):
      per input, a hash of the panel's state after every batch of frames;
  compare_builds.py faults --build DIR --source DIR
      damaged copies of a .gau file end with one line 'panel: ...', and
      every saved damaged copy of fuzz/corpus/pe (fuzz/pe_cases.tsv) is
      refused so, or loads;
  compare_builds.py relocated --build DIR --source DIR
      two modules wanting the same image base: the second is relocated and
      still behaves as its native build;
  compare_builds.py contained --build DIR --source DIR
      the faulting gauge (tests/fixtures/FixtureFault.cpp cross-built into
      DIR/win32-fixtures) beside a good one: a fault in its element
      callback, its mouse routine or its start-up ends `panel run` with one
      line naming the gauge, the call and the signal, a status that is no
      signal's, and no core file;
  compare_builds.py areas --build DIR --source DIR
      every gauge's mouse areas as `panel inspect` shows them, names
      included (a table in the .so, a resource in the .gau): the same, and
      every area of the native build named.

Exit 0: same; 1: differences (listed); 77: the .gau files, panel-win32 or
qemu-i386 are missing."""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77


def need(build):
    gau = os.path.join(build, "win32")
    missing = []
    if not os.path.isdir(gau) or not any(f.endswith(".gau") for f in os.listdir(gau)):
        missing.append("the .gau files (tools/win32/build.sh)")
    if not os.access(os.path.join(build, "bin", "panel-win32"), os.X_OK):
        missing.append("panel-win32")
    if not (shutil.which("qemu-i386") or shutil.which("qemu-i386-static")):
        missing.append("qemu-i386 (Debian package qemu-user)")
    if missing:
        print("skipped: no " + ", no ".join(missing))
        sys.exit(SKIP)


def run(cmd, cwd=None, env=None):
    p = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")


def first_difference(a, b):
    la, lb = a.decode().splitlines(), b.decode().splitlines()
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            j = next(k for k in range(min(len(x), len(y)) + 1) if k == min(len(x), len(y)) or x[k] != y[k])
            return "line %d, column %d: native ...%s... / .gau ...%s..." % (
                i + 1, j + 1, x[max(0, j - 40):j + 40], y[max(0, j - 40):j + 40])
    return "native %d line(s), .gau %d line(s)" % (len(la), len(lb))


def compare_panel_runs(build, label, args, cwd):
    panel = os.path.join(build, "bin", "panel")
    native = run([panel, "run"] + args + ["--no-drawing", "--modules", os.path.join(build, "gauges")], cwd)
    windows = run([panel, "run"] + args + ["--modules", os.path.join(build, "win32")], cwd)
    if native[0] != 0 or windows[0] != 0:
        return ["%s: exit %d (native) / %d (.gau): %s%s" % (label, native[0], windows[0], native[2], windows[2])]
    if native[1] != windows[1]:
        return ["%s: dumps differ at %s" % (label, first_difference(native[1], windows[1]))]
    return []


def examples(build, source):
    faults, runs = [], 0
    examples_dir = os.path.join(source, "examples")
    airliner = os.path.join(examples_dir, "airliner")
    with tempfile.TemporaryDirectory() as cwd:
        for name in sorted(os.listdir(examples_dir)):
            if name.endswith(".json"):
                faults += compare_panel_runs(build, name, [os.path.join(examples_dir, name)], cwd)
                runs += 1
        for name in sorted(os.listdir(airliner)):
            if name.endswith(".json"):
                args = [os.path.join(airliner, name), "--panel-cfg", os.path.join(airliner, "panel.cfg")]
                faults += compare_panel_runs(build, "airliner/" + name, args, cwd)
                runs += 1
    return faults, "%d scenario(s)" % runs


def traces(build, source, harness, shard):
    corpus = os.path.join(source, "fuzz", "corpus", harness)
    inputs = sorted(os.listdir(corpus))
    index, count = (int(x) for x in shard.split("/"))
    picked = inputs[index - 1::count] if harness == "gauge" else inputs  # the flight carries state: all, in order
    with tempfile.TemporaryDirectory() as tmp:
        for name in picked:
            os.symlink(os.path.join(corpus, name), os.path.join(tmp, name))
        native = run([os.path.join(build, "bin", harness + "_trace"), os.path.join(build, "gauges"), tmp])
        qemu = shutil.which("qemu-i386") or shutil.which("qemu-i386-static")
        program = os.path.join(build, "bin", harness.replace("_", "-") + "-trace-win32")
        windows = run([qemu, program, os.path.join(build, "win32"), tmp])
    if native[0] != 0 or windows[0] != 0:
        return ["%s trace: exit %d (native) / %d (.gau): %s%s" % (harness, native[0], windows[0], native[2][-400:],
                                                                 windows[2][-400:])], ""
    a, b = native[1].decode().splitlines(), windows[1].decode().splitlines()
    faults = ["%s: input %s differs (rerun both traces with --full on it)" % (harness, x.split()[0])
              for x, y in zip(a, b) if x != y]
    if len(a) != len(b):
        faults.append("%s: %d native line(s), %d .gau line(s)" % (harness, len(a), len(b)))
    return faults, "%d input(s)" % len(a)


# ---- damaged copies of a .gau file ----

def pe_offsets(data):
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    (nsections, opt_size) = struct.unpack_from("<H12xH", data, pe + 6)
    opt = pe + 24
    sections = []
    for i in range(nsections):
        off = opt + opt_size + 40 * i
        vsize, rva, raw_size, raw_ptr = struct.unpack_from("<IIII", data, off + 8)
        sections.append((rva, max(vsize, raw_size), raw_ptr))
    return opt, sections


def file_offset(data, rva):
    _, sections = pe_offsets(data)
    for s_rva, size, raw in sections:
        if s_rva <= rva < s_rva + size:
            return raw + rva - s_rva
    raise ValueError("rva 0x%x in no section" % rva)


def replace_once(data, old, new):
    at = data.find(old)
    if at < 0:
        raise ValueError("%r not in the file" % old)
    data[at:at + len(old)] = new
    return data


def damaged_relocations(data):
    opt, _ = pe_offsets(data)
    (rva, _) = struct.unpack_from("<II", data, opt + 96 + 8 * 5)
    struct.pack_into("<I", data, file_offset(data, rva) + 4, 0x7FFFFFF0)  # first block's size
    return data


FAULTS = [
    # (what, damage, words the one-line message must hold)
    ("unknown import", lambda d: replace_once(d, b"Sleep\0", b"Sleeq\0"),
     ["imports Sleeq from KERNEL32.dll", "does not provide"]),
    ("damaged relocation table", damaged_relocations, ["relocation table is damaged"]),
    ("missing export", lambda d: replace_once(d, b"Linkage\0", b"Linkagf\0"), ["exports no ImportTable or Linkage"]),
    ("not a module", lambda d: bytearray(b"MZ" + bytes(62)), ["not a Windows module"]),
    # The area names resource, which only the .rsrc section holds.
    ("area names run together", lambda d: replace_once(d, b"up\0decision height", b"up decision height"),
     ["its area names list 1 name(s); its mouse list has 2 area(s)"]),
    ("area name with a tab", lambda d: replace_once(d, b"height, up\0", b"height,\tup\0"),
     ["its area names hold a control character"]),
    ("area names without their end", lambda d: replace_once(d, b"height, down\0", b"height, downs"),
     ["its area names do not end with a NUL"]),
]


def inspect_copy(build, gauge, data):
    """`panel inspect` of one gauge whose .gau file holds `data`."""
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, gauge + ".gau"), "wb") as f:
            f.write(data)
        return run([os.path.join(build, "bin", "panel"), "inspect", gauge, "--modules", tmp])


def refused(gauge, what, words, result):
    code, out, err = result
    lines = err.splitlines()
    if code != 1 or out or len(lines) != 1 or not lines[0].startswith("panel: " + gauge) or \
            not all(w in lines[0] for w in words):
        return ["%s: expected one line 'panel: %s...' with %s, got exit %d: %r" % (what, gauge, words, code, err)]
    return []


def saved_damaged_files(source):
    """(file, words) of fuzz/pe_cases.tsv: damaged copies of Fallowtine.gau
    and the words of their refusal, or "loads"."""
    with open(os.path.join(source, "fuzz", "pe_cases.tsv")) as f:
        return [tuple(line.rstrip("\n").split("\t", 1)) for line in f if "\t" in line]


def faults(build, source_dir):
    found = []
    source = os.path.join(build, "win32", "Halvenor.gau")
    for what, damage, words in FAULTS:
        with open(source, "rb") as f:
            data = damage(bytearray(f.read()))
        found += refused("Halvenor", what, words, inspect_copy(build, "Halvenor", data))
    cases = saved_damaged_files(source_dir)
    for name, words in cases:
        with open(os.path.join(source_dir, "fuzz", "corpus", "pe", name), "rb") as f:
            result = inspect_copy(build, "Fallowtine", f.read())
        if words != "loads":
            found += refused("Fallowtine", name, [words], result)
        elif result[0] != 0 or not result[1] or result[2]:
            found.append("%s: expected to load, got exit %d: %r" % (name, result[0], result[2]))
    # Without qemu-i386 the native panel says what to install.
    with tempfile.TemporaryDirectory() as empty:
        code, out, err = run([os.path.join(build, "bin", "panel"), "inspect", "Halvenor", "--modules",
                              os.path.join(build, "win32")], env=dict(os.environ, PATH=empty))
    if code != 1 or out or len(err.splitlines()) != 1 or "qemu-i386" not in err or "qemu-user" not in err:
        found.append("without qemu-i386: expected one line naming qemu-i386 and qemu-user, got exit %d: %r" % (code, err))
    return found, "%d damaged file(s), qemu-i386 missing" % (len(FAULTS) + len(cases))


def rebased(data, new_base):
    """The file as the linker would have made it for another image base:
    every address its relocation table lists moved by the difference."""
    opt, _ = pe_offsets(data)
    (old_base,) = struct.unpack_from("<I", data, opt + 28)
    (rva, size) = struct.unpack_from("<II", data, opt + 96 + 8 * 5)
    delta, at = (new_base - old_base) & 0xFFFFFFFF, file_offset(data, rva)
    end = at + size
    while at < end:
        page, block = struct.unpack_from("<II", data, at)
        for i in range((block - 8) // 2):
            (entry,) = struct.unpack_from("<H", data, at + 8 + 2 * i)
            if entry >> 12 == 3:
                where = file_offset(data, page + (entry & 0xFFF))
                (value,) = struct.unpack_from("<I", data, where)
                struct.pack_into("<I", data, where, (value + delta) & 0xFFFFFFFF)
        at += block
    struct.pack_into("<I", data, opt + 28, new_base)
    return data


def relocated(build, source):
    """Kestrovel made to want Halvenor's image base: loaded after Halvenor it
    must be relocated, and the panel's dumps still match the native ones."""
    with tempfile.TemporaryDirectory() as tmp:
        gau = os.path.join(tmp, "win32")
        os.makedirs(gau)
        for name in os.listdir(os.path.join(build, "win32")):
            if name.endswith(".gau"):
                shutil.copy(os.path.join(build, "win32", name), gau)
        with open(os.path.join(gau, "Halvenor.gau"), "rb") as f:
            h = f.read()
        opt, _ = pe_offsets(h)
        (base,) = struct.unpack_from("<I", h, opt + 28)
        with open(os.path.join(gau, "Kestrovel.gau"), "r+b") as f:
            k = rebased(bytearray(f.read()), base)
            f.seek(0)
            f.write(k)
        scenario = os.path.join(source, "examples", "nd_ils_approach.json")
        fake_build = os.path.join(tmp, "build")
        os.makedirs(fake_build)
        for d in ("bin", "gauges"):
            os.symlink(os.path.join(os.path.abspath(build), d), os.path.join(fake_build, d))
        os.symlink(gau, os.path.join(fake_build, "win32"))
        with open(os.path.join(tmp, "both.json"), "w") as f:
            f.write(open(scenario).read().replace('"panel": [', '"panel": ["Halvenor", ', 1))
        found = compare_panel_runs(fake_build, "relocated Kestrovel", [os.path.join(tmp, "both.json")], tmp)
    return found, "one relocated module"


# ---- faults inside a .gau's code, contained ----

# The good gauge runs a frame, then the faulting one is told its kind of
# fault through its own name (1 null pointer, 2 division by zero, 3 abort,
# 4 illegal instruction, 5 stack overflow).
def beside_a_good_gauge(kind):
    return {"panel": ["Orlenbay", "FixtureFault"],
            "steps": [{"frames": 1}, {"write": {"fxfault": kind}}, {"frames": 1}]}


CALLBACK = "step 3: FixtureFault faulted in its element callback 1: "
CONTAINED = [
    # (what, fixture folder, scenario, the one line after "panel: ")
    ("null pointer in a callback", "", beside_a_good_gauge(1), CALLBACK + "SIGSEGV (invalid memory access)"),
    ("division by zero in a callback", "", beside_a_good_gauge(2), CALLBACK + "SIGFPE (arithmetic fault)"),
    ("abort in a callback", "", beside_a_good_gauge(3), CALLBACK + "SIGABRT (aborted)"),
    ("illegal instruction in a callback", "", beside_a_good_gauge(4), CALLBACK + "SIGILL (illegal instruction)"),
    ("stack overflow in a callback", "", beside_a_good_gauge(5), CALLBACK + "SIGSEGV (invalid memory access)"),
    ("null pointer in a mouse routine", "",
     {"panel": ["Orlenbay", "FixtureFault"], "steps": [{"frames": 1}, {"click": {"gauge": "FixtureFault", "area": 1}}]},
     "step 2: FixtureFault faulted in its mouse area 1: SIGSEGV (invalid memory access)"),
    ("null pointer at start-up", "fault-at-load", {"panel": ["Orlenbay", "FixtureFault"], "steps": [{"frames": 1}]},
     "FixtureFault faulted in its load: SIGSEGV (invalid memory access)"),
]


def contained(build):
    build = os.path.abspath(build)
    fixtures = os.path.join(build, "win32-fixtures")
    if not os.path.isfile(os.path.join(fixtures, "FixtureFault.gau")):
        print("skipped: no %s/FixtureFault.gau (tools/win32/build.sh)" % fixtures)
        sys.exit(SKIP)
    found = []
    for what, folder, scenario, message in CONTAINED:
        with tempfile.TemporaryDirectory() as tmp:
            modules, cwd = os.path.join(tmp, "modules"), os.path.join(tmp, "cwd")
            os.makedirs(modules)
            os.makedirs(cwd)
            shutil.copy(os.path.join(fixtures, folder, "FixtureFault.gau"), modules)
            shutil.copy(os.path.join(build, "win32", "Orlenbay.gau"), modules)
            with open(os.path.join(tmp, "s.json"), "w") as f:
                json.dump(scenario, f)
            code, out, err = run([os.path.join(build, "bin", "panel"), "run", os.path.join(tmp, "s.json"),
                                  "--modules", modules], cwd)
            left = os.listdir(cwd)  # qemu writes qemu_*.core for a guest that dies of a signal
        if code < 1 or code > 127 or out or err != "panel: %s\n" % message or left:
            found.append("%s: expected one line 'panel: %s', status 1 to 127, no file; got exit %d, %d byte(s) "
                         "out, %r, files %s" % (what, message, code, len(out), err, left))
    return found, "%d fault(s) in a .gau" % len(CONTAINED)


def mouse_areas(build, gauge, folder):
    code, out, err = run([os.path.join(build, "bin", "panel"), "inspect", gauge, "--modules",
                          os.path.join(build, folder)])
    if code != 0:
        return None, "%s (%s): exit %d: %s" % (gauge, folder, code, err.strip())
    return json.loads(out)["mouse"], None


def areas(build):
    found, named = [], 0
    with open(os.path.join(build, "gauge_list.json")) as f:
        gauges = [g["name"] for g in json.load(f)]
    for gauge in gauges:
        native, fault = mouse_areas(build, gauge, "gauges")
        windows, fault2 = mouse_areas(build, gauge, "win32")
        if fault or fault2:
            found += [x for x in (fault, fault2) if x]
            continue
        children = [m for m in native if m["kind"] == "child"]
        found += ["%s: area %d has no name in the native build" % (gauge, m["area"]) for m in children if not m["name"]]
        named += len(children)
        if native != windows:
            found.append("%s: the mouse areas differ: native %s / .gau %s" % (
                gauge, [m.get("name") for m in children], [m.get("name") for m in windows if m["kind"] == "child"]))
    return found, "%d gauge(s), %d named area(s)" % (len(gauges), named)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("what", choices=["examples", "traces", "faults", "relocated", "areas", "contained"])
    ap.add_argument("harness", nargs="?")
    ap.add_argument("shard", nargs="?", default="1/1")
    ap.add_argument("--build", required=True)
    ap.add_argument("--source")
    a = ap.parse_args()
    need(a.build)
    if a.what == "examples":
        found, done = examples(a.build, a.source)
    elif a.what == "traces":
        found, done = traces(a.build, a.source, a.harness, a.shard)
    elif a.what == "faults":
        found, done = faults(a.build, a.source)
    elif a.what == "areas":
        found, done = areas(a.build)
    elif a.what == "contained":
        found, done = contained(a.build)
    else:
        found, done = relocated(a.build, a.source)
    for line in found:
        print(line)
    print("%s: %s, %d difference(s)" % (a.what, done, len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
