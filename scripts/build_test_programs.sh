#!/usr/bin/env bash
# Builds the test programs of tests/programs into 32-bit PE images with their
# PDBs, the way an old Visual C++ would have built them, and writes NAME.exe
# and NAME.pdb into the output folder (default: tests/data/programs).
#
#   scripts/build_test_programs.sh [OUTPUT_FOLDER]
#
# The build is deterministic: the same sources give the same bytes wherever
# the checkout and the output folder lie. Everything is compiled in a
# temporary folder that mirrors tests/programs, and every path that reaches
# the objects or the PDB is a path below the fixed root /quarnix/tests/programs.
#
# Each C++ file goes through assembly: clang-cl writes a .s file,
# rewrite_program_asm.py lays it out as Visual C++ would (switch jump tables
# inside the function, no trap at the end of naked functions, real deleting
# destructors for abstract classes), and clang assembles the result. MASM
# files are assembled by llvm-ml. After linking, patch_pe.py sets the linker
# version (6.0, or 8.0 where the link line below says so), clears the no-SEH
# flag and recomputes the checksum.
#
# Compiler settings (close to Visual C++ 6 output: x87 only, no cmov, frame
# pointers kept, inc/dec, no tail calls, only functions marked inline are
# inlined):
#   /O2: shapes, control, callconv, floats, eh, signatures, members and the C++ part
#   of idioms
#   /Od: globals. At /Od clang stores outgoing arguments with mov [esp+n]
#   instead of pushing them, which no Visual C++ does; the debug-build code
#   shapes that matter (stack-slot switches, frames) are written by hand in
#   idioms instead.
#   Exceptions (/EHsc) only in eh and idioms; the others are built without
#   exception handling, as with Visual C++ 6 without /GX.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
sources=$repo/tests/programs
output=${1:-$repo/tests/data/programs}
mkdir -p "$output"
output=$(cd "$output" && pwd)

# Where the debug information says the sources and objects are.
debug_root=/quarnix/tests/programs

for tool in clang-cl-14 clang-14 lld-link-14 llvm-ml-14 llvm-dlltool-14 python3; do
  command -v "$tool" >/dev/null || { echo "build_test_programs: $tool is missing (run scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$sources/." "$work/"

common_flags=(--target=i686-pc-windows-msvc /c /Z7 /Zl /GR /Zc:threadSafeInit- -fno-builtin
  /Oy- /GS- /arch:IA32 /clang:-mtune=i386 /clang:-fno-unroll-loops /clang:-falign-loops=1
  /clang:-fno-optimize-sibling-calls
  /Brepro /W3 /WX)

# compile_cpp FOLDER FILE.cpp OPTIMISATION [extra clang-cl flags...]
compile_cpp() {
  local folder=$1 file=$2 opt=$3
  shift 3
  local base=${file%.cpp}
  local optimisation=(/Od)
  [ "$opt" = O2 ] && optimisation=(/O2 /Ob1)
  # -object-file-name keeps the temporary .s path out of the object name
  # (clang then leaves it empty in assembly output); the rewrite puts the
  # object's path there.
  (
    cd "$work/$folder"
    clang-cl-14 "${common_flags[@]}" "${optimisation[@]}" "$@" \
      /clang:-ffile-compilation-dir=$debug_root/$folder \
      /clang:-object-file-name=$debug_root/$folder/$base.obj \
      /clang:-S /clang:-masm=att /Fa"$base.raw.s" "$file"
    python3 "$repo/scripts/rewrite_program_asm.py" "$base.raw.s" "$base.s" "$debug_root/$folder/$base.obj"
    clang-14 --target=i686-pc-windows-msvc -march=i386 -mno-incremental-linker-compatible \
      -c "$base.s" -o "$base.obj"
  )
}

# assemble FOLDER FILE.asm
assemble() {
  local folder=$1 file=$2
  (cd "$work/$folder" && llvm-ml-14 -m32 /c /safeseh /Fo "${file%.asm}.obj" "$file" >/dev/null)
}

# link NAME LINKER_VERSION OBJECT...   (objects relative to the work folder)
link() {
  local name=$1 version=$2
  shift 2
  (
    cd "$work"
    lld-link-14 /nologo /machine:x86 /subsystem:console,4.0 /fixed /dynamicbase:no \
      /entry:mainCRTStartup /nodefaultlib /nxcompat:no /tsaware:no /merge:.CRT=.rdata \
      /debug /opt:ref /opt:noicf \
      /pdb:"$name.pdb" /pdbaltpath:%_PDB% /pdbsourcepath:$debug_root \
      /Brepro /out:"$name.exe" "$@" "${runtime_objects[@]}" kernel32.lib
    python3 "$repo/scripts/patch_pe.py" "$name.exe" "$version"
    cp "$name.exe" "$name.pdb" "$output/"
  )
}

# The runtime: start-up, heap, strings, console output, exception support and
# the helpers compiled code calls by name. Linked after each program's own
# objects, from its own folder, like a library.
(cd "$work" && llvm-dlltool-14 -m i386 -d kernel32.def -l kernel32.lib -k)
for file in startup heap string stdio eh; do
  compile_cpp runtime $file.cpp O2
done
assemble runtime helpers.asm
runtime_objects=(runtime/startup.obj runtime/heap.obj runtime/string.obj runtime/stdio.obj
  runtime/eh.obj runtime/helpers.obj)

# shapes: the bundled example (classes, virtual functions, single and
# multiple inheritance, constructors and destructors, a switch, loops, main).
for file in shapes printable main; do
  compile_cpp shapes $file.cpp O2
done
link shapes 6.0 shapes/shapes.obj shapes/printable.obj shapes/main.obj

# control: loops, conditions, a dense switch (jump table), sparse switches,
# goto, recursion, the stack probe and the 64-bit division helpers.
compile_cpp control control.cpp O2
link control 8.0 control/control.obj

# callconv: __cdecl, __stdcall, __fastcall, __thiscall, variadic functions,
# structures passed and returned by value, rep movsd copies.
compile_cpp callconv callconv.cpp O2
link callconv 6.0 callconv/callconv.obj

# floats: x87 arithmetic, comparisons and conversions.
compile_cpp floats floats.cpp O2
link floats 6.0 floats/floats.obj

# eh: try/catch, throw, rethrow, unwinding destructors (clang's own exception
# frames, function information of magic 0x19930522).
compile_cpp eh eh.cpp O2 /EHsc
link eh 8.0 eh/eh.obj

# globals: initialised data and arrays, tables, a global object (at /Od).
compile_cpp globals globals.cpp Od
link globals 6.0 globals/globals.obj

# members: classes without virtual functions whose members are objects built
# with arguments in the initialiser list and destroyed after the owner's body.
compile_cpp members members.cpp O2
link members 6.0 members/members.obj

# idioms: Visual C++ code shapes written by hand in MASM (jump and byte index
# tables in the code, compare chains, the exception-frame prolog with
# function information of magic 0x19930520, __EH_prolog, sbb booleans,
# fcomp / fnstsw / test ah, __ftol), a few of them again in naked functions
# that carry debug information, and the C++ code they call.
compile_cpp idioms main.cpp O2 /EHsc
compile_cpp idioms naked.cpp O2 /EHsc
assemble idioms idioms.asm
link idioms 6.0 idioms/main.obj idioms/naked.obj idioms/idioms.obj

# signatures: awkward signatures and declarations (function-pointer and
# array-pointer returns, signed char, long double, volatile, const, pointers
# to members, namespaces, static methods, operators, anonymous members).
compile_cpp signatures signatures.cpp O2
link signatures 6.0 signatures/signatures.obj

# statements: straight-line functions whose bodies are assignments, calls
# and returns (stores through pointers, member-by-member copies, a __thiscall
# call, an x87 product, int3, add/adc).
compile_cpp statements statements.cpp O2
link statements 6.0 statements/statements.obj

# modules: three modules that call one another (globals with and without
# initial values, a structure held by a class declared in a shared header,
# member and free functions), for the whole-program run.
for file in counter geometry main; do
  compile_cpp modules $file.cpp O2
done
link modules 8.0 modules/counter.obj modules/geometry.obj modules/main.obj

# strings: the inline string and memory loops of Visual C++ (strlen,
# strcat, memcpy, memset, memcmp) written by hand in MASM, and main.
compile_cpp strings main.cpp O2
assemble strings strings.asm
link strings 6.0 strings/main.obj strings/strings.obj

# interfaces: calls through a C-style interface (the object pushed first,
# a table structure named like the interface plus "Vtbl"), and arrays of
# objects built by the array iterator routines (in MASM).
compile_cpp interfaces interfaces.cpp O2
assemble interfaces iterators.asm
link interfaces 6.0 interfaces/interfaces.obj interfaces/iterators.obj

compile_cpp rewrites plain.cpp Od
compile_cpp rewrites classes.cpp O2
assemble rewrites copies.asm
link rewrites 6.0 rewrites/plain.obj rewrites/classes.obj rewrites/copies.obj

echo "build_test_programs: wrote $(ls "$output" | tr '\n' ' ')"
