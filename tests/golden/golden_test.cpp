// Straight-line functions of real compiler output decompiled end to end: the
// .cpp text each one gets is compared with the text checked by hand in
// tests/data/golden/PROGRAM/FILE.cpp. And the compile step of every
// branch-free function of the test programs reports no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decompiler/RunState.h"
#include "host/functions.h"
#include "host/insn.h"
#include "host/itype.h"
#include "host/names.h"
#include "tests/common/FileBytes.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

namespace fs = std::filesystem;
using decompilertest::Capture;
using decompilertest::gLines;
using decompilertest::Program;
using decompilertest::ErrorLines;
using test_files::ReadFile;

struct Golden {
    const char* function;  // the host's name
    const char* file;      // tests/data/golden/PROGRAM/FILE
};

// Decompiles each function in single-function mode and compares its .cpp file.
void ExpectGolden(const std::string& image, const std::string& folder, const std::vector<Golden>& table) {
    Program program(image);
    ASSERT_TRUE(program.ok()) << program.error();
    gSingleFunctionMode = 1;
    for (const Golden& golden : table) {
        SCOPED_TRACE(golden.function);
        uint32_t start = Program::Address(golden.function);
        ASSERT_NE(start, host::BADADDR);
        Capture capture;
        vFunction* function = Program::Decompile(start);
        ASSERT_NE(function, nullptr);
        EXPECT_TRUE(function->decompiled);
        EXPECT_EQ(ErrorLines(gLines), "");
        fs::path expected = fs::path(QUARNIX_TEST_DATA) / "golden" / folder / golden.file;
        EXPECT_EQ(ReadFile(function->CppPath()), ReadFile(expected)) << "expected: " << expected;
    }
    gSingleFunctionMode = 0;
}

TEST(Golden, SimplePdb) {
    ExpectGolden("corpus/msvc/SimplePDB.exe", "SimplePDB",
                 {
                     {"?SomeCoolFunction@@YAXXZ", "SomeCoolFunction.cpp"},  // an import with its prototype
                     {"_main", "main.cpp"},                                 // a call, then return 0
                 });
}

TEST(Golden, Statements) {
    ExpectGolden("programs/statements.exe", "statements",
                 {
                     {"?Blend@@YAHHHH@Z", "Blend.cpp"},                    // three arguments on one line
                     {"?Store@@YAXPAUNode@@H@Z", "Store.cpp"},             // a global, a pointer member
                     {"?SquareOfSquare@@YAHH@Z", "SquareOfSquare.cpp"},    // a call inside a call and a return
                     {"?ReportSquare@@YAXH@Z", "ReportSquare.cpp"},        // a call inside a call statement
                     {"?Product@@YANNN@Z", "Product.cpp"},                 // x87
                     {"?CopyPair@@YAXAAUPair@@ABU1@@Z", "CopyPair.cpp"},   // two members become d = s
                     {"?CopyHalf@@YAXAAUHalf@@ABU1@@Z", "CopyHalf.cpp"},   // four bytes: two statements
                     {"?AddThree@@YAXPAVCounter@@@Z", "AddThree.cpp"},     // __thiscall
                     {"?Add@Counter@@QAEXH@Z", "Counter__Add.cpp"},        // a member updated in memory
                     {"?Break@@YAXXZ", "Break.cpp"},                       // int3
                     {"?Add64@@YA_J_J0@Z", "Add64.cpp"},                   // adc kept as inline assembler
                 });
}

TEST(Golden, X87) {
    ExpectGolden("programs/floats.exe", "floats",
                 {
                     {"?CircleArea@@YANN@Z", "CircleArea.cpp"},  // fld st(0), then fmulp
                     {"?Lerp@@YA?AUVector2@@U1@0N@Z", "Lerp.cpp"},  // register operands; two whole doubles stored
                     {"?Truncate@@YAHM@Z", "Truncate.cpp"},  // fnstcw and fldcw around a converting fistp
                 });
}

TEST(Golden, CallingConventions) {
    ExpectGolden("programs/callconv.exe", "callconv",
                 {
                     {"?AddTwice@Accumulator@@QAEHH@Z", "Accumulator__AddTwice.cpp"},  // calls on this
                     {"?ApplyTwice@@YAHP6AHH@ZH@Z", "ApplyTwice.cpp"},  // through a pointer argument
                     {"?Add@Accumulator@@QAEHH@Z", "Accumulator__Add.cpp"},  // returns the member it updated
                     {"?MakeRect@@YA?AURect@@UPoint@@0@Z", "MakeRect.cpp"},  // nested structures copied
                     {"?CopyRecord@@YAXPAURecord@@PBU1@@Z", "CopyRecord.cpp"},  // rep movsd: *d = *s
                     {"?ForwardRecord@@YAHPBURecord@@@Z", "ForwardRecord.cpp"},  // copied onto the stack
                 });
}

TEST(Golden, StructuredControlFlow) {
    ExpectGolden("programs/control.exe", "control",
                 {
                     {"?Clamp@@YAHHHH@Z", "Clamp.cpp"},          // nested ifs; returns shared by backward jumps
                     {"?CountBits@@YAHI@Z", "CountBits.cpp"},    // a top-test loop with its counter: for
                     {"?SumArray@@YAHPBHH@Z", "SumArray.cpp"},   // a guard, then do { } while
                     {"?SignedRemainder@@YA_J_J0@Z", "SignedRemainder.cpp"},  // a 64-bit helper pops its arguments
                     {"_memset", "memset.cpp"},  // a store through a pointer, then its step: *p++
                 });
    ExpectGolden("programs/idioms.exe", "idioms",
                 {
                     {"?IsGreater@@YAHNN@Z", "IsGreater.cpp"},        // fcomp, fnstsw, test ah 41h: a ?: of 1 and 0
                     {"?CompareOrder@@YAHNN@Z", "CompareOrder.cpp"},  // an if, then a ?: of 0 and 1 over the flags
                     {"?ReportSign@@YAXH@Z", "ReportSign.cpp"},           // if / else if / else
                     {"?ReportBoth@@YAXHH@Z", "ReportBoth.cpp"},          // && and || in one if each
                     {"?FirstNegative@@YAHPBHH@Z", "FirstNegative.cpp"},  // a while left by a break
                     {"?SumWithLocal@@YAHHH@Z", "SumWithLocal.cpp"},      // a stack temporary folded into the return
                     {"?LocalChoice@@YAHH@Z", "LocalChoice.cpp"},         // a folded ?: keeps its brackets
                     // try / catch: the markers one level left of the code,
                     // _CATCH_END after the last catch block; a local stored
                     // on both sides of a marker is not folded
                     {"?GuardedParse@@YAHPBD@Z", "GuardedParse.cpp"},   // inline registration, catch (...)
                     {"?TwoHandlers@@YAHH@Z", "TwoHandlers.cpp"},       // two catch blocks
                     {"?EhPrologCatch@@YAHH@Z", "EhPrologCatch.cpp"},   // the __EH_prolog form
                 });
}

TEST(Golden, LocalDeclarations) {
    // Locals of the debug information declared where they are first
    // assigned (at /Od they live in the frame); loop registers stay as they
    // are. A pointer walking the variable arguments becomes a va_list.
    ExpectGolden("programs/globals.exe", "globals",
                 {
                     {"?SumPrimes@@YAHXZ", "SumPrimes.cpp"},    // int sum = 0; int i = 0; before the loop
                     {"?TotalRates@@YANXZ", "TotalRates.cpp"},  // a double local
                 });
}

TEST(Golden, RewritePasses) {
    // The literal text of each function made idiomatic: compound
    // assignments, merged conditions, boolean and ?: assignments, folded
    // temporaries, declarations, the variable-argument macros, structure
    // copies, allocations and deletions without their null tests.
    ExpectGolden("programs/rewrites.exe", "rewrites",
                 {
                     {"?AddInto@@YAHHH@Z", "AddInto.cpp"},              // x += y
                     {"?BothPositive@@YAXHH@Z", "BothPositive.cpp"},    // if((a > 0) && (b > 0))
                     {"?Same@@YAHHH@Z", "Same.cpp"},                    // int x = a == y
                     {"?Different@@YAHHH@Z", "Different.cpp"},          // the constants swapped: !=
                     {"?SameFlag@@YAHHH@Z", "SameFlag.cpp"},            // push ecx frame; the temporary folds
                     {"?Choose@@YAHHHH@Z", "Choose.cpp"},               // int x = y ? a : b
                     {"?Pick@@YAHH@Z", "Pick.cpp"},                     // int x = 5 at depth 0
                     {"?Scaled@@YAHH@Z", "Scaled.cpp"},                 // int twice; before the if
                     {"?SumInts@@YAHHZZ", "SumInts.cpp"},               // va_list, va_start, va_arg, va_end
                     {"??0Holder@@QAE@HH@Z", "Holder__Holder.cpp"},     // : pair_(a, b)
                     {"??1Owner@@QAE@XZ", "Owner__~Owner.cpp"},         // no call of ~Named
                     {"?CopyBig@@YAXAAUBig@@ABU1@@Z", "CopyBig.cpp"},   // rep movsd: a = b
                     {"?MakeWidget@@YAPAUWidget@@H@Z", "MakeWidget.cpp"},  // operator new without its test
                     {"?DropGadget@@YAXPAUGadget@@@Z", "DropGadget.cpp"},  // delete without its guard
                 });
}

TEST(Golden, ConstructorsAndDestructors) {
    ExpectGolden("programs/members.exe", "members",
                 {
                     // No virtual table: the member built with arguments is
                     // initialised, the one built without goes, the first
                     // assignment stays; the return of this goes.
                     {"??0Assembly@@QAE@HHH@Z", "Assembly__Assembly.cpp"},
                     {"??1Assembly@@QAE@XZ", "Assembly__~Assembly.cpp"},  // the members' destructions go
                 });
    ExpectGolden("programs/shapes.exe", "shapes",
                 {
                     {"??0Square@@QAE@PBDH@Z", "Square__Square.cpp"},  // the base built with arguments
                     // Two table stores (Circle's and Printable's) go; the
                     // assignment after them stays.
                     {"??0Badge@@QAE@PBDH0@Z", "Badge__Badge.cpp"},
                     {"??1Badge@@UAE@XZ", "Badge__~Badge.cpp"},  // the table stores and the base destructor go
                 });
}

// The dump sections of a function log, in order.
std::vector<std::string> LogSections(const std::string& path) {
    std::istringstream log(ReadFile(path));
    std::vector<std::string> labels;
    const std::string prefix = "  Section ";
    for (std::string line; std::getline(log, line);) {
        if (line.rfind(prefix, 0) == 0) labels.push_back(line.substr(prefix.size()));
    }
    return labels;
}

TEST(Golden, StructuringDumps) {
    Capture quiet;
    {
        // A loop: its backward jump ("012"), the return the guard shares
        // ("015"), the IF of the guard ("018") and its place ("019"); the
        // sum and the pointer step become compound assignments ("c01").
        Program program("programs/control.exe");
        ASSERT_TRUE(program.ok()) << program.error();
        vFunction* loop = Program::Decompile(Program::Address("?SumArray@@YAHPBHH@Z"));
        ASSERT_TRUE(loop && loop->decompiled);
        EXPECT_EQ(LogSections(loop->LogPath()),
                  (std::vector<std::string>{"000", "001", "012", "015", "018", "019", "blk", "c00", "c01"}));
    }
    // A branch-free function gets no dump of a pass that needs a jump.
    Program program("programs/statements.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    vFunction* straight = Program::Decompile(Program::Address("?AddThree@@YAXPAVCounter@@@Z"));
    ASSERT_TRUE(straight && straight->decompiled);
    static const std::vector<std::string> allowed = {"000", "001", "002", "004", "005",
                                                     "006", "009", "010", "blk", "c00"};
    for (const std::string& label : LogSections(straight->LogPath()))
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), label), allowed.end()) << label;
}

TEST(Golden, AConditionJumpingBackToTheIterationContinues) {
    // for (entry = begin; entry < end; ++entry) if (*entry) (*entry)();
    Program program("programs/control.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    Capture capture;
    gSingleFunctionMode = 1;
    vFunction* function = Program::Decompile(Program::Address("RunInitialisers"));
    gSingleFunctionMode = 0;
    ASSERT_TRUE(function && function->decompiled);
    const std::string text = ReadFile(function->CppPath());
    EXPECT_NE(text.find("\tfor(esi = "), std::string::npos) << text;
    EXPECT_NE(text.find("\t\tif(!*esi)\n\t\t\tcontinue;\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("goto"), std::string::npos) << text;
}

TEST(Golden, TheStackBalancesAtTheReturn) {
    // A register saved between the frame pointer and the local allocation,
    // arguments stored into a reserved area, a 64-bit helper that removes
    // its arguments while an `add esp` after it releases a local.
    Program program("programs/floats.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    for (const char* name : {"?CompareWithHalf@@YAHH@Z", "?Int64Millions@@YAHH@Z"}) {
        SCOPED_TRACE(name);
        Capture capture;
        vFunction* function = Program::Decompile(Program::Address(name));
        ASSERT_NE(function, nullptr);
        EXPECT_TRUE(function->decompiled);
        EXPECT_EQ(ErrorLines(gLines), "");
    }
}

TEST(Golden, StatusWordsWideShiftsAndStdcallMembers) {
    // `fnstsw ax; sahf` turns the last x87 comparison into the flags that a
    // setcc reads; a choice the x87 makes by reordering its register stack
    // has no destination and leaves the function without text. `shld` takes
    // the low half of a shifted 64-bit call result; a __stdcall member
    // function removes its object from the stack with its arguments; a
    // __stdcall function pointer held in a register is called with its type.
    struct Case {
        const char* image;
        const char* function;
        const char* expected;  // in the .cpp text, or the error line when empty text is expected
        bool decompiled;
    };
    const Case cases[] = {
        {"floats", "?RoundToInt@@YAHN@Z", "(value >= 0.0)", true},
        {"floats", "?LargerOf@@YANNN@Z", "Error: IfAssign: Destination of the value not found!", false},
        {"signatures", "?Scale@@YANN@Z", "Error: IfAssign: Destination of the value not found!", false},
        {"callconv", "_main", "MultiplyWide(argc << 0x14, 16384) >> 0x14, InRange(argc, 0, 200));", true},
        {"callconv", "?ApplyBinary@@YAHP6GHHH@ZHH@Z", "return function(b, a) + function(a, b);", true},
        {"callconv", "_main", "\t__$Var2C.AddStdcallMember(2);\n\t__$Var2C.AddCdeclMember(4, 5, 6);\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Program program(std::string("programs/") + c.image + ".exe");
        ASSERT_TRUE(program.ok()) << program.error();
        gSingleFunctionMode = 1;  // the function's .cpp file is written
        Capture capture;
        vFunction* function = Program::Decompile(Program::Address(c.function));
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->decompiled, c.decompiled);
        if (c.decompiled) {
            EXPECT_EQ(ErrorLines(gLines), "");
            const std::string text = ReadFile(function->CppPath());
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
            EXPECT_EQ(text.find("_asm"), std::string::npos) << text;
        } else {
            EXPECT_NE(gLines.find(c.expected), std::string::npos) << gLines;
        }
    }
    gSingleFunctionMode = 0;
}

TEST(Golden, EntryFunctionsOfTheCorpus) {
    // The entry functions a whole-program run starts from. xcpt4's main
    // waits for the x87 (fwait) between its cases and goes on tracing; it
    // then fails at the return of a __finally block it calls as a local
    // routine, which the frame model does not cover.
    struct Case {
        const char* image;
        const char* expected;  // in the .cpp text, or the first error line when no text is expected
        bool decompiled;
    };
    const Case cases[] = {
        {"corpus/msvc/xcpt4.exe", "Error: Ret: Stack is incorrect!\n", false},
        {"corpus/msvc/xframe_eh_exe.exe", "\tLoadXframeDll();\n\tcatch_combinations();\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        Program program(c.image);
        ASSERT_TRUE(program.ok()) << program.error();
        gSingleFunctionMode = 1;
        Capture capture;
        vFunction* function = Program::Decompile(Program::Address("_main"));
        gSingleFunctionMode = 0;
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->decompiled, c.decompiled);
        const std::string errors = ErrorLines(gLines);
        if (c.decompiled) {
            EXPECT_EQ(errors, "");
            const std::string text = ReadFile(function->CppPath());
            EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        } else {
            EXPECT_EQ(errors.substr(0, errors.find('\n') + 1), c.expected) << gLines;
        }
    }
}

TEST(Golden, AWideProductIsKeptAsAssemblerWithItsInputs) {
    // acc *= k on an unsigned 64-bit value: two `mul`s whose high halves are
    // added. The run holds the load of the pointer its addresses use, and a
    // register saved and restored inside it; in EvalFilter3 the first
    // product, copied by an instruction the walk passes over, joins it too.
    struct Case {
        const char* function;
        const char* expected;
    };
    const Case cases[] = {
        {"_no_fault",
         "\t_asm\n\t{\n\t\tmov\t\tesi, test_accumulator_address\n\t\tpush\t\tedi\n\t\tmov\t\tedi, 2Bh\n"},
        {"_EvalFilter3", "\t\tmov\t\tecx, 43h\n\t\tmov\t\teax, [esi + 4]\n\t\tmul\t\tecx\n"},
    };
    Program program("corpus/msvc/xframe_eh_exe.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        gSingleFunctionMode = 1;
        Capture capture;
        vFunction* function = Program::Decompile(Program::Address(c.function));
        gSingleFunctionMode = 0;
        ASSERT_TRUE(function && function->decompiled) << gLines;
        EXPECT_EQ(ErrorLines(gLines), "");
        const std::string text = ReadFile(function->CppPath());
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        EXPECT_EQ(text.find("test_accumulator_address[0] *"), std::string::npos) << text;
    }
}

TEST(Golden, ACrossingBlockLeavesTheFunctionWithoutText) {
    // CollatzSteps enters its loop in the middle: the loop built for the
    // odd branch and the one built for the even branch overlap.
    Program program("programs/control.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    Capture capture;
    vFunction* function = Program::Decompile(Program::Address("?CollatzSteps@@YAHI@Z"));
    ASSERT_NE(function, nullptr);
    EXPECT_FALSE(function->decompiled);
    EXPECT_NE(gLines.find("Error: PackNodes: Crossing block (start: "), std::string::npos) << gLines;
}

// Whether the host's function area holds instructions and no jump. The
// decoded instructions, not the traced ones: a function whose trace fails
// keeps none.
bool BranchFree(uint32_t start) {
    host::func_t* function = host::get_func(start);
    if (!function) return false;
    bool any = false;
    for (uint32_t ea = function->startEA; ea < function->endEA;) {
        int length = host::ua_ana0(ea);
        if (length <= 0) return false;
        if (host::IsJumpItype(host::cmd.itype)) return false;
        any = true;
        ea += uint32_t(length);
    }
    return any;
}

// Branch-free functions that still end with an error line, and why
// (PROGRAM!host name; "*" for every program).
const std::set<std::string> kKnownFailures = {
    "*!__EH_prolog",                          // returns through the stack it rebuilt: "Ret: Stack is incorrect!"
    "eh!?RethrowAfterLog@@YAXH@Z",            // the rethrow's frame: "Out of stack!"
    "shapes!??_EBadge@@WBA@AEPAXI@Z",         // a this-adjusting thunk: "Out of stack!"
    // A division by a constant through a product's high half: the assembler
    // run would need `this` from the register it arrives in.
    "shapes!?Area@Circle@@UBEHXZ",
    "shapes!?Perimeter@Circle@@UBEHXZ",
    // 64-bit arithmetic after a call: the assembler run of the product's
    // high half subtracts it from halves loaded before the call.
    "control!?SplitRemainder@@YA_K_K0PA_K@Z",
};

// Also: every function of the test programs that gets no text has an error
// line in its log.
TEST(Golden, BranchFreeFunctionsCompileWithoutErrors) {
    std::set<std::string> failing;
    for (const char* image : {"callconv", "control", "eh", "floats", "globals", "idioms", "interfaces", "members",
                              "shapes", "signatures", "statements", "strings"}) {
        SCOPED_TRACE(image);
        Program program(std::string("programs/") + image + ".exe");
        ASSERT_TRUE(program.ok()) << program.error();
        // Bound corrections change the function table: the starts are taken first.
        std::vector<uint32_t> starts;
        for (size_t n = 0; n < host::get_func_qty(); ++n) {
            if (host::func_t* host = host::getn_func(n)) starts.push_back(host->startEA);
        }
        int compiled = 0;
        Capture quiet;
        for (uint32_t start : starts) {
            if (!host::get_func(start)) continue;
            const bool branchFree = BranchFree(start);
            vFunction* function = Program::Decompile(start);
            if (!function || function->LogPath().empty()) continue;
            const std::string errors = ErrorLines(ReadFile(function->LogPath()));
            // A function that gets no text says why.
            if (!function->decompiled) {
                EXPECT_NE(errors, "") << host::GetName(start) << " failed silently";
            }
            if (!branchFree) continue;
            const std::string name = std::string(image) + "!" + host::GetName(start);
            const std::string anyImage = "*!" + host::GetName(start);
            if (kKnownFailures.count(name) || kKnownFailures.count(anyImage)) {
                if (!errors.empty()) failing.insert(kKnownFailures.count(name) ? name : anyImage);
                continue;
            }
            EXPECT_EQ(errors, "") << name;
            ++compiled;
        }
        EXPECT_GT(compiled, 0);
    }
    // A known failure that no longer fails leaves the list.
    for (const std::string& name : kKnownFailures) EXPECT_TRUE(failing.count(name)) << name << " compiles now";
}

}  // namespace
