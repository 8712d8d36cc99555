// Cross-references and frames on programs with known callers and arguments:
// our own test programs (tests/programs/README.md describes them) and two
// programs of the corpus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/area.h"
#include "standin/analysis.h"
#include "standin/code_flow.h"
#include "standin/frames.h"
#include "standin/functions.h"
#include "standin/names.h"
#include "standin/xrefs.h"

namespace {

const std::string kPrograms = std::string(QUARNIX_TEST_DATA) + "/programs/";
const std::string kMsvc = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/";

void Analyse(const std::string& path) {
    std::string error;
    ASSERT_TRUE(host::AnalyseImage({path, ""}, nullptr, &error)) << error;
}

struct Ref {
    uint32_t from;
    bool iscode;
    uint8_t type;
    bool operator==(const Ref&) const = default;
};

std::vector<Ref> RefsTo(uint32_t to, int flags = host::XREF_ALL) {
    std::vector<Ref> refs;
    host::xrefblk_t block;
    for (bool ok = block.first_to(to, flags); ok; ok = block.next_to()) refs.push_back({block.from, block.iscode, block.type});
    return refs;
}

uint32_t Address(const char* name) { return host::get_name_ea(host::BADADDR, name); }

// The name of the function holding an address.
std::string FunctionOf(uint32_t address) {
    const host::func_t* function = host::get_func(address);
    return function ? host::GetName(function->startEA) : "?";
}

// References to a name as (kind, type, name of the function they come from),
// kind 'c' for code and 'd' for data, in the order of xrefblk_t.
std::vector<std::string> Describe(const char* name) {
    std::vector<std::string> lines;
    for (const Ref& ref : RefsTo(Address(name)))
        lines.push_back(std::string(ref.iscode ? "c" : "d") + std::to_string(ref.type) + " " + FunctionOf(ref.from));
    return lines;
}

// What the decompiler reads from a frame: the sizes of the members above the
// return address, first argument first.
std::vector<uint32_t> ArgumentSizes(const host::struc_t* frame) {
    std::vector<uint32_t> sizes;
    uint32_t offset = host::get_struc_last_offset(frame);
    for (size_t i = 0; i < frame->memqty && offset != host::BADADDR; ++i) {
        const host::member_t* member = host::get_member(frame, offset);
        char name[256];
        host::get_member_name(member->id, name, sizeof name);
        if (std::string(name) == " r") return sizes;
        sizes.insert(sizes.begin(), member->eoff - member->soff);
        offset = host::get_struc_prev_offset(frame, offset);
    }
    ADD_FAILURE() << "no return address member";
    return sizes;
}

TEST(CrossReferences, CallersAndAddressesTaken) {
    Analyse(kPrograms + "callconv.exe");
    const std::string call = "c" + std::to_string(host::fl_CN) + " ";
    const std::string offset = "d" + std::to_string(host::dr_O) + " ";
    EXPECT_EQ(Describe("?AddCdecl@@YAHHH@Z"), (std::vector<std::string>{call + "_main"}));
    // Called by main, and its address passed by main to ApplyBinary: the
    // code reference comes first.
    EXPECT_EQ(Describe("?AddStdcall@@YGHHH@Z"), (std::vector<std::string>{call + "_main", offset + "_main"}));
    EXPECT_EQ(Describe("?Triple@@YAHH@Z"), (std::vector<std::string>{offset + "_main"}));
    // Accumulator::Add: twice from AddTwice, from the two other members and
    // from main, by address.
    EXPECT_EQ(Describe("?Add@Accumulator@@QAEHH@Z"),
              (std::vector<std::string>{call + "?AddTwice@Accumulator@@QAEHH@Z", call + "?AddTwice@Accumulator@@QAEHH@Z",
                                        call + "?AddStdcallMember@Accumulator@@QAGHH@Z",
                                        call + "?AddCdeclMember@Accumulator@@QAAHHZZ", call + "_main"}));
    auto add = RefsTo(Address("?Add@Accumulator@@QAEHH@Z"));
    for (size_t i = 1; i < add.size(); ++i) EXPECT_LT(add[i - 1].from, add[i].from);
    EXPECT_TRUE(RefsTo(Address("?Triple@@YAHH@Z"), host::XREF_DATA).size() == 1);
    EXPECT_TRUE(RefsTo(Address("?AddCdecl@@YAHHH@Z"), host::XREF_DATA).empty());

    Analyse(kPrograms + "idioms.exe");
    // call [gIdiomCallback] reads the pointer; main's table refers to nothing else.
    EXPECT_EQ(Describe("?gIdiomCallback@@3P6AHH@ZA").front(),
              "d" + std::to_string(host::dr_R) + " ?CallThroughPointer@@YAHH@Z");
    host::CloseAnalysis();
}

TEST(CrossReferences, SwitchCasesAreJumpedTo) {
    Analyse(kPrograms + "control.exe");
    const host::func_t* dayKind = host::get_func(Address("?DayKind@@YAHHH@Z"));
    ASSERT_NE(dayKind, nullptr);
    int tables = 0;
    for (uint32_t a = dayKind->startEA; a < dayKind->endEA; ++a) {
        const auto* cases = host::JumpTableTargets(a);
        if (!cases) continue;
        ++tables;
        for (uint32_t target : *cases) {
            auto refs = RefsTo(target);
            EXPECT_NE(std::find(refs.begin(), refs.end(), Ref{a, true, host::fl_JN}), refs.end()) << std::hex << target;
            EXPECT_EQ(host::get_func(target), dayKind);
        }
    }
    EXPECT_EQ(tables, 1);
    host::CloseAnalysis();
}

TEST(CrossReferences, ImportSlotsStringsAndJumps) {
    Analyse(kMsvc + "SimplePDB.exe");
    using host::dr_O;
    using host::dr_R;
    EXPECT_EQ(RefsTo(0x401000), (std::vector<Ref>{{0x401010, true, host::fl_CN}}));
    EXPECT_EQ(RefsTo(0x402100), (std::vector<Ref>{{0x401000, false, dr_O}}));  // "Hello World\n"
    EXPECT_EQ(RefsTo(Address("__imp__printf")), (std::vector<Ref>{{0x401005, false, dr_R}}));
    EXPECT_EQ(RefsTo(Address("___report_gsfailure")).front(), (Ref{0x401022, true, host::fl_JN}));
    host::xrefblk_t none;
    EXPECT_FALSE(none.first_to(0x401001, host::XREF_ALL));
    host::CloseAnalysis();
}

TEST(Frames, ArgumentsAboveTheReturnAddress) {
    struct Case {
        std::string image;
        const char* function;
        bool framePointer;
        std::vector<uint32_t> arguments;
    } cases[] = {
        {kPrograms + "callconv.exe", "?AddCdecl@@YAHHH@Z", true, {4, 4}},
        {kPrograms + "callconv.exe", "?AddStdcall@@YGHHH@Z", true, {4, 4}},
        // Two register arguments, one on the stack.
        {kPrograms + "callconv.exe", "?AddFastcall@@YIHHHH@Z", true, {4}},
        // this in ecx; this on the stack for a __stdcall member.
        {kPrograms + "callconv.exe", "?Add@Accumulator@@QAEHH@Z", true, {4}},
        {kPrograms + "callconv.exe", "?AddStdcallMember@Accumulator@@QAGHH@Z", true, {4, 4}},
        {kPrograms + "callconv.exe", "?Total@Accumulator@@QBEHXZ", true, {}},
        // A 16-byte structure by value, every word read.
        {kPrograms + "callconv.exe", "?RectArea@@YAHURect@@@Z", true, {4, 4, 4, 4}},
        // doubles are 8-byte members.
        {kPrograms + "idioms.exe", "?Average3@@YANNNN@Z", true, {8, 8, 8}},
        {kPrograms + "idioms.exe", "?TruncateToInt@@YAHN@Z", true, {8}},
        // Without a frame pointer: [esp+k] corrected by the pushes before.
        {kPrograms + "idioms.exe", "?SwitchRegister@@YAHH@Z", false, {4}},
        {kPrograms + "idioms.exe", "?CountSpaces@@YAHPBD@Z", false, {4}},
        {kPrograms + "idioms.exe", "?SelectByCompare@@YAHII@Z", false, {4, 4}},
        {kPrograms + "idioms.exe", "__alldiv", false, {4, 4, 4, 4}},
        {kMsvc + "SimplePDB.exe", "__SEH_prolog4", false, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Analyse(c.image);
        const host::func_t* function = host::get_func(Address(c.function));
        ASSERT_NE(function, nullptr);
        const host::struc_t* frame = host::get_frame(function);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->framePointer, c.framePointer);
        EXPECT_EQ(ArgumentSizes(frame), c.arguments);
        EXPECT_EQ(host::get_struc_prev_offset(frame, 0), host::BADADDR);
        EXPECT_EQ(host::get_member(frame, 0xFFFF), nullptr);
    }
    EXPECT_EQ(host::get_frame(nullptr), nullptr);
    char name[8];
    EXPECT_EQ(host::get_member_name(7, name, sizeof name), -1);
    host::CloseAnalysis();
}

}  // namespace
