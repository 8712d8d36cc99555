// Every memory and immediate operand of every function of the test programs
// resolved and printed: no error line and no crash (the sanitizers watch).
// Three operands of the globals program, with the registers holding what the
// tracer would give them, read as the source wrote them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decompiler/FunctionCache.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "host/insn.h"
#include "host/segment.h"
#include "names/CppName.h"
#include "operands/ResolveOperand.h"
#include "standin/ui.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/operands/OperandTestSupport.h"

namespace fs = std::filesystem;

namespace {

using operandtest::Machine;

bool Resolvable(const host::op_t& op) {
    return op.type == host::o_mem || op.type == host::o_phrase || op.type == host::o_displ || op.type == host::o_imm;
}

// The operands of the instructions of the host function at `start`, with the
// address of their instruction.
struct FoundOperand {
    uint32_t ea;
    host::op_t op;
};

std::vector<FoundOperand> OperandsOf(const host::func_t& function) {
    std::vector<FoundOperand> found;
    for (uint32_t ea = function.startEA; ea < function.endEA;) {
        int length = host::ua_ana0(ea);
        if (length <= 0) break;
        for (const host::op_t& op : host::cmd.Operands)
            if (Resolvable(op)) found.push_back({ea, op});
        ea += uint32_t(length);
    }
    return found;
}

// The current function's `this` type (its signature's), for the machine.
vSymType* ThisTypeOf(vFunction* function) {
    vSymTypeFunctionSignature* signature = function && function->prototype ? function->prototype->Signature() : nullptr;
    return signature ? signature->thisType : nullptr;
}

class OperandProbe : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { host::SetOutputSink([](const char*) {}); }
    void TearDown() override { host::SetOutputSink(nullptr); }
};

TEST_P(OperandProbe, EveryOperandResolvesWithoutAnError) {
    decompilertest::Program program(GetParam());
    ASSERT_TRUE(program.ok()) << program.error();
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < host::get_func_qty(); ++i)
        if (host::func_t* function = host::getn_func(i)) starts.push_back(function->startEA);

    int resolved = 0;
    for (uint32_t start : starts) {
        host::func_t* hostFunction = host::get_func(start);
        vFunction* function = hostFunction ? FindOrCreateFunction(hostFunction) : nullptr;
        if (!function) continue;
        Machine machine;  // registers named after themselves; ecx is `this` in a method
        machine.compiling = true;
        machine.thisType = ThisTypeOf(function);
        if (machine.thisType) machine.Set(9, "this", machine.thisType, kVarThis);
        for (const FoundOperand& found : OperandsOf(*hostFunction)) {
            Var target;
            operands::ResolveOperand(target, found.op, 0, 0);
            if (target.state != kVarEmpty) target.Text();
            ++resolved;
        }
        for (const std::string& line : machine.lines)
            EXPECT_EQ(line.find("Error"), std::string::npos) << function->Label() << ": " << line;
    }
    EXPECT_GT(resolved, 0);
}

std::vector<std::string> TestPrograms() {
    std::vector<std::string> images;
    for (const auto& entry : fs::directory_iterator(fs::path(QUARNIX_TEST_DATA) / "programs"))
        if (entry.path().extension() == ".exe") images.push_back("programs/" + entry.path().filename().string());
    std::sort(images.begin(), images.end());
    return images;
}

INSTANTIATE_TEST_SUITE_P(TestPrograms, OperandProbe, ::testing::ValuesIn(TestPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return fs::path(info.param).stem().string();
                         });

// The first operand of the function `hostName` that satisfies `match`.
template <typename Match>
bool FindOperand(const char* hostName, Match match, FoundOperand* out) {
    host::func_t* function = host::get_func(decompilertest::Program::Address(hostName));
    if (!function) return false;
    FindOrCreateFunction(function);
    for (const FoundOperand& found : OperandsOf(*function)) {
        if (match(found.op)) {
            *out = found;
            return true;
        }
    }
    return false;
}

// The operand read with `reg` holding a leaf of that name, type and kind
// (no register set for -1); messages must stay away.
std::string ReadWith(const FoundOperand& found, int reg, const char* name, vSymType* type, int32_t kind = kVarName) {
    Machine machine;
    machine.thisType = ThisTypeOf(gCurrentFunction);
    if (reg >= 0) machine.Set(reg, name, type, kind);
    Var target;
    operands::ResolveOperand(target, found.op, 0, 0);
    std::string text = target.Text();
    EXPECT_TRUE(machine.lines.empty()) << machine.AllLines();
    return text;
}

TEST(OperandPins, GlobalsReadAsTheSourceWroteThem) {
    decompilertest::Program program("programs/globals.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    host::SetOutputSink([](const char*) {});

    // SumPrimes: sum += kPrimes[i] reads `mov reg, [kPrimes + index*4]`.
    FoundOperand primes;
    ASSERT_TRUE(FindOperand("?SumPrimes@@YAHXZ",
                            [](const host::op_t& op) { return op.type == host::o_mem && op.specflag1; }, &primes));
    EXPECT_EQ(ReadWith(primes, IndexRegister(primes.op), "i", gSymTypes->FindType(0, "int")), "kPrimes[i]");

    // Registry::Register: `if (size_ == 8)` reads size_ (offset 20h) through `this`.
    FoundOperand size;
    ASSERT_TRUE(FindOperand("?Register@Registry@@QAEHPBD@Z",
                            [](const host::op_t& op) { return op.type == host::o_displ && op.addr == 0x20 &&
                                                              BaseRegister(op) != 13; },
                            &size));
    vSymType* thisType = ThisTypeOf(gCurrentFunction);
    ASSERT_TRUE(thisType);
    EXPECT_EQ(ReadWith(size, BaseRegister(size.op), "this", thisType, kVarThis), "this->size_");

    // Registry::~Registry: printf("registry had %d names\n", size_) takes the
    // literal's address (`lea ecx, [literal]`).
    FoundOperand literal;
    ASSERT_TRUE(FindOperand("??1Registry@@QAE@XZ",
                            [](const host::op_t& op) { return op.type == host::o_mem && host::getseg(op.addr) &&
                                                              host::getseg(op.addr)->name == ".rdata"; },
                            &literal));
    EXPECT_EQ(ReadWith(literal, -1, "", nullptr), "\"registry had %d names\\n\"");
    host::SetOutputSink(nullptr);
}

}  // namespace
