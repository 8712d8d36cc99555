// Shared set-up of the operand tests: operands decoded from bytes, register
// values given by hand, the current method's `this`, and the messages
// captured.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/insn.h"
#include "messages/zMessage.h"
#include "operands/OperandHooks.h"
#include "standin/insn.h"
#include "vars/Var.h"

namespace operandtest {

// Operand `n` of the instruction the bytes encode at `ea`.
inline host::op_t Operand(std::vector<uint8_t> bytes, int n, uint32_t ea = 0x401000) {
    host::insn_t insn;
    host::DecodeInstruction(bytes.data(), bytes.size(), ea, &insn);
    return insn.Operands[n];
}

// An immediate operand of a dword.
inline host::op_t Immediate(uint32_t value) {
    host::op_t op;
    op.type = host::o_imm;
    op.dtyp = host::dt_dword;
    op.value = value;
    return op;
}

// The values of the eight general registers (eax .. edi) and the method
// whose `this` resolution sees, through the operand hooks.
struct Machine {
    std::array<Var, 8> registers;
    vSymType* thisType = nullptr;
    int32_t thisAdjustment = 0;
    bool compiling = false;
    std::vector<std::string> lines;

    static Machine*& Current() {
        static Machine* current = nullptr;
        return current;
    }

    Machine() {
        Current() = this;
        operands::gOperandHooks = operands::OperandHooks();
        operands::gOperandHooks.registerChain = [](int32_t number) -> Var* {
            int index = number >= 8 && number < 16 ? number - 8 : number >= 16 && number < 20 ? number - 16 : -1;
            return index < 0 ? nullptr : &Current()->registers[size_t(index)];
        };
        operands::gOperandHooks.thisType = []() { return Current()->thisType; };
        operands::gOperandHooks.thisAdjustment = [](const std::string&) { return Current()->thisAdjustment; };
        operands::gOperandHooks.compiling = []() { return Current()->compiling; };
        gMessage.hook = [](const char* line) { Current()->lines.emplace_back(line); };
    }
    ~Machine() {
        gMessage.hook = nullptr;
        operands::gOperandHooks = operands::OperandHooks();
        Current() = nullptr;
    }

    // Register `number` (8 eax .. 15 edi) holds a leaf of that name and type.
    void Set(int32_t number, const std::string& name, vSymType* type, int32_t kind = kVarName) {
        Var& value = registers[size_t(number - 8)];
        value.SetName(name, kind);
        value.typeRef.type = type;
    }

    // Whether a captured line holds the text.
    bool Logged(const std::string& text) const {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string AllLines() const {
        std::string all;
        for (const std::string& line : lines) all += line;
        return all;
    }
};

}  // namespace operandtest
