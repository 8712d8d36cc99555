#!/usr/bin/env python3
"""The corpus report: how far the decompiler gets on real compiler output.

Runs `quarnix probe` once per program (one process decompiles every function)
over the programs of the corpus that have a program database (their PDB
procedures in .text) and over the test programs (every function in .text),
and prints per program:
  - the procedures, and those in the user code (the module list's user-code range);
  - the traceable set: procedures without an fs: operand and without an
    instruction outside the tracer's handler table (decided here, from the
    instruction kinds the probe lists with whether the tracer handles each);
  - how many of the traceable set reach the "000" dump without an error line
    (and without a silent failure of node creation);
  - the branch-free procedures of the traceable set (no jump or loop
    instruction) and how many of them decompile to C++ (the "c00" dump) without
    an error line;
  - how many of the whole traceable set decompile to C++ without an error line;
  - for the test programs: of the functions with branches whose C++ source
    has no goto and that decompile without an error, how many print neither a
    goto nor a label;
  - for the test programs: the share of the decompiled functions whose text
    still names a stack temporary ("__$"), the share whose text holds a goto,
    and the share whose text compiles with `clang-14 -fsyntax-only` after a
    prelude (scripts/prelude/decompiled_prelude.h) and the program's own
    headers;
  - the five most frequent first errors in the traceable set;
  - the ten instructions outside the handler table met most often.

Exit status: 1 when a probe run failed (a crash, a sanitizer report) or when
the share of the traceable set that reaches "000" without an error is below
--floor (a percentage), else 0.
"""
import argparse
import collections
import os
import shutil
import subprocess
import sys
import tempfile

CORPUS_PROGRAMS = ["SimplePDB.exe", "nested_collided.exe", "xcpt4.exe", "xframe_eh_dll.dll", "xframe_eh_exe.exe"]
# Test-program functions whose source jumps with a goto (by decorated name);
# the functions written in assembly (their jumps are gotos) are read from the
# sources.
SOURCE_GOTOS = ["?FindInGrid@"]


def assembly_functions(sources):
    """The names of the procedures the test programs define in assembly."""
    names = set()
    for folder, _, files in os.walk(sources):
        for name in files:
            if not name.endswith(".asm"):
                continue
            with open(os.path.join(folder, name), errors="replace") as source:
                for line in source:
                    words = line.split()
                    if len(words) >= 2 and words[1].upper() == "PROC":
                        names.add(words[0])
    return names


class Function:
    def __init__(self, fields):
        self.start = fields[1]
        self.pdb = fields[2] == "1"
        self.user = fields[3] == "1"
        self.fs = fields[4] == "1"
        self.reached = fields[5] == "1"
        self.nodes_made = fields[6] == "1"
        self.compiled = fields[7] == "1"
        self.gotos = fields[8] == "1"
        self.kinds = []  # (itype, mnemonic, count, traced by the tracer's handler table)
        for item in fields[9].split(","):
            if item:
                itype, mnemonic, count, traced = item.split(":")
                self.kinds.append((int(itype), mnemonic, int(count), traced == "1"))
        self.error = "" if fields[10] == "-" else fields[10]
        self.name = fields[11] if len(fields) > 11 else ""
        self.cpp_path = fields[12] if len(fields) > 12 and fields[12] != "-" else ""
        self.text = ""
        if self.cpp_path and os.path.exists(self.cpp_path):
            with open(self.cpp_path, errors="replace") as cpp:
                self.text = cpp.read()
        # The driver does not decompile compiler-made and standard-library functions.
        self.skipped = self.error == "(skipped)"
        if not self.error and not self.reached:
            self.error = "(stopped before 000 without an error line)"
        elif not self.error and not self.nodes_made:
            self.error = "(node creation failed without an error line)"

    def traceable(self):
        return not self.skipped and not self.fs and all(traced for _, _, _, traced in self.kinds)

    def clean(self):
        return self.reached and self.nodes_made and not self.error

    def branch_free(self):
        return not any(53 <= itype <= 89 or mnemonic.startswith("loop") for itype, mnemonic, _, _ in self.kinds)

    def compiled_clean(self):
        return self.clean() and self.compiled


def probe(quarnix, image, work, every):
    """The functions of one program; None when the probe failed."""
    # The decompiler writes beside the image it reads (the debug directory's
    # dump): it reads a copy in the work folder.
    folder = os.path.join(work, os.path.basename(image))
    os.makedirs(folder)
    copy = os.path.join(folder, os.path.basename(image))
    shutil.copyfile(image, copy)
    pdb = os.path.splitext(image)[0] + ".pdb"
    if os.path.exists(pdb):
        shutil.copyfile(pdb, os.path.join(folder, os.path.basename(pdb)))
    command = [quarnix, "probe", copy, "--out", os.path.join(folder, "out")] + (["--all"] if every else [])
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "exitcode=99")
    env.setdefault("UBSAN_OPTIONS", "exitcode=99:print_stacktrace=1")
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True,
                            errors="replace")
    if result.returncode != 0:
        tail = "\n".join(result.stderr.splitlines()[-30:])
        print(f"  probe failed with status {result.returncode}:\n{tail}")
        return None
    return [Function(line.split("\t")) for line in result.stdout.splitlines() if line.startswith("F\t")]


CLANG = "clang-14"


def compiling_functions(functions, headers, work):
    """The functions whose text compiles after the prelude and the headers.

    One clang run checks a whole program: the texts follow each other in one
    file, and an error counts against the function whose lines it falls in."""
    prelude = os.path.join(os.path.dirname(os.path.abspath(__file__)), "prelude", "decompiled_prelude.h")
    lines = [f'#include "{prelude}"'] + [f'#include "{h}"' for h in headers]
    ranges = []
    for f in functions:
        first = len(lines) + 1
        lines.extend(f.text.splitlines())
        ranges.append((first, len(lines), f))
    source = os.path.join(work, "decompiled.cpp")
    with open(source, "w") as out:
        out.write("\n".join(lines) + "\n")
    command = [CLANG, "-fsyntax-only", "-x", "c++", "--target=i686-pc-windows-msvc", "-fms-extensions",
               "-fms-compatibility", "-ferror-limit=0", "-w", source]
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                errors="replace")
    except FileNotFoundError:
        return None
    failing = set()
    prefix = source + ":"
    for line in result.stderr.splitlines():
        if not line.startswith(prefix) or ": error:" not in line:
            continue
        number = int(line[len(prefix):].split(":", 1)[0])
        for first, last, f in ranges:
            if first <= number <= last:
                failing.add(id(f))
        if number < (ranges[0][0] if ranges else 0):
            return []  # the prelude or a header does not compile: nothing counts
    return [f for f in functions if id(f) not in failing]


def percent(part, whole):
    return 100.0 * part / whole if whole else 100.0


def report(name, functions, totals, test_program, assembly=frozenset(), headers=(), work=""):
    traceable = [f for f in functions if f.traceable()]
    clean = [f for f in traceable if f.clean()]
    print(f"{name}")
    print(f"  procedures:            {len(functions)}")
    print(f"  user-code procedures:  {sum(1 for f in functions if f.user)}")
    print(f"  skipped by the driver: {sum(1 for f in functions if f.skipped)}")
    print(f"  traceable:             {len(traceable)}")
    print(f"  traceable, reach 000 without an error: {len(clean)} ({percent(len(clean), len(traceable)):.1f}%)")
    print(f"  all, reach 000 without an error:       {sum(1 for f in functions if f.clean())}")
    straight = [f for f in traceable if f.branch_free()]
    compiled = [f for f in straight if f.compiled_clean()]
    print(f"  branch-free traceable: {len(straight)}, decompile without an error: {len(compiled)} "
          f"({percent(len(compiled), len(straight)):.1f}%)")
    decompiled = [f for f in traceable if f.compiled_clean()]
    print(f"  traceable, decompile without an error: {len(decompiled)} "
          f"({percent(len(decompiled), len(traceable)):.1f}%)")
    if test_program:
        branchy = [f for f in functions if f.compiled_clean() and not f.branch_free() and f.name not in assembly
                   and not any(f.name.startswith(g) for g in SOURCE_GOTOS)]
        plain = [f for f in branchy if not f.gotos]
        print(f"  with branches, decompiled, no goto in the source: {len(branchy)}, "
              f"without goto or label: {len(plain)} ({percent(len(plain), len(branchy)):.1f}%)")
        totals["branchy"] += len(branchy)
        totals["branchy_plain"] += len(plain)
        decompiled_text = [f for f in functions if f.compiled_clean() and f.text]
        temporaries = [f for f in decompiled_text if "__$" in f.text]
        with_goto = [f for f in decompiled_text if f.gotos]
        print(f"  decompiled: {len(decompiled_text)}, naming a stack temporary: {len(temporaries)} "
              f"({percent(len(temporaries), len(decompiled_text)):.1f}%), with a goto: {len(with_goto)} "
              f"({percent(len(with_goto), len(decompiled_text)):.1f}%)")
        compiling = compiling_functions(decompiled_text, headers, work) if decompiled_text else []
        if compiling is None:
            print(f"  compile check skipped: {CLANG} is missing")
            totals["compile_skipped"] += 1
        else:
            print(f"  compile with {CLANG} -fsyntax-only: {len(compiling)} "
                  f"({percent(len(compiling), len(decompiled_text)):.1f}%)")
            totals["compiling"] += len(compiling)
        totals["with_text"] += len(decompiled_text)
        totals["temporaries"] += len(temporaries)
        totals["with_goto"] += len(with_goto)
    errors = collections.Counter(f.error for f in traceable if f.error)
    if errors:
        print("  most frequent first errors (traceable set):")
        for text, count in errors.most_common(5):
            print(f"    {count:5d}  {text}")
    outside = collections.Counter()
    for f in functions:
        for itype, mnemonic, count, traced in f.kinds:
            if not traced:
                outside[f"{mnemonic} ({itype})"] += count
    if outside:
        print("  instructions outside the handler table:")
        for text, count in outside.most_common(10):
            print(f"    {count:5d}  {text}")
    totals["traceable"] += len(traceable)
    totals["clean"] += len(clean)
    totals["procedures"] += len(functions)
    totals["straight"] += len(straight)
    totals["straight_compiled"] += len(compiled)
    totals["decompiled"] += len(decompiled)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quarnix", default=os.path.join(root, "build-test", "app", "quarnix"))
    parser.add_argument("--corpus", default=os.path.join(root, "tests", "data", "corpus", "msvc"))
    parser.add_argument("--programs", default=os.path.join(root, "tests", "data", "programs"))
    parser.add_argument("--floor", type=float, default=0.0,
                        help="fail when fewer than this percentage of the traceable set reach 000 without an error")
    args = parser.parse_args()

    images = [(os.path.join(args.corpus, p), False) for p in CORPUS_PROGRAMS]
    images += [(os.path.join(args.programs, p), True)
               for p in sorted(os.listdir(args.programs)) if p.endswith((".exe", ".dll"))]
    assembly = assembly_functions(os.path.join(root, "tests", "programs"))
    totals = collections.Counter()
    failed = False
    with tempfile.TemporaryDirectory(prefix="quarnix_corpus_") as work:
        for image, every in images:
            functions = probe(args.quarnix, image, work, every)
            if functions is None:
                print(os.path.basename(image))
                failed = True
                continue
            stem = os.path.splitext(os.path.basename(image))[0]
            sources = os.path.join(root, "tests", "programs", stem)
            headers = sorted(os.path.join(sources, h) for h in os.listdir(sources)
                             if h.endswith(".h")) if every and os.path.isdir(sources) else []
            report(os.path.basename(image), functions, totals, every, assembly, headers,
                   os.path.join(work, os.path.basename(image)))
    share = percent(totals["clean"], totals["traceable"])
    print(f"total: {totals['procedures']} procedures, {totals['traceable']} traceable, "
          f"{totals['clean']} reach 000 without an error ({share:.1f}%; floor {args.floor:.1f}%)")
    straight_share = percent(totals["straight_compiled"], totals["straight"])
    print(f"branch-free: {totals['straight']} traceable, {totals['straight_compiled']} decompile without an error "
          f"({straight_share:.1f}%)")
    print(f"traceable: {totals['traceable']}, decompile without an error: {totals['decompiled']} "
          f"({percent(totals['decompiled'], totals['traceable']):.1f}%)")
    print(f"test programs, with branches and decompiled: {totals['branchy']}, without goto or label: "
          f"{totals['branchy_plain']} ({percent(totals['branchy_plain'], totals['branchy']):.1f}%)")
    whole = totals["with_text"]
    print(f"test programs, decompiled: {whole}, naming a stack temporary: {totals['temporaries']} "
          f"({percent(totals['temporaries'], whole):.1f}%), with a goto: {totals['with_goto']} "
          f"({percent(totals['with_goto'], whole):.1f}%)")
    if not totals["compile_skipped"]:
        print(f"test programs, decompiled text that compiles: {totals['compiling']} "
              f"({percent(totals['compiling'], whole):.1f}%)")
    if failed:
        print("FAILED: a probe run failed")
        return 1
    if share < args.floor:
        print("FAILED: below the floor")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
