// Switches end to end: jump tables (with and without a byte index table) and
// compare chains of the test programs print as `switch` with their cases,
// and small assembled functions show how case values, bounds and chains are
// read.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decompiler/BodyLines.h"
#include "decompiler/RunState.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "host/names.h"
#include "tests/decompiler/AnalysedImage.h"
#include "tests/decompiler/CallFixtures.h"
#include "tests/decompiler/MessageCapture.h"

namespace {

using decompilertest::Capture;
using decompilertest::gLines;
using decompilertest::Program;

std::string BodyText(vFunction* f) {
    if (!f || !f->decompiled) return "(not decompiled)";
    std::string text;
    for (const std::string& line : BodyLines(f->code)) text += line + "\n";
    return text;
}

// Whether the lines appear in the text in this order, each on a line of its
// own (leading tabs aside).
bool InOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find("\t" + line + "\n", at);
        if (found == std::string::npos) return false;
        at = found + line.size();
    }
    return true;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The case bodies of a switch text: from each `case` label (a run of labels
// counts once) to the next label.
std::vector<std::string> CaseBodies(const std::string& text) {
    std::vector<std::string> bodies;
    bool inCase = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t first = line.find_first_not_of('\t');
        const std::string bare = first == std::string::npos ? "" : line.substr(first);
        const bool label = bare.rfind("case ", 0) == 0 || bare == "default:";
        if (label) {
            if (bare != "default:" && !(inCase && bodies.back().empty())) bodies.emplace_back();
            inCase = bare != "default:";
        } else if (inCase) {
            bodies.back() += bare + "\n";
        }
        at = end + 1;
    }
    return bodies;
}

struct ProgramCase {
    const char* image;
    const char* function;
    std::vector<std::string> lines;  // in order; empty: the function fails with the error below
    const char* error;
    // Text that every case body holds exactly once (a call the case makes once).
    const char* oncePerCase = nullptr;
};

TEST(Switches, TestProgramsPrintTheirSwitches) {
    const std::vector<ProgramCase> cases = {
        // dense table, an index day - 1, a shared body, the default between the bodies
        {"programs/control.exe", "?DayKind@@YAHHH@Z",
         {"switch(day)", "case 2:", "case 3:", "default:", "case 1:", "case 5:",
          // the body starts from the state of the table jump, where eax holds hours
          "eax = ((hours >> 0x1F) + hours) / 2;", "break;"}, ""},
        // a last case body after the default: no text rather than a wrong one
        {"programs/control.exe", "?CharClass@@YAHD@Z", {}, "Switch: Case body not found!"},
        // a compare chain holding a jnz stays ifs; its structure leaves an if
        // without a test: no text rather than one that returns the wrong values
        {"programs/control.exe", "?OpcodeCost@@YAHHH@Z", {}, "If: Condition not found!"},
        // a stored index kind - 1; entry 3 leads to the default and is no case
        {"programs/idioms.exe", "?SwitchStored@@YAHH@Z", {"switch(arg0)", "case 1:", "case 2:", "case 4:", "case 5:"}, ""},
        // release code without a frame: the switch is the first node; codes 4 and 6 share a body
        {"programs/idioms.exe", "?SwitchRegister@@YAHH@Z",
         {"switch(arg0)", "case 1:", "case 3:", "case 4:", "case 6:", "return 400;", "case 5:"}, ""},
        // a byte index table: two characters select one body
        {"programs/idioms.exe", "?SwitchByteIndexed@@YAHD@Z",
         {"case 40:", "case 41:", "return 1;", "case 43:", "case 45:", "case 42:", "case 47:"}, ""},
        // a chain of je ending in a jmp to the default is one switch
        {"programs/idioms.exe", "?SwitchCompareChain@@YAHH@Z", {"switch(arg0)", "case 10:", "case 20:", "case 300:"}, ""},
        {"programs/idioms.exe", "?NakedSwitch@@YAHH@Z", {"case 1:", "case 2:", "case 3:", "case 4:"}, ""},
        // a compare before a table of key - 1 adds its case to the table's
        {"programs/idioms.exe", "?SwitchWithOutlier@@YAHH@Z",
         {"switch(arg0)", "case 1:", "case 4:", "return 44;", "case 1000:", "return 1000;"}, ""},
        // Each case allocates once and keeps the object in esi, which the
        // return the cases share reads: repeated in some cases, after the
        // switch for the others.
        {"programs/shapes.exe", "?MakeShape@@YAPAVShape@@HH@Z",
         {"switch(kind)", "case 0:", "esi = operator new(20);", "((Rectangle*)esi)->Rectangle(\"door\", size, size + size);",
          "return (Shape*)esi;", "default:", "return NULL;", "case 1:", "esi = eax;", "break;", "case 4:",
          "esi = operator new(24);", "return (Shape*)esi;", "case 5:", "esi = operator new(20);", "break;",
          "return (Shape*)esi;"},
         "", "operator new("},
    };
    // One analysed image at a time: the rows of one image follow each other.
    std::unique_ptr<Program> program;
    std::string image;
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.function);
        if (image != c.image) {
            program.reset();
            program = std::make_unique<Program>(c.image);
            image = c.image;
        }
        ASSERT_TRUE(program->ok()) << program->error();
        gSingleFunctionMode = 1;  // the function's messages reach the capture
        Capture capture;
        vFunction* f = Program::Decompile(Program::Address(c.function));
        const std::string text = BodyText(f);
        if (c.lines.empty()) {
            ASSERT_NE(f, nullptr);
            EXPECT_FALSE(f->boundsChanged);
            EXPECT_EQ(text, "(not decompiled)");
            EXPECT_NE(gLines.find(c.error), std::string::npos) << "[" << gLines << "]";
            continue;
        }
        EXPECT_TRUE(InOrder(text, c.lines)) << text << gLines;
        EXPECT_EQ(Count(text, "switch("), 1) << text;
        if (c.oncePerCase) {
            const std::vector<std::string> bodies = CaseBodies(text);
            EXPECT_FALSE(bodies.empty()) << text;
            for (const std::string& body : bodies) EXPECT_EQ(Count(body, c.oncePerCase), 1) << body;
        }
        EXPECT_EQ(gLines.find("Error:"), std::string::npos) << gLines;
    }
    gSingleFunctionMode = 0;
    program.reset();
}

// A function assembled with labels: short jumps and jump-table entries are
// fixed up when it is done.
class Labeled {
public:
    explicit Labeled(uint32_t at) : code_(at) {}
    Labeled& Raw(std::initializer_list<uint8_t> b) {
        code_.Raw(b);
        return *this;
    }
    Labeled& Label(const std::string& name) {
        labels_[name] = code_.here();
        return *this;
    }
    // A short jump (opcode 0x70..0x7F or 0xEB) to a label.
    Labeled& Jump(uint8_t opcode, const std::string& label) {
        code_.Raw({opcode, 0});
        shortFixups_.push_back({code_.here() - 1 - code_.start(), label});
        return *this;
    }
    // jmp [table + reg*4] with the table at a label.
    Labeled& JumpTable(uint8_t sib, const std::string& table) {
        code_.Raw({0xFF, 0x24, sib});
        longFixups_.push_back({code_.here() - code_.start(), table});
        code_.Word(0);
        return *this;
    }
    Labeled& Table(const std::string& name, const std::vector<std::string>& entries) {
        while (code_.here() % 4) code_.Raw({0x90});
        Label(name);
        for (const std::string& entry : entries) {
            longFixups_.push_back({code_.here() - code_.start(), entry});
            code_.Word(0);
        }
        return *this;
    }
    // Where the instructions end: at the first table, or at the end.
    uint32_t CodeEnd() const { return labels_.count("table") ? labels_.at("table") : code_.here(); }
    calltest::Assembler Done() const {
        calltest::Assembler out(code_.start());
        std::vector<uint8_t> bytes = code_.bytes();
        for (const auto& [offset, label] : shortFixups_)
            bytes[offset] = uint8_t(labels_.at(label) - (code_.start() + offset + 1));
        for (const auto& [offset, label] : longFixups_)
            for (int i = 0; i < 4; ++i) bytes[offset + uint32_t(i)] = uint8_t(labels_.at(label) >> (8 * i));
        for (uint8_t b : bytes) out.Raw({b});
        return out;
    }

private:
    calltest::Assembler code_;
    std::map<std::string, uint32_t> labels_;
    std::vector<std::pair<uint32_t, std::string>> shortFixups_;
    std::vector<std::pair<uint32_t, std::string>> longFixups_;
};

constexpr uint8_t kJa = 0x77, kJz = 0x74, kJle = 0x7E, kJmp = 0xEB;

// mov eax, value; mov esp, ebp; pop ebp; ret
Labeled& ReturnValue(Labeled& code, const std::string& label, uint8_t value) {
    return code.Label(label).Raw({0xB8, value, 0, 0, 0, 0x8B, 0xE5, 0x5D, 0xC3});
}
// push ebp; mov ebp, esp; push ecx; mov eax, [ebp+8]; mov [ebp-4], eax
Labeled& StoredArgument(Labeled& code) {
    return code.Raw({0x55, 0x8B, 0xEC, 0x51, 0x8B, 0x45, 0x08, 0x89, 0x45, 0xFC});
}

struct Fixture {
    const char* what;
    // In order; the labels of one body come first entry first, the later
    // ones after it in reverse.
    std::vector<std::string> lines;
    std::vector<std::string> absent;
    const char* returns = "H";  // the return type's code in the decorated name
    const char* error = nullptr;  // the function fails with this error
};

Labeled FiveEntries(uint32_t at) {
    Labeled c(at);
    c.Raw({0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08, 0x83, 0xF8, 0x04}).Jump(kJa, "default").JumpTable(0x85, "table");
    ReturnValue(c, "c0", 1);
    ReturnValue(c, "c2", 2);
    ReturnValue(c, "c4", 3);
    ReturnValue(c, "default", 0);
    return c.Table("table", {"c0", "default", "c2", "default", "c4"});
}

Labeled RegisterBound(uint32_t at) {
    Labeled c(at);
    // mov ecx, [ebp+12]; mov eax, [ebp+8]; cmp eax, ecx
    c.Raw({0x55, 0x8B, 0xEC, 0x8B, 0x4D, 0x0C, 0x8B, 0x45, 0x08, 0x3B, 0xC1}).Jump(kJa, "default").JumpTable(0x85, "table");
    ReturnValue(c, "c0", 1);
    ReturnValue(c, "default", 0);
    return c.Table("table", {"c0"});
}

Labeled OutliersBeforeTable(uint32_t at) {
    Labeled c(at);
    StoredArgument(c);
    c.Raw({0x83, 0x7D, 0xFC, 0x64}).Jump(kJz, "a");                    // cmp [ebp-4], 100
    c.Raw({0x81, 0x7D, 0xFC, 0xC8, 0, 0, 0}).Jump(kJz, "b");           // cmp [ebp-4], 200
    c.Raw({0x8B, 0x4D, 0xFC, 0x83, 0xE9, 0x01, 0x89, 0x4D, 0xFC});    // mov ecx, [ebp-4]; sub ecx, 1; mov [ebp-4], ecx
    c.Raw({0x83, 0x7D, 0xFC, 0x02}).Jump(kJa, "default");              // cmp [ebp-4], 2
    c.Raw({0x8B, 0x55, 0xFC}).JumpTable(0x95, "table");                // mov edx, [ebp-4]
    ReturnValue(c, "c1", 11);
    ReturnValue(c, "c2", 22);
    ReturnValue(c, "c3", 33);
    ReturnValue(c, "a", 44);
    ReturnValue(c, "b", 55);
    ReturnValue(c, "default", 0);
    return c.Table("table", {"c1", "c2", "c3"});
}

Labeled CompareRange(uint32_t at) {
    Labeled c(at);
    StoredArgument(c);
    c.Raw({0x83, 0x7D, 0xFC, 0x02}).Jump(kJz, "two");
    c.Raw({0x83, 0x7D, 0xFC, 0x05}).Jump(kJle, "low");
    c.Raw({0x83, 0x7D, 0xFC, 0x09}).Jump(kJz, "nine");
    c.Jump(kJmp, "default");
    c.Label("two").Raw({0xB8, 1, 0, 0, 0}).Jump(kJmp, "end");
    c.Label("low").Raw({0xB8, 2, 0, 0, 0}).Jump(kJmp, "end");
    c.Label("nine").Raw({0xB8, 3, 0, 0, 0}).Jump(kJmp, "end");
    c.Label("default").Raw({0x33, 0xC0});
    return c.Label("end").Raw({0x8B, 0xE5, 0x5D, 0xC3});
}

Labeled SameTarget(uint32_t at) {
    Labeled c(at);
    StoredArgument(c);
    c.Raw({0x83, 0x7D, 0xFC, 0x01}).Jump(kJz, "one");
    c.Raw({0x83, 0x7D, 0xFC, 0x02}).Jump(kJz, "one");
    c.Jump(kJmp, "default");
    c.Label("one").Raw({0xB8, 1, 0, 0, 0}).Jump(kJmp, "end");
    c.Label("default").Raw({0x33, 0xC0});
    return c.Label("end").Raw({0x8B, 0xE5, 0x5D, 0xC3});
}

// void f(int, int): the cases store a value and join before the return; the
// default target is a return of its own.
Labeled DefaultReturns(uint32_t at) {
    auto store = [](Labeled& c, uint32_t address, uint8_t value) -> Labeled& {
        c.Raw({0xC7, 0x05});  // mov dword [address], value
        for (int i = 0; i < 4; ++i) c.Raw({uint8_t(address >> (8 * i))});
        return c.Raw({value, 0, 0, 0});
    };
    Labeled c(at);
    c.Raw({0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08, 0x83, 0xF8, 0x02}).Jump(kJa, "default").JumpTable(0x85, "table");
    store(c.Label("c0"), calltest::kData, 5).Jump(kJmp, "end");
    store(c.Label("c1"), calltest::kData, 6).Jump(kJmp, "end");
    store(c.Label("c2"), calltest::kData, 7);
    store(c.Label("end"), calltest::kData + 4, 1).Raw({0x5D, 0xC3});
    c.Label("default").Raw({0x5D, 0xC3});
    return c.Table("table", {"c0", "c1", "c2"});
}

// A bound compared with an immediate taken from the code: too many cases,
// or more than the table has room for before the end of the code.
Labeled BoundOf(uint32_t at, uint32_t bound) {
    Labeled c(at);
    c.Raw({0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08, 0x3D});  // cmp eax, imm32
    for (int i = 0; i < 4; ++i) c.Raw({uint8_t(bound >> (8 * i))});
    c.Jump(kJa, "default").JumpTable(0x85, "table");
    ReturnValue(c, "c0", 1);
    ReturnValue(c, "default", 0);
    return c.Table("table", {"c0"});
}
// The range check jumps out of the function (to the function before it).
Labeled DefaultOutside(uint32_t at) {
    Labeled c(at);
    c.Label("outside").Raw({0xC3});
    c.Raw({0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08, 0x83, 0xF8, 0x01}).Jump(kJa, "outside").JumpTable(0x85, "table");
    ReturnValue(c, "c0", 1);
    ReturnValue(c, "c1", 2);
    return c.Table("table", {"c0", "c1"});
}
Labeled HugeBound(uint32_t at) { return BoundOf(at, 0x7FFFFFFF); }
// The last function of the image: its table ends the code.
Labeled BoundPastTheCode(uint32_t at) { return BoundOf(at, 200); }

TEST(Switches, AssembledFunctions) {
    using Builder = Labeled (*)(uint32_t);
    const std::vector<std::pair<Builder, Fixture>> table = {
        {FiveEntries, {"entries 1 and 3 lead to the default", {"switch(arg0)", "case 0:", "case 2:", "case 4:"}, {"case 1:", "case 3:"}}},
        {RegisterBound, {"a bound in a register gives no cases", {"switch(arg0)"}, {"case "}}},
        {OutliersBeforeTable, {"compares before a table of x - 1", {"case 1:", "case 2:", "case 3:", "case 100:", "case 200:"}, {"case 0:"}}},
        {CompareRange, {"jle after a jz on 2 adds 3 to 5", {"case 2:", "case 3:", "case 5:", "case 4:", "case 9:"}, {"case 6:"}}},
        {SameTarget, {"every compare reaches one body", {}, {"switch("}}},
        {DefaultReturns, {"a default that returns", {"switch(arg0)", "case 2:", "break;", "default:", "return;"}, {}, "X"}},
        {DefaultOutside, {"a range check that leaves the function", {}, {}, "H", "IdentifySwitch: Default outside the function!"}},
        {HugeBound, {"a bound beyond the case limit", {}, {}, "H", "IdentifySwitch: Case count beyond the table!"}},
        {BoundPastTheCode, {"a table that would leave the code", {}, {}, "H", "IdentifySwitch: Case count beyond the table!"}},
    };
    std::vector<calltest::Assembler> functions;
    std::vector<uint32_t> codeEnds;
    for (size_t i = 0; i < table.size(); ++i) {
        const Labeled code = table[i].first(calltest::kText + 0x100 * uint32_t(i));
        functions.push_back(code.Done());
        codeEnds.push_back(code.CodeEnd());
    }
    Program program("switches.exe", calltest::BuildImage(functions, {}));
    ASSERT_TRUE(program.ok()) << program.error();
    for (size_t i = 0; i < table.size(); ++i) {
        const Fixture& fixture = table[i].second;
        SCOPED_TRACE(fixture.what);
        // DefaultOutside's function starts after its first byte.
        const uint32_t start = functions[i].start() + (table[i].first == DefaultOutside ? 1 : 0);
        host::add_func(start, codeEnds[i]);
        host::set_name(start, (std::string("?Switch") + std::to_string(i) + "@@YA" + fixture.returns + "HH@Z").c_str(), 0);
        Capture capture;
        const std::string text = BodyText(Program::Decompile(start));
        if (fixture.error) {
            EXPECT_EQ(text, "(not decompiled)");
            EXPECT_NE(gLines.find(fixture.error), std::string::npos) << gLines;
            continue;
        }
        EXPECT_NE(text, "(not decompiled)") << gLines;
        EXPECT_TRUE(InOrder(text, fixture.lines)) << text << gLines;
        for (const std::string& absent : fixture.absent) EXPECT_EQ(text.find(absent), std::string::npos) << text;
        EXPECT_EQ(gLines.find("Error:"), std::string::npos) << gLines;
    }
}

}  // namespace
