// Post-increments spelled out by debug builds: node creation over assembled
// functions of that shape, then the structuring passes that fold the
// increment into a condition, a return or a call argument.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decompiler/BodyLines.h"
#include "decompiler/IncrementPasses.h"
#include "decompiler/Structure.h"
#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "tests/decompiler/AssembledFunction.h"
#include "tests/decompiler/MachineCode.h"

namespace {

using decompilertest::Code;
using decompilertest::kCodeBase;

// "KIND start-end", an ASSIGN with its print flag, children in braces.
std::string Shape(const NodeLink* first) {
    std::string out;
    for (const NodeLink* link = first; link; link = link->Next) {
        const vBlock* node = link->Node;
        if (!out.empty()) out += " | ";
        out += std::string(NodeKindName(node->Kind)) + " " + std::to_string(node->Start) + "-" +
               std::to_string(node->End);
        if (node->Kind == kNodeAssign) out += " p" + std::to_string(static_cast<const vAssign*>(node)->Print);
        if (link->Child) out += " {" + Shape(link->Child) + "}";
    }
    return out;
}

// Instructions in the encoding of the debug builds (8B for register loads).
namespace x86 {
const std::vector<uint8_t> kFrame = {0x55, 0x8B, 0xEC};          // push ebp; mov ebp, esp
const std::vector<uint8_t> kLeave = {0x8B, 0xE5, 0x5D, 0xC3};    // mov esp, ebp; pop ebp; ret
const std::vector<uint8_t> kLocal = {0x51};                      // push ecx (one local)
const std::vector<uint8_t> kTwoLocals = {0x83, 0xEC, 0x08};      // sub esp, 8
const std::vector<uint8_t> kArgToI = {0x8B, 0x45, 0x08, 0x89, 0x45, 0xFC};  // mov eax, [ebp+8]; mov [ebp-4], eax
const std::vector<uint8_t> kEaxI = {0x8B, 0x45, 0xFC};           // mov eax, [ebp-4]
const std::vector<uint8_t> kEdxI = {0x8B, 0x55, 0xFC};           // mov edx, [ebp-4]
const std::vector<uint8_t> kEcxI = {0x8B, 0x4D, 0xFC};           // mov ecx, [ebp-4]
const std::vector<uint8_t> kAddEcx1 = {0x83, 0xC1, 0x01};
const std::vector<uint8_t> kAddEcx2 = {0x83, 0xC1, 0x02};
const std::vector<uint8_t> kSubEcx1 = {0x83, 0xE9, 0x01};
const std::vector<uint8_t> kAddEax1 = {0x83, 0xC0, 0x01};
const std::vector<uint8_t> kIEcx = {0x89, 0x4D, 0xFC};           // mov [ebp-4], ecx
const std::vector<uint8_t> kIEax = {0x89, 0x45, 0xFC};           // mov [ebp-4], eax
const std::vector<uint8_t> kTmpEax = {0x89, 0x45, 0xF8};         // mov [ebp-8], eax
const std::vector<uint8_t> kEaxTmp = {0x8B, 0x45, 0xF8};         // mov eax, [ebp-8]
const std::vector<uint8_t> kEdxTmp = {0x8B, 0x55, 0xF8};         // mov edx, [ebp-8]
const std::vector<uint8_t> kCmpEax3 = {0x83, 0xF8, 0x03};
const std::vector<uint8_t> kJleOver7 = {0x7E, 0x07};             // jle over the next instruction
const std::vector<uint8_t> kZeroI = {0xC7, 0x45, 0xFC, 0, 0, 0, 0};  // mov dword [ebp-4], 0
const std::vector<uint8_t> kFiveToI = {0xC7, 0x45, 0xFC, 5, 0, 0, 0};  // mov dword [ebp-4], 5
const std::vector<uint8_t> kEaxArg = {0x8B, 0x45, 0x08};        // mov eax, [ebp+8]
const std::vector<uint8_t> kPush7 = {0x6A, 0x07};
const std::vector<uint8_t> kPushEdx = {0x52};
}  // namespace x86

Code Assemble(const std::vector<std::vector<uint8_t>>& parts) {
    Code code;
    for (const auto& part : parts) code.bytes.insert(code.bytes.end(), part.begin(), part.end());
    return code;
}

class IncrementFolds : public decompilertest::AssembledFunction {
protected:
    // The body's lines after compiling the node tree.
    std::vector<std::string> Text() {
        gCurrentFunction = f.get();
        f->Compile();
        return BodyLines(f->code);
    }
};

using namespace x86;

// if (i++ > 3) i = 0; return i;  with i = x first and the given code between
// `i = x` and the compare.
Code ConditionFunction(const std::vector<std::vector<uint8_t>>& body) {
    std::vector<std::vector<uint8_t>> parts = {kFrame, kLocal, kArgToI};
    parts.insert(parts.end(), body.begin(), body.end());
    for (const auto& tail : {kCmpEax3, kJleOver7, kZeroI, kEaxI, kLeave}) parts.push_back(tail);
    return Assemble(parts);
}

TEST_F(IncrementFolds, AConditionAbsorbsTheIncrementBeforeIt) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> body;
        const char* shape;  // after the pass, from the ASSIGN of `i = x` on
        const char* test;   // the condition printed without register assignments
    };
    const std::vector<Case> cases = {
        {"i++: the compare reads the value loaded before", {kEaxI, kEcxI, kAddEcx1, kIEcx},
         "ASSIGN 3-4 p1 | IFELSE 5-10 {ASSIGN 5-8 p2}", "if(__$Var4++ > 3)"},
        {"i--", {kEaxI, kEcxI, kSubEcx1, kIEcx}, "ASSIGN 3-4 p1 | IFELSE 5-10 {ASSIGN 5-8 p2}", "if(__$Var4-- > 3)"},
        {"++i: the compare reads the incremented register", {kEaxI, kAddEax1, kIEax},
         "ASSIGN 3-4 p1 | IFELSE 5-9 {ASSIGN 5-7 p1}", "if(++__$Var4 > 3)"},
        {"a step of two", {kEaxI, kEcxI, kAddEcx2, kIEcx}, "ASSIGN 3-4 p1 | ASSIGN 5-8 p1 | IFELSE 9-10", nullptr},
        {"i read again between the compared load and the increment", {kEaxI, kEdxI, kEcxI, kAddEcx1, kIEcx},
         "ASSIGN 3-4 p1 | ASSIGN 5-9 p1 | IFELSE 10-11", nullptr},
        {"the compared register holds another variable", {kEaxArg, kEcxI, kAddEcx1, kIEcx},
         "ASSIGN 3-4 p1 | ASSIGN 5-8 p1 | IFELSE 9-10", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Create(ConditionFunction(c.body));
        NodeLink* from = f->nodes.Next->Next;
        const std::string before = Shape(from);
        EXPECT_EQ(AbsorbedAssignmentsPass(*f), c.test != nullptr) << before;
        EXPECT_EQ(Shape(from).substr(0, std::string(c.shape).size()), c.shape) << before;
        if (!c.test) continue;
        Create(ConditionFunction(c.body));
        f->noAssignPass = true;
        ASSERT_EQ(Structure(*f), 0);
        const std::vector<std::string> text = Text();
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text[1], std::string("\t") + c.test) << testing::PrintToString(text);
    }
}

TEST_F(IncrementFolds, WithRegisterAssignmentsTheOldValueStaysInItsRegister) {
    // The register pass keeps the load of the old value as `eax = i`; the
    // condition then compares eax and the increment stays a statement.
    Create(ConditionFunction({kEaxI, kEcxI, kAddEcx1, kIEcx}));
    ASSERT_EQ(Structure(*f), 0);
    EXPECT_EQ(Text(), (std::vector<std::string>{"\t__$Var4 = arg0;", "\teax = __$Var4;", "\t__$Var4 = __$Var4 + 1;",
                                                "\tif(eax > 3)", "\t\t__$Var4 = 0;", "\treturn __$Var4;"}));
}

TEST_F(IncrementFolds, AReturnOfTheOldValue) {
    // i = x; tmp = i; i = i + 1; return with eax still holding the old i,
    // or with eax loaded again from the copy.
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        std::vector<std::vector<uint8_t>> parts = {kFrame, kTwoLocals, kArgToI, kEaxI, kTmpEax, kEcxI, kAddEcx1, kIEcx};
        if (reload) parts.push_back(kEaxTmp);
        parts.push_back(kLeave);
        Create(Assemble(parts));
        EXPECT_EQ(AbsorbedAssignmentsPass(*f), !reload);
        if (reload) continue;
        EXPECT_EQ(Shape(f->nodes.Next), "PROLOG 0-2 | ASSIGN 3-4 p1 | ASSIGN 5-6 p1 | RETURN 7-12 {ASSIGN 7-9 p2}");
        Create(Assemble(parts));
        ASSERT_EQ(Structure(*f), 0);
        EXPECT_EQ(Text().back(), "\treturn __$Var4++;");
    }
}

TEST_F(IncrementFolds, ACallArgumentOfTheOldValue) {
    // i = 5; push 7; tmp = i; i = i + 1; push tmp; AddCdecl; and, when the
    // copy is read again, mov eax, tmp after the call.
    for (bool readTwice : {false, true}) {
        SCOPED_TRACE(readTwice);
        auto build = [&] {
            Code code = Assemble({kFrame, kTwoLocals, kFiveToI, kPush7, kEaxI, kTmpEax, kEcxI, kAddEcx1, kIEcx, kEdxTmp,
                                  kPushEdx});
            code.Call(addCdecl)({0x83, 0xC4, 0x08});
            if (readTwice) code({0x8B, 0x45, 0xF8});  // mov eax, [ebp-8]
            code.bytes.insert(code.bytes.end(), kLeave.begin(), kLeave.end());
            return code;
        };
        Create(build());
        EXPECT_EQ(PostIncrementArgumentsPass(*f), !readTwice) << Shape(f->nodes.Next);
        if (readTwice) continue;
        EXPECT_EQ(Shape(f->nodes.Next), "PROLOG 0-2 | ASSIGN 3-3 p1 | CALL 4-12 {ASSIGN 4-9 p2} | RETURN 13-16");
        EXPECT_EQ(f->AssignAt(6), nullptr);
        EXPECT_EQ(f->AssignAt(9), f->nodes.Next->Next->Next->Child->Node);
        EXPECT_EQ(static_cast<vCall*>(f->nodes.Next->Next->Next->Node)->Fold, 1);
        // Asked again, the call has folded already.
        EXPECT_FALSE(PostIncrementArgumentsPass(*f));
        Create(build());
        ASSERT_EQ(Structure(*f), 0);
        EXPECT_EQ(Text().back(), "\treturn AddCdecl(__$Var4++, 7);");
    }
}

}  // namespace
