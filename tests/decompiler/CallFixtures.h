// Small programs for the call tests: functions assembled from a few x86
// instructions into a PE image with an import table, and a node-creation
// trace of one function that gives calls to call tracing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decompiler/CallTracing.h"
#include "decompiler/Prolog.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "host/itype.h"
#include "ir/NodeDump.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"
#include "tests/standin/pe_builder.h"

namespace calltest {

constexpr uint32_t kBase = 0x400000;
constexpr uint32_t kText = 0x401000;
constexpr uint32_t kImports = 0x403000;
constexpr uint32_t kData = 0x404000;

// The address of import slot i of the image's import table.
constexpr uint32_t Slot(int i) { return kImports + 4 * uint32_t(i); }

// Assembles one function at a fixed address.
class Assembler {
public:
    explicit Assembler(uint32_t at) : start_(at) {}
    uint32_t start() const { return start_; }
    uint32_t here() const { return start_ + uint32_t(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

    Assembler& Raw(std::initializer_list<uint8_t> b) {
        bytes_.insert(bytes_.end(), b);
        return *this;
    }
    Assembler& Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Assembler& Frame() { return Raw({0x55, 0x8B, 0xEC}); }         // push ebp; mov ebp, esp
    Assembler& Leave() { return Raw({0x5D, 0xC3}); }               // pop ebp; ret
    Assembler& Push(uint8_t value) { return Raw({0x6A, value}); }  // push imm8
    Assembler& PushEax() { return Raw({0x50}); }
    Assembler& PopEcx() { return Raw({0x59}); }
    Assembler& AddEsp(uint8_t n) { return Raw({0x83, 0xC4, n}); }
    Assembler& SubEsp(uint8_t n) { return Raw({0x83, 0xEC, n}); }
    Assembler& FldGlobal(uint32_t address) { return Raw({0xDD, 0x05}).Word(address); }  // fld qword [a]
    Assembler& FstpTop() { return Raw({0xDD, 0x1C, 0x24}); }                            // fstp qword [esp]
    Assembler& Call(uint32_t target) {
        uint32_t next = here() + 5;
        return Raw({0xE8}).Word(target - next);
    }
    Assembler& CallSlot(uint32_t slot) { return Raw({0xFF, 0x15}).Word(slot); }  // call [slot]
    Assembler& JmpSlot(uint32_t slot) { return Raw({0xFF, 0x25}).Word(slot); }   // jmp [slot]

private:
    uint32_t start_;
    std::vector<uint8_t> bytes_;
};

// A program of assembled functions (each made a host function by the test)
// and the named imports of one module.
inline std::vector<uint8_t> BuildImage(const std::vector<Assembler>& functions, const std::vector<std::string>& imports) {
    using namespace standin_test;
    TestImage image;
    std::vector<uint8_t> code;
    for (const Assembler& f : functions) {
        size_t at = f.start() - kText;
        if (code.size() < at + f.bytes().size()) code.resize(at + f.bytes().size(), 0xCC);
        std::copy(f.bytes().begin(), f.bytes().end(), code.begin() + long(at));
    }
    image.sections.push_back(TestSection{".text", kText - kBase, 0, code, 0x60000020});
    image.sections.push_back(TestSection{".rdata", 0x2000, 0, std::vector<uint8_t>(16, 0), 0x40000040});
    TestSection idata{".idata", kImports - kBase, 0, {}, 0xC0000040};
    std::vector<TestImport> named;
    for (const std::string& name : imports) named.push_back({name, 0});
    AddImports(image, idata.data, kImports - kBase, "FIXTURE.dll", named);
    image.sections.push_back(idata);
    std::vector<uint8_t> data(16, 0);
    image.sections.push_back(TestSection{".data", kData - kBase, 0, data, 0xC0000040});
    image.entryPoint = kText - kBase;
    return image.Build();
}

inline bool IsCall(const Instruction& in) {
    return in.itype() == host::I_call || in.itype() == host::I_callfi || in.itype() == host::I_callni;
}

// Node creation over `f`, as the pipeline runs it, with every call (and every
// jump that leaves the function) handed to call tracing. False when a step
// failed.
inline bool TraceCalls(vFunction& f) {
    f.instructions.clear();
    for (uint32_t address = f.start; address < f.end;) {
        int length = host::ua_ana0(address);
        if (length == 0) return false;
        f.instructions.push_back(Instruction::FromHost(host::cmd));
        address += uint32_t(length);
    }
    f.jumpMap = BuildJumpMap(f.instructions);
    gCurrentFunction = &f;
    gCurrentInstruction = 0;
    f.blockStart = 0;
    f.failed = false;
    f.callees.Clear();
    DestroyTree(&f.nodes);
    if (!f.PrepareTrace() || !RecogniseProlog(f)) return false;
    f.stack.Snapshot();
    SettlePrologEnd(f);
    for (; gCurrentInstruction < int32_t(f.instructions.size()) && !f.failed; ++gCurrentInstruction) {
        const Instruction& in = f.instructions[size_t(gCurrentInstruction)];
        bool leaves = in.itype() == host::I_jmpni || (in.itype() == host::I_jmp && (in.ops[0].addr < f.start ||
                                                                                      in.ops[0].addr >= f.end));
        if (IsCall(in) || leaves) {
            if (TraceCallInstruction(f, in, leaves) < 0) f.failed = true;
        } else {
            TraceOne(f);
        }
    }
    return !f.failed;
}

// The compile trace up to and including instruction `last`, from a fresh
// machine: what the node compilers see when a CALL node's call instruction
// has been traced again.
inline void CompileTraceTo(vFunction& f, int32_t last) {
    f.PrepareTrace();
    f.compiling = true;
    for (gCurrentInstruction = 0; gCurrentInstruction <= last; ++gCurrentInstruction) {
        const Instruction& in = f.instructions[size_t(gCurrentInstruction)];
        if (IsCall(in)) TraceCallInstruction(f, in);
        else TraceOne(f);
    }
}

// The dump lines of the CALL nodes, depth first, each with its callee's name.
inline std::vector<std::string> CallLines(vFunction& f) {
    std::vector<std::string> lines;
    WalkTree(&f.nodes, [&](int depth, NodeLink* link) {
        auto* call = dynamic_cast<vCall*>(link->Node);
        if (!call || call->Kind != kNodeCall) return;
        std::string line = NodeDumpLine(depth, link, f.instructions);
        line.pop_back();
        lines.push_back(line + " -> " + (call->Callee ? call->Callee->name : "?"));
    });
    return lines;
}

}  // namespace calltest
