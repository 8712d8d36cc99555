#include "decompiler/SwitchIdentification.h"

#include <cstdint>

#include "decompiler/InstructionSearch.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "host/bytes.h"
#include "host/segment.h"
#include "ir/NodeLink.h"
#include "ir/vSwitch.h"
#include "messages/zMessage.h"
#include "operands/OperandFacts.h"

namespace {

// The case count comes from a compare in the analysed code: more cases than
// this are taken for a damaged or misread table.
constexpr int64_t kMaxSwitchCases = 4096;

bool InCode(uint32_t address) {
    const host::segment_t* text = host::get_segm_by_name(".text");
    return text && address >= text->startEA && address < text->endEA;
}

// Whether `size` bytes from `address` all lie inside ".text" and hold data.
bool ReadableInCode(uint32_t address, uint32_t size) {
    const host::segment_t* text = host::get_segm_by_name(".text");
    if (!text || address < text->startEA || address >= text->endEA) return false;
    if (uint64_t(address) + size > text->endEA) return false;
    return host::has_value(address) && host::has_value(address + size - 1);
}

// The last top-level link whose node ends at instruction n, or null.
NodeLink* LastEndingAt(vFunction& f, int32_t n) {
    NodeLink* found = nullptr;
    for (NodeLink* link = f.nodes.Next; link; link = link->Next)
        if (link->Node && link->Node->End == n) found = link;
    return found;
}

// The end of the last top-level node other than `skip`, or -1.
int32_t LastNodeEnd(vFunction& f, const NodeLink* skip) {
    int32_t end = -1;
    for (NodeLink* link = f.nodes.Next; link; link = link->Next)
        if (link != skip && link->Node) end = link->Node->End;
    return end;
}

const host::op_t* Operand(const vFunction& f, int32_t at, int k) {
    if (at < 0 || size_t(at) >= f.instructions.size()) return nullptr;
    const Instruction& in = f.instructions[size_t(at)];
    return k < in.opCount ? &in.ops[k] : nullptr;
}

// Where the index is set up and compared: the defining instruction, the
// compare, the register whose value the switch reads and the byte table.
struct SwitchSetup {
    int32_t def = -1;
    int32_t cmp = -1;
    int32_t switchReg = -1;
    bool byteIndexed = false;
    uint32_t byteTable = 0;
};

// Finds the set-up before the jump at `at`; false when the code does not
// show one. `floor` is the end of the code before the current block.
bool FindSetup(vFunction& f, int32_t at, int32_t reg, int32_t floor, SwitchSetup* setup) {
    setup->def = search::FindRegisterDef(f, at, reg);
    if (setup->def < 0) return false;
    setup->switchReg = reg;
    setup->cmp = search::FindCompare(f, at, reg);
    if (setup->cmp >= 0 && setup->cmp > floor) return true;  // the register itself is compared

    // The index register was loaded from an operand that the code compares.
    const host::op_t* src = Operand(f, setup->def, 1);
    if (!src) return false;
    if (src->type == host::o_displ && Displacement(*src) != 0 && InCode(uint32_t(Displacement(*src)))) {
        // A table of byte indices in front of the jump table.
        if (BaseRegister(*src) < 0 || IndexRegister(*src) >= 0 || src->specflag1) return false;
        setup->byteIndexed = true;
        setup->byteTable = uint32_t(Displacement(*src));
        setup->switchReg = BaseRegister(*src);
        const int32_t def2 = search::FindRegisterDef(f, at, setup->switchReg);
        if (def2 < 0) return false;
        const int32_t cmp2 = search::FindCompare(f, at, setup->switchReg);
        if (!(cmp2 >= 0 && cmp2 > floor)) {
            src = Operand(f, def2, 1);
            if (!src) return false;
        }
    }
    setup->def = search::FindOperandDef(f, at, *src);
    if (setup->def < 0) return false;
    setup->cmp = search::FindCompareOfOperand(f, at, *src);
    return setup->cmp >= 0;
}

// The number of table entries: the compare's immediate + 1; 0 (no cases)
// when the bound is no immediate; -1 when the tables have no room for it.
int64_t CaseCount(const vFunction& f, const SwitchSetup& setup, uint32_t table) {
    const host::op_t* bound = Operand(f, setup.cmp, 1);
    if (!bound || bound->type != host::o_imm) return 0;
    const int64_t count = int64_t(int32_t(OperandImmediate(*bound))) + 1;
    if (count <= 0) return 0;
    if (count > kMaxSwitchCases) return -1;
    if (setup.byteIndexed) {
        if (!ReadableInCode(setup.byteTable, uint32_t(count))) return -1;
    } else if (!ReadableInCode(table, uint32_t(count) * 4)) {
        return -1;
    }
    return count;
}

}  // namespace

void AddJump(vFunction& f, int32_t from, int32_t to) {
    if (from < 0 || to < 0 || size_t(from) >= f.jumpMap.size() || size_t(to) >= f.jumpMap.size()) return;
    JumpRecord& target = f.jumpMap[size_t(to)];
    target.hasSources = true;
    target.sources.Add(from);
    target.added = 1;
    if (target.kind == kJumpOrdinary) {
        target.kind = kJumpRestorePoint;
        JumpRecord& jump = f.jumpMap[size_t(from)];
        if (jump.kind == kJumpOrdinary) jump.kind = kJumpSavePoint;
        ++jump.saves;
    }
    f.stack.SaveState(f);
}

int IdentifySwitch(vFunction& f, const host::op_t& operand) {
    const int32_t at = gCurrentInstruction;
    if (at < 0 || size_t(at) >= f.instructions.size()) return 0;
    if (operand.type != host::o_mem || !operand.specflag1) return 0;
    const uint32_t table = OperandAddress(operand);
    if (!InCode(table) || BaseRegister(operand) >= 0 || IndexRegister(operand) < 0 || IndexScale(operand) != 4)
        return 0;
    const int32_t reg = IndexRegister(operand);

    // The range check's `ja`; its IFELSE gives way to the switch, so the code
    // before the current block ends before that IFELSE.
    const int32_t ja = search::FindKind(f, at, host::I_ja, search::Direction::kBackward);
    if (ja < 0) return 0;
    NodeLink* rangeCheck = LastEndingAt(f, ja);
    // Only the node right before the jump can be its range check: an
    // earlier one belongs to other code and must stay.
    if (rangeCheck && rangeCheck->Next) return 0;
    const int32_t floor = LastNodeEnd(f, rangeCheck);

    SwitchSetup setup;
    if (!FindSetup(f, at, reg, floor, &setup)) return 0;
    const int64_t count = CaseCount(f, setup, table);
    if (count < 0) {
        gMessage.Message(kMsgWarn, "IdentifySwitch: Case count beyond the table!");
        return 0;
    }

    // The switch starts at the index's definition, or after the code that
    // earlier nodes already cover.
    const int32_t start = setup.def > floor ? setup.def : floor + 1;
    auto* node = new vSwitch(setup.byteIndexed ? kSwitchIndex : kSwitchTable, start, at, kAdjustDone);
    node->IndexOperand = Operand(f, setup.def, 0);
    if (Var* value = gRegisters.Reg(setup.switchReg)) {
        node->SwitchVar = *value;
        gRegisters.MarkRegisterRead(setup.switchReg, true);
    }

    node->DefaultTarget = size_t(ja) < f.jumpMap.size() ? f.jumpMap[size_t(ja)].target : -1;
    if (node->DefaultTarget < 0) {
        // Values out of range leave the function: a switch without that
        // path would print wrong text.
        gMessage.Message(kMsgWarn, "IdentifySwitch: Default outside the function!");
        delete node;
        return 0;
    }
    if (rangeCheck) Remove(rangeCheck);
    JumpRecord& jump = f.jumpMap[size_t(at)];
    ++jump.saves;
    if (jump.kind == kJumpOrdinary) jump.kind = kJumpSavePoint;
    if (node->DefaultTarget >= 0) f.jumpMap[size_t(node->DefaultTarget)].kind = kJumpRestorePoint;
    f.stack.SaveState(f);

    for (int64_t i = 0; i < count; ++i) {
        int32_t t = -1;
        if (setup.byteIndexed) {
            const uint8_t b = host::get_byte(setup.byteTable + uint32_t(i));
            const uint32_t entry = table + 4u * b;
            if (ReadableInCode(entry, 4)) t = search::InstructionIndex(f, host::get_long(entry));
            if (t >= 0 && t == node->DefaultTarget) continue;
        } else {
            t = search::InstructionIndex(f, host::get_long(table + 4u * uint32_t(i)));
        }
        if (t < 0) {
            gMessage.Message(kMsgWarn, "IdentifySwitch: Can't create case!");
            delete node;
            return 0;
        }
        if (t == node->DefaultTarget) continue;
        AddJump(f, at, t);
        node->Cases.Add(SwitchCase{t, -1, int32_t(i)});
    }

    Append(&f.nodes, node);
    f.blockStart = at + 1;
    return 1;
}
