// The text of an instruction in messages: "0x00401000: mov eax, [ebp + 8] (aux:0x0000 insn:0x00)".
#pragma once

#include <string>

#include "ir/Instruction.h"

// The name of an x87 register by index: "st", "st(1)" .. "st(7)", "ctrl",
// "stat"; "?" beyond.
const char* FpuRegisterName(int index);
// The type name of an operand ("o_reg", "o_mem", ...).
const char* OperandTypeName(uint8_t type);
// One operand as inline assembler prints it.
std::string OperandText(const host::op_t& op, bool withSegment);
std::string InstructionText(const Instruction& instruction);
