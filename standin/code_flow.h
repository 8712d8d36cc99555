// Recursive descent over the code of one function: which instructions its
// flow reaches from the start, its jump tables, and the functions it calls.
//
// The descent follows conditional and unconditional jumps, stops at returns,
// unconditional and indirect jumps, at calls of routines that never return
// (by name: exit, abort, the exception thrower, ...), at padding (int3), at
// data and at the start of another function (a tail call). An indirect jump
// through a table (`cmp r, N` / `ja` / optional `movzx r, byte [r+T2]` or
// `mov r8, [r+T2]` / `jmp [r*4+T]`) is a switch: its table entries are data and its case targets
// code of the function.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "standin/insn.h"

namespace host {

struct JumpTable {
    uint32_t jump = 0;        // the indirect jump
    uint32_t table = 0;       // the table of 32-bit case targets
    uint32_t entries = 0;
    uint32_t indexTable = 0;  // the byte table of case numbers, or BADADDR
    uint32_t indexEntries = 0;
    std::vector<uint32_t> targets;  // one per entry
};

struct FunctionFlow {
    std::map<uint32_t, uint16_t> instructions;  // head -> length
    std::vector<JumpTable> tables;
    // Alignment padding right before a jump table, [first, second): an
    // "align" data item as a disassembler shows it, not code.
    std::vector<std::pair<uint32_t, uint32_t>> alignments;
    // Direct call targets and targets of jumps out of the range, in the order met.
    std::vector<uint32_t> callTargets;
};

// Answers whether an address is the start of a function other than the one
// being explored.
using FunctionStartTest = std::function<bool(uint32_t)>;

// Explores the flow from `start`; instructions are taken only in
// [start, `limit`) within start's segment, and never at another function's
// start.
FunctionFlow ExploreFunction(uint32_t start, uint32_t limit, const FunctionStartTest& isOtherFunction);

// Settles the function's extent and makes it one contiguous run of code, as
// the decompiler reads it (from the start to the first data byte). Bytes
// between the flow's instructions that the flow does not reach (a catch
// block, padding) are taken as code when they decode into instructions that
// end exactly at the next one. With `end` BADADDR the function ends after the
// last instruction reached this way, before data or bytes that do not decode;
// with a recorded end (a procedure of the program database) the end stays and
// the code after the flow's last instruction is taken up to the first data
// byte. Answers the end.
uint32_t SettleExtent(FunctionFlow& flow, uint32_t start, uint32_t end);

// Makes the flow's tables data and its instructions code in the database,
// and records the cross-references of every instruction made now.
void MarkFunctionFlow(const FunctionFlow& flow);

// Decodes the instruction at ea without touching `cmd`; 0 when none.
int DecodeAt(uint32_t ea, insn_t* out);

// The case targets of the jump table used by the indirect jump at ea (as
// recorded by MarkFunctionFlow), or null.
const std::vector<uint32_t>* JumpTableTargets(uint32_t jumpAddress);
void ClearJumpTables();

}  // namespace host
