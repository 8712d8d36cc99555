#!/usr/bin/env python3
"""Checks the prototype lines of the names layer against the program databases.

For every procedure of every image with a PDB (the Visual C++ corpus and the
test programs), the procedure's function type is read from the PDB with
llvm-pdbutil and printed as a prototype line in the project's form; the line
the names layer prints for the same address (prototype_lines) must be the
same text, with the same calling convention, class and `this`. Procedures
that share their address with another one (identical code folded by the
linker) are left out: one name stands for all of them.

    check_prototypes.py [--allow N] PROTOTYPE_LINES DATA_FOLDER [IMAGE...]

IMAGE is a path below DATA_FOLDER; without any, every image of
DATA_FOLDER/corpus/msvc and DATA_FOLDER/programs whose PDB lies beside it.
Prints each disagreement and then "check_prototypes: N disagreements in M
procedures"; the exit status is 1 when N is above the allowance (0 unless
--allow says otherwise).
"""
import os
import re
import struct
import subprocess
import sys

PDBUTIL = os.environ.get("LLVM_PDBUTIL", "llvm-pdbutil-14")

# Primitive type indices, by the names the registry gives them.
PRIMITIVES = {
    0x03: "void", 0x08: "HRESULT", 0x10: "signed char", 0x11: "short", 0x12: "long", 0x13: "long long",
    0x20: "unsigned char", 0x21: "unsigned short", 0x22: "unsigned long", 0x23: "unsigned long long",
    0x30: "bool", 0x40: "float", 0x41: "double", 0x42: "long double", 0x70: "char", 0x71: "wchar_t",
    0x72: "short", 0x73: "unsigned short", 0x74: "int", 0x75: "unsigned int",
}

CONVENTIONS = {"cdecl": 0, "fastcall": 4, "stdcall": 7, "thiscall": 11}
CONVENTION_NAMES = {0: "__cdecl", 4: "__fastcall", 7: "__stdcall", 11: "__thiscall"}

RECORD = re.compile(r"^\s+0x([0-9A-F]+) \| (LF_\w+) \[size = \d+\](?: `(.*)`)?$")
ARGUMENT = re.compile(r"^\s+(?:0x([0-9A-F]+)(?: \(.*\))?|<no type>): `")
BYTES = re.compile(r"^\s+[0-9A-F]{4}: ((?:[0-9A-F]{2,8} ?)+)")
PROCEDURE = re.compile(r"^\s+\d+ \| S_[GL]PROC32 \[size = \d+\] `(.*)`$")
LOCATION = re.compile(r"addr = ([0-9A-F]{4}):(\d+)")
PROCEDURE_TYPE = re.compile(r"type = `0x([0-9A-F]+) ")


def type_index(text):
    """The index of a "0x1234 (name)" or "<no type>" field."""
    match = re.match(r"0x([0-9A-F]+)", text.strip())
    return int(match.group(1), 16) if match else 0


def fields(lines):
    """The "key = value" pairs of a record's lines."""
    found = {}
    for line in lines:
        for part in re.split(r", (?=[a-z#][a-z #]* = )", line.strip()):
            if " = " in part:
                key, value = part.split(" = ", 1)
                found[key.strip()] = value.strip()
    return found


def read_types(pdb):
    output = subprocess.run([PDBUTIL, "dump", "--types", "--type-data", pdb], check=True, capture_output=True,
                            text=True).stdout
    types = {}
    current = None
    for line in output.splitlines():
        match = RECORD.match(line)
        if match:
            current = {"leaf": match.group(2), "name": match.group(3), "lines": [], "args": [], "bytes": ""}
            types[int(match.group(1), 16)] = current
            continue
        if current is None:
            continue
        argument = ARGUMENT.match(line)
        if current["leaf"] == "LF_ARGLIST" and argument:
            current["args"].append(int(argument.group(1), 16) if argument.group(1) else 0)
        elif BYTES.match(line):
            current["bytes"] += BYTES.match(line).group(1).replace(" ", "")
        else:
            current["lines"].append(line)
    for record in types.values():
        record["fields"] = fields(record["lines"])
        array = re.search(r"size: (\d+), index type: (.*), element type: (0x[0-9A-F]+)", " ".join(record["lines"]))
        if record["leaf"] == "LF_ARRAY" and array:
            record["fields"].update({"size": array.group(1), "element type": array.group(3)})
    return types


def read_procedures(pdb):
    output = subprocess.run([PDBUTIL, "dump", "--symbols", pdb], check=True, capture_output=True,
                            text=True).stdout
    procedures = []
    lines = output.splitlines()
    for i, line in enumerate(lines):
        match = PROCEDURE.match(line)
        if not match or i + 2 >= len(lines):
            continue
        location = LOCATION.search(lines[i + 1])
        kind = PROCEDURE_TYPE.search(lines[i + 2])
        if location and kind:
            procedures.append((match.group(1), int(location.group(1), 16), int(location.group(2)),
                               int(kind.group(1), 16)))
    return procedures


def image_layout(path):
    """The image base and the virtual addresses of the sections."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    image_base = struct.unpack_from("<I", data, pe + 24 + 28)[0]
    table = pe + 24 + optional_size
    addresses = [struct.unpack_from("<I", data, table + 40 * i + 12)[0] for i in range(sections)]
    return image_base, addresses


class Printer:
    """Prints PDB types in the form of the project's prototype lines."""

    def __init__(self, types):
        self.types = types

    def record(self, index):
        return self.types.get(index)

    def modifiers(self, index):
        """(qualifier words, the index they qualify)."""
        words = []
        record = self.record(index)
        while record and record["leaf"] == "LF_MODIFIER":
            found = record["fields"].get("modifiers", "")
            words = [w for w in ("const", "volatile") if w in found] + words
            index = type_index(record["fields"].get("referent", ""))
            record = self.record(index)
        return words, index

    def name(self, index):
        """A type as it prints before a name ("const char*")."""
        return self.declaration(index, "")

    def declaration(self, index, inner):
        words, index = self.modifiers(index)
        qualifiers = " ".join(words)
        join = (lambda text: text + (" " + inner if inner else ""))
        if index < 0x1000:
            base = index & 0xFF
            pointer = (index >> 8) & 0xF
            text = PRIMITIVES.get(base, "<primitive %04X>" % index) + ("*" if pointer else "")
            return join((qualifiers + " " if qualifiers else "") + text)
        record = self.record(index)
        if record is None:
            return join("<missing %04X>" % index)
        leaf = record["leaf"]
        f = record["fields"]
        if leaf in ("LF_STRUCTURE", "LF_CLASS", "LF_UNION", "LF_ENUM"):
            return join((qualifiers + " " if qualifiers else "") + record["name"])
        if leaf == "LF_POINTER":
            mode = f.get("mode", "")
            referent = type_index(f.get("referent", ""))
            own = [w for w in ("const", "volatile") if w in f.get("opts", "")] + words
            suffix = "".join(" " + w for w in own)
            _, pointee = self.modifiers(referent)
            pointee_record = self.record(pointee)
            pointee_leaf = pointee_record["leaf"] if pointee_record else ""
            if mode == "data member pointer" or mode == "member fn pointer":
                owner = int.from_bytes(bytes.fromhex(record["bytes"][24:32]), "little")
                owner_name = self.record(owner)["name"] if self.record(owner) else "?"
                sigil = owner_name + "::*"
                if pointee_leaf in ("LF_PROCEDURE", "LF_MFUNCTION"):
                    # "int (__thiscall Pt::*name)(int)"
                    declarator = sigil + (suffix + (" " if inner else "") if suffix else "") + inner
                    return self.function(pointee, declarator, with_convention=True)
                return self.declaration(referent, sigil + suffix + (" " + inner if inner else ""))
            sigil = "&" if mode in ("ref", "rvalue ref") else "*"
            if not self.declarator_inside(pointee):
                return join(self.name(referent) + sigil + suffix)
            declarator = sigil + (suffix + (" " if inner else "") if suffix else "") + inner
            if pointee_leaf in ("LF_PROCEDURE", "LF_MFUNCTION"):
                return self.function(pointee, declarator, with_convention=True)
            if pointee_leaf == "LF_ARRAY":
                return self.declaration(referent, "(" + declarator + ")")
            return self.declaration(referent, declarator)
        if leaf == "LF_ARRAY":
            element = type_index(f.get("element type", ""))
            size = int(f.get("size", "0").split(",")[0]) if "size" in f else 0
            element_size = self.size(element)
            count = size // element_size if element_size else 0
            return self.declaration(element, inner + "[%d]" % count)
        if leaf in ("LF_PROCEDURE", "LF_MFUNCTION"):
            return self.function(index, inner, with_convention=False)
        return join("<%s %04X>" % (leaf, index))

    def declarator_inside(self, index):
        """A pointer whose innermost pointee is a function or an array."""
        for _ in range(16):
            _, index = self.modifiers(index)
            record = self.record(index)
            if record is None or record["leaf"] != "LF_POINTER":
                return record is not None and record["leaf"] in ("LF_PROCEDURE", "LF_MFUNCTION", "LF_ARRAY")
            if "member" in record["fields"].get("mode", ""):
                return False
            index = type_index(record["fields"].get("referent", ""))
        return False

    def arguments(self, index):
        """(argument type indices, variadic)."""
        record = self.record(index)
        arguments = list(record["args"]) if record else []
        if arguments == [0]:
            return [], False  # unprototyped: "()"
        variadic = bool(arguments) and arguments[-1] == 0
        if variadic:
            arguments.pop()
        return arguments, variadic

    def function(self, index, inner, with_convention):
        f = self.record(index)["fields"]
        arguments, variadic = self.arguments(type_index(f.get("param list", "")))
        texts = [self.name(a) for a in arguments]
        if variadic:
            texts.append("...")
        convention = CONVENTIONS.get(f.get("calling conv", ""), -1)
        keyword = CONVENTION_NAMES.get(convention, "")
        group = "(" + (keyword + " " if keyword else "") + inner + ")" if with_convention else inner
        return self.declaration(type_index(f.get("return type", "")), group + "(" + ", ".join(texts) + ")")

    def size(self, index):
        words, index = self.modifiers(index)
        if index < 0x1000:
            if (index >> 8) & 0xF:
                return 4
            return {0x10: 1, 0x20: 1, 0x70: 1, 0x30: 1, 0x11: 2, 0x21: 2, 0x71: 2, 0x72: 2, 0x73: 2,
                    0x13: 8, 0x23: 8, 0x41: 8, 0x42: 10}.get(index & 0xFF, 4)
        record = self.record(index)
        if record is None:
            return 0
        f = record["fields"]
        if record["leaf"] == "LF_POINTER":
            return 4
        if record["leaf"] == "LF_ARRAY":
            return int(f.get("size", "0").split(",")[0])
        if record["leaf"] == "LF_ENUM":
            return 4
        match = re.search(r"sizeof (\d+)", " ".join(record["lines"]))
        return int(match.group(1)) if match else 0

    def prototype(self, name, index, argument_names):
        """(prototype line, convention, class name, has this)."""
        f = self.record(index)["fields"]
        arguments, variadic = self.arguments(type_index(f.get("param list", "")))
        names = list(argument_names) + ["arg%d" % i for i in range(len(argument_names), len(arguments))]
        texts = [self.declaration(a, names[i]) for i, a in enumerate(arguments)]
        if variadic:
            texts.append("...")
        own = name + "(" + ", ".join(texts) + ")"
        class_name = ""
        has_this = False
        if self.record(index)["leaf"] == "LF_MFUNCTION":
            owner = self.record(type_index(f.get("class type", "")))
            class_name = owner["name"] if owner else ""
            has_this = type_index(f.get("this type", "")) != 0
        unqualified = name[len(class_name) + 2:] if class_name else name
        special = class_name and (unqualified.startswith("~") or unqualified == class_name.split("::")[-1])
        line = own if special else self.declaration(type_index(f.get("return type", "")), own)
        return line, CONVENTIONS.get(f.get("calling conv", ""), -1), class_name, has_this


def read_lines(tool, data, image):
    """address -> (convention, class, this, argument names, prototype)."""
    output = subprocess.run([tool, image], check=True, capture_output=True, text=True, cwd=data).stdout
    found = {}
    for line in output.splitlines():
        parts = line.split("\t")
        if len(parts) != 6 or parts[0] == "IMAGE":
            continue
        names = parts[4].split("|") if parts[4] else []
        found[int(parts[0], 16)] = (int(parts[1]), parts[2], parts[3] == "1", names, parts[5])
    return found


def check(tool, data, image):
    path = os.path.join(data, image)
    pdb = os.path.splitext(path)[0] + ".pdb"
    types = read_types(pdb)
    printer = Printer(types)
    image_base, sections = image_layout(path)
    ours = read_lines(tool, data, image)
    procedures = read_procedures(pdb)
    by_address = {}
    for name, section, offset, index in procedures:
        if 0 < section <= len(sections):
            by_address.setdefault(image_base + sections[section - 1] + offset, []).append((name, index))
    problems = []
    checked = 0
    for address, entries in sorted(by_address.items()):
        if len(entries) > 1 and len({e[0] for e in entries}) > 1:
            continue  # folded code: one name stands for several procedures
        name, index = entries[0]
        if index not in types:
            continue
        checked += 1
        if address not in ours:
            problems.append("%s %08X %s: no prototype line" % (image, address, name))
            continue
        convention, class_name, has_this, names, line = ours[address]
        if "deleting destructor'(" in line and "::~" in name:
            # Some compilers give a deleting destructor the destructor's name
            # and type; its line comes from its decorated name instead.
            checked -= 1
            continue
        expected = printer.prototype(name, index, names)
        got = (line, convention, class_name, has_this)
        if got != expected:
            problems.append("%s %08X\n    pdb:  %s  [conv %d, class '%s', this %d]\n    ours: %s  [conv %d, class '%s', this %d]"
                            % (image, address, expected[0], expected[1], expected[2], expected[3],
                               line, convention, class_name, has_this))
    return checked, problems


def main():
    arguments = sys.argv[1:]
    allowed = 0
    if len(arguments) >= 2 and arguments[0] == "--allow":
        allowed = int(arguments[1])
        arguments = arguments[2:]
    if len(arguments) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    tool, data = os.path.abspath(arguments[0]), os.path.abspath(arguments[1])
    images = arguments[2:]
    if not images:
        for folder in ("corpus/msvc", "programs"):
            root = os.path.join(data, folder)
            for entry in sorted(os.listdir(root)):
                stem, extension = os.path.splitext(entry)
                if extension in (".exe", ".dll") and os.path.exists(os.path.join(root, stem + ".pdb")):
                    images.append(folder + "/" + entry)
    total = 0
    problems = []
    for image in images:
        checked, found = check(tool, data, image)
        total += checked
        problems += found
    for problem in problems:
        print(problem)
    print("check_prototypes: %d disagreements in %d procedures" % (len(problems), total))
    return 1 if len(problems) > allowed else 0


if __name__ == "__main__":
    sys.exit(main())
