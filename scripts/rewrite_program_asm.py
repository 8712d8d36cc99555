#!/usr/bin/env python3
"""Rewrites the assembly that clang-cl emits for a test program so that the
object it assembles into is laid out the way Visual C++ lays out its code.

Three rewrites, all on the text of the .s file (AT&T syntax):

1. Jump tables. clang places the address table of a switch in .rdata, after
   the function. Visual C++ places it in the code, right behind the
   function's last instruction and inside the function's extent. Every table
   is moved there: before the function's end label, in the function's own
   code section, aligned to 4 bytes.

2. Naked functions. clang ends the body of a naked function with a trap
   instruction (ud2) after the inline assembly; Visual C++ emits nothing
   there. The trap that directly follows the inline assembly at the very end
   of a function is dropped.

3. Deleting destructors of abstract classes. No object of an abstract class
   is ever created, so clang fills its scalar deleting destructor with a trap.
   Visual C++ emits the usual body, and the class's virtual-function table
   points at it. The trap is replaced by that body, in the shape clang gives
   it for any other class: call the destructor, free the object when the flag
   argument asks for it, answer the object.

4. Object name. clang writes the S_OBJNAME record of the debug information
   with an empty name when it emits assembly, and the assembler does not fill
   it in. Visual C++ records the object file's path there, and the debugger's
   module list is built from it, so the record is given OBJECT_NAME.

5. Frame addresses. Unoptimised, clang computes the address of a frame slot
   plus a constant in two steps (leal N(%ebp), %reg, then addl $K, %reg);
   Visual C++ folds the constant into the displacement. The pair becomes
   leal N+K(%ebp), %reg.

Usage: rewrite_program_asm.py INPUT.s OUTPUT.s OBJECT_NAME
"""

import re
import sys

TEXT_SECTION = re.compile(r'^\s*(\.text\b|\.section\s+\.text\b)')
DATA_SECTION = re.compile(r'^\s*\.section\s+\.rdata\b')
TABLE_LABEL = re.compile(r'^LJTI\d+_\d+:')
TABLE_BODY = re.compile(r'^\s*(\.p2align\b|\.long\s|#)|^\s*$')
FUNCTION_END = re.compile(r'^Lfunc_end\d+:')
FPO_END = re.compile(r'^\s*\.cv_fpo_endproc\b')
INLINE_ASM_END = re.compile(r'^\s*#NO_APP\b')
TRAP = re.compile(r'^\s*ud2\b')
TEMPORARY_LABEL = re.compile(r'^Ltmp\d+:')
DELETING_DESTRUCTOR = re.compile(r'^"\?\?_G(.+)@@UAEPAXI@Z":')

DELETING_DESTRUCTOR_BODY = """\tpushl\t%esi
\tmovl\t%ecx, %esi
\tcalll\t"??1{cls}@@UAE@XZ"
\tcmpl\t$0, 8(%ebp)
\tje\tLdeleting_done{n}
\tpushl\t%esi
\tcalll\t"??3@YAXPAX@Z"
\taddl\t$4, %esp
Ldeleting_done{n}:
\tmovl\t%esi, %eax
\tpopl\t%esi
\tpopl\t%ebp
\tretl\t$4
"""


def take_table(lines, start):
    """Answers (end, table lines) for a jump-table block that begins with a
    .rdata section line at start, or (start, None) when it is something else."""
    i = start + 1
    while i < len(lines) and lines[i].strip().startswith('.p2align'):
        i += 1
    if i >= len(lines) or not TABLE_LABEL.match(lines[i]):
        return start, None
    table = []
    while i < len(lines) and (TABLE_LABEL.match(lines[i]) or TABLE_BODY.match(lines[i])):
        if not lines[i].strip().startswith('#') and lines[i].strip():
            table.append(lines[i])
        i += 1
    body = [line for line in table if not line.strip().startswith('.p2align')]
    return i, ['\t.p2align\t2, 0x90\n'] + body


def move_jump_tables(lines):
    out = []
    text_section = None
    i = 0
    while i < len(lines):
        line = lines[i]
        if TEXT_SECTION.match(line):
            text_section = line
        if DATA_SECTION.match(line):
            end, table = take_table(lines, i)
            if table is not None:
                if text_section is None:
                    raise SystemExit('jump table outside any function')
                # Insert before the end of the function: before its
                # .cv_fpo_endproc when it has one, else before its end label.
                at = len(out)
                while at > 0 and not FUNCTION_END.match(out[at - 1]):
                    at -= 1
                if at == 0:
                    raise SystemExit('jump table without a function end')
                at -= 1
                while at > 0 and FPO_END.match(out[at - 1]):
                    at -= 1
                out[at:at] = table
                # The code that follows still expects the function's section.
                out.append(text_section)
                i = end
                continue
        out.append(line)
        i += 1
    return out


def drop_naked_traps(lines):
    out = []
    for i, line in enumerate(lines):
        if TRAP.match(line):
            previous = next((l for l in reversed(out) if l.strip()), '')
            following = next((l for l in lines[i + 1:]
                              if l.strip() and not l.lstrip().startswith('#') and not TEMPORARY_LABEL.match(l)), '')
            if INLINE_ASM_END.match(previous) and (FPO_END.match(following) or FUNCTION_END.match(following)):
                continue
        out.append(line)
    return out


def write_deleting_destructors(lines):
    out = []
    cls = None
    count = 0
    for line in lines:
        match = DELETING_DESTRUCTOR.match(line)
        if match:
            cls = match.group(1)
        elif FUNCTION_END.match(line):
            cls = None
        elif cls is not None and TRAP.match(line):
            out.append(DELETING_DESTRUCTOR_BODY.format(cls=cls, n=count))
            count += 1
            continue
        out.append(line)
    return out


FRAME_LEA = re.compile(r'^(\s*)leal\s+(-?\d+)\(%ebp\),\s*(%e[a-z]{2})\s*$')
ADD_CONSTANT = re.compile(r'^\s*addl\s+\$(-?\d+),\s*(%e[a-z]{2})\s*$')


def fold_frame_addresses(lines):
    out = []
    i = 0
    while i < len(lines):
        lea = FRAME_LEA.match(lines[i].rstrip('\n'))
        add = ADD_CONSTANT.match(lines[i + 1].rstrip('\n')) if lea and i + 1 < len(lines) else None
        if lea and add and add.group(2) == lea.group(3):
            offset = int(lea.group(2)) + int(add.group(1))
            out.append('%sleal\t%d(%%ebp), %s\n' % (lea.group(1), offset, lea.group(3)))
            i += 2
            continue
        out.append(lines[i])
        i += 1
    return out


EMPTY_OBJECT_NAME = re.compile(r'^(\s*)\.byte\s+0(\s+#\s*Object name\s*)$')


def name_object(lines, object_name):
    """Puts the object's path into the S_OBJNAME record (its empty name is the
    line right after the record's kind and signature)."""
    out = []
    for i, line in enumerate(lines):
        match = EMPTY_OBJECT_NAME.match(line.rstrip('\n'))
        if match and i >= 2 and 'S_OBJNAME' in lines[i - 2]:
            line = '%s.asciz\t"%s"%s\n' % (match.group(1), object_name, match.group(2).rstrip())
        out.append(line)
    return out


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = f.readlines()
    lines = drop_naked_traps(write_deleting_destructors(move_jump_tables(lines)))
    lines = fold_frame_addresses(name_object(lines, sys.argv[3]))
    with open(sys.argv[2], 'w', encoding='utf-8') as f:
        f.writelines(lines)


if __name__ == '__main__':
    main()
