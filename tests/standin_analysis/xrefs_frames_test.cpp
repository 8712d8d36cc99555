// Cross-references and frames on programs with known callers and arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/analysis.h"
#include "standin/area.h"
#include "standin/frames.h"
#include "standin/functions.h"
#include "standin/names.h"
#include "standin/xrefs.h"

namespace {

const std::string kMsvc = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/";

void Analyse(const std::string& path) {
    std::string error;
    ASSERT_TRUE(standin::AnalyseImage({path, ""}, nullptr, &error)) << error;
}

struct Ref {
    uint32_t from;
    bool iscode;
    uint8_t type;
    bool operator==(const Ref&) const = default;
};

std::vector<Ref> RefsTo(uint32_t to, int flags = standin::XREF_ALL) {
    std::vector<Ref> refs;
    standin::xrefblk_t block;
    for (bool ok = block.first_to(to, flags); ok; ok = block.next_to()) refs.push_back({block.from, block.iscode, block.type});
    return refs;
}

uint32_t Address(const char* name) { return standin::get_name_ea(standin::BADADDR, name); }

// What the decompiler reads from a frame: the sizes of the members above the
// return address, first argument first.
std::vector<uint32_t> ArgumentSizes(const standin::struc_t* frame) {
    std::vector<uint32_t> sizes;
    uint32_t offset = standin::get_struc_last_offset(frame);
    for (size_t i = 0; i < frame->memqty && offset != standin::BADADDR; ++i) {
        const standin::member_t* member = standin::get_member(frame, offset);
        char name[256];
        standin::get_member_name(member->id, name, sizeof name);
        if (std::string(name) == " r") return sizes;
        sizes.insert(sizes.begin(), member->eoff - member->soff);
        offset = standin::get_struc_prev_offset(frame, offset);
    }
    ADD_FAILURE() << "no return address member";
    return sizes;
}

TEST(CrossReferences, CallsJumpsOperandsAndImmediates) {
    Analyse(kMsvc + "SimplePDB.exe");
    using standin::dr_O;
    using standin::dr_R;
    using standin::fl_CN;
    using standin::fl_JN;
    // main calls SomeCoolFunction, which pushes the string and calls printf
    // through its import slot.
    EXPECT_EQ(RefsTo(0x401000), (std::vector<Ref>{{0x401010, true, fl_CN}}));
    EXPECT_EQ(RefsTo(0x402100), (std::vector<Ref>{{0x401000, false, dr_O}}));
    EXPECT_EQ(RefsTo(Address("__imp__printf")), (std::vector<Ref>{{0x401005, false, dr_R}}));
    // __security_check_cookie jumps to __report_gsfailure.
    EXPECT_EQ(RefsTo(Address("___report_gsfailure")).front(), (Ref{0x401022, true, fl_JN}));
    EXPECT_TRUE(RefsTo(0x401000, standin::XREF_DATA).empty());
    standin::xrefblk_t none;
    EXPECT_FALSE(none.first_to(0x401001, standin::XREF_ALL));
    standin::CloseAnalysis();
}

TEST(CrossReferences, CodeReferencesComeFirstThenDataEachByAddress) {
    Analyse(kMsvc + "xcpt4.exe");
    auto refs = RefsTo(Address("@__security_check_cookie@4"));
    ASSERT_GE(refs.size(), 3u);
    size_t firstData = 0;
    while (firstData < refs.size() && refs[firstData].iscode) ++firstData;
    ASSERT_GT(firstData, 1u);
    ASSERT_LT(firstData, refs.size());
    for (size_t i = 1; i < refs.size(); ++i) {
        EXPECT_TRUE(refs[i - 1].iscode || !refs[i].iscode);
        if (i != firstData) {
            EXPECT_LT(refs[i - 1].from, refs[i].from);
        }
    }
    auto data = RefsTo(Address("@__security_check_cookie@4"), standin::XREF_DATA);
    EXPECT_EQ(data.size(), refs.size() - firstData);
    standin::CloseAnalysis();
}

TEST(Frames, ArgumentsAboveTheReturnAddress) {
    struct Case {
        const char* image;
        const char* function;
        bool framePointer;
        std::vector<uint32_t> arguments;
    } cases[] = {
        // void addtwo(long, long, long *) reads only its first argument.
        {"xcpt4.exe", "_addtwo", true, {4}},
        {"xcpt4.exe", "__except_handler4", true, {4, 4, 4, 4}},
        {"xcpt4.exe", "?Test82Foo@@YAXXZ", true, {}},
        // No frame pointer: [esp+16] after two pushes is the second argument.
        {"SimplePDB.exe", "__SEH_prolog4", false, {4, 4}},
        {"SimplePDB.exe", "_main", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        Analyse(kMsvc + c.image);
        const standin::func_t* function = standin::get_func(Address(c.function));
        ASSERT_NE(function, nullptr);
        const standin::struc_t* frame = standin::get_frame(function);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->framePointer, c.framePointer);
        EXPECT_EQ(ArgumentSizes(frame), c.arguments);
        EXPECT_EQ(standin::get_struc_prev_offset(frame, 0), standin::BADADDR);
        EXPECT_EQ(standin::get_member(frame, 0xFFFF), nullptr);
    }
    EXPECT_EQ(standin::get_frame(nullptr), nullptr);
    char name[8];
    EXPECT_EQ(standin::get_member_name(7, name, sizeof name), -1);
    standin::CloseAnalysis();
}

}  // namespace
