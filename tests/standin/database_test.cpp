// The image as a database: segments, bytes, byte classes and items.
#include <gtest/gtest.h>

#include <string>

#include "host/bytes.h"
#include "host/items.h"
#include "standin/database.h"
#include "standin/insn.h"
#include "standin/itype.h"
#include "tests/standin/sample_image.h"

using namespace host;
using namespace standin_test;

namespace {

// The sample image is opened before each test and closed after it. ClosingLeavesNothing also
// closes it inside the test, so TearDown relies on a second CloseDatabase doing no harm.
class SampleDatabase : public testing::Test {
protected:
    void SetUp() override { Open(SampleImageBytes()); }
    void TearDown() override { CloseDatabase(); }

    // Open is void because gtest's ASSERT macros return from the enclosing function, so a failure
    // here ends only this helper. Calling it again while a database is open replaces that
    // database, which NoCarvingBesideAnImportSectionOrWithoutImports relies on.
    static void Open(std::vector<uint8_t> bytes) {
        std::string error;
        auto image = PeImage::FromBytes(std::move(bytes), "sample.exe", &error);
        ASSERT_NE(image, nullptr) << error;
        ASSERT_TRUE(OpenDatabase(std::move(image), &error)) << error;
    }

    // Builds one "start-end name" line per segment in index order, and the end printed is
    // exclusive.
    static std::string Layout() {
        std::string text;
        char name[32];
        for (size_t i = 0; i < get_segm_qty(); ++i) {
            const segment_t* s = getnseg(i);
            get_segm_name(s, name, sizeof name);
            char line[80];
            std::snprintf(line, sizeof line, "%08X-%08X %s\n", s->startEA, s->endEA, name);
            text += line;
        }
        return text;
    }
};

// The import table takes the first 0x10 bytes of .rdata. So .idata becomes its own segment from
// 0x402000 to 0x402010, and .rdata begins at 0x402010.
TEST_F(SampleDatabase, SegmentsFollowTheSectionsWithTheImportTableCarvedOut) {
    EXPECT_EQ(Layout(),
              "00401000-00402000 .text\n"
              "00402000-00402010 .idata\n"
              "00402010-00403000 .rdata\n"
              "00403000-00405000 .data\n"
              "00405000-00406000 .bss\n");
    ASSERT_NE(get_segm_by_name(".rdata"), nullptr);
    EXPECT_EQ(get_segm_by_name(".rdata")->startEA, 0x402010u);
    EXPECT_EQ(get_segm_by_name(".nothere"), nullptr);
    EXPECT_EQ(get_segm_by_name(nullptr), nullptr);

    // Ends are exclusive: the first byte after .text belongs to .idata.
    EXPECT_EQ(getseg(0x401FFF)->name, ".text");
    EXPECT_EQ(getseg(0x402000)->name, ".idata");
    EXPECT_EQ(getseg(0x400FFF), nullptr);
    EXPECT_EQ(getseg(0x406000), nullptr);
    EXPECT_EQ(areacb_t_get_area(&segs, 0x403456)->startEA, 0x403000u);
    EXPECT_EQ(areacb_t_get_area_qty(&segs), 5u);
    // With five segments the valid indices are 0 to 4, so index 5 gives null.
    EXPECT_EQ(areacb_t_getn_area(&segs, 5), nullptr);
    EXPECT_TRUE(getseg(0x401000)->IsCode());
    EXPECT_FALSE(getseg(0x403000)->IsCode());

    char small[4];
    // The result is the full name length, 6 for ".rdata", even though only three characters and
    // the terminator fit. A null segment gives -1 and an empty buffer.
    EXPECT_EQ(get_segm_name(get_segm_by_name(".rdata"), small, sizeof small), 6);
    EXPECT_STREQ(small, ".rd");
    EXPECT_EQ(get_segm_name(nullptr, small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

// Renaming the section that holds the imports to ".idata" keeps it whole. Clearing the data
// directories removes the import table. In both cases nothing is carved out.
TEST_F(SampleDatabase, NoCarvingBesideAnImportSectionOrWithoutImports) {
    TestImage named = SampleImage();
    named.sections[1].name = ".idata";
    Open(named.Build());
    EXPECT_EQ(Layout(),
              "00401000-00402000 .text\n"
              "00402000-00403000 .idata\n"
              "00403000-00405000 .data\n"
              "00405000-00406000 .bss\n");

    TestImage plain = SampleImage();
    plain.directories = {};
    Open(plain.Build());
    EXPECT_EQ(get_segm_qty(), 4u);
    EXPECT_EQ(get_segm_by_name(".idata"), nullptr);
}

TEST_F(SampleDatabase, BytesAreLittleEndianAndZeroWhereTheImageHasNone) {
    EXPECT_EQ(get_byte(0x401000), 0x55);
    EXPECT_EQ(get_word(0x403000), 0x5678);
    EXPECT_EQ(get_long(0x403000), 0x12345678u);
    EXPECT_EQ(get_qword(0x403000), 0x90ABCDEF12345678ull);
    // Of the four bytes read, only those at 0x403006 and 0x403007 are nonzero, so the dword is
    // 0x90AB.
    EXPECT_EQ(get_long(0x403006), 0x90ABu);  // runs past the file data
    EXPECT_EQ(get_long(0x403200), 0u);       // inside the segment, no file data
    EXPECT_EQ(get_byte(0x405000), 0);        // section without file data
    EXPECT_EQ(get_long(0x400000), 0u);       // the headers are no segment
    EXPECT_EQ(get_byte(0x406000), 0);
    EXPECT_EQ(get_long(0x402000), 0x2048u);  // the first import slot holds its name's RVA
    EXPECT_TRUE(has_value(0x4031FF));   // file data, padding included
    EXPECT_FALSE(has_value(0x403200));

    uint8_t buffer[4];
    EXPECT_TRUE(get_many_bytes(0x401000, buffer, 4));
    EXPECT_EQ(buffer[1], 0x8B);
    // The four bytes from 0x405FFE cross the end of .bss at 0x406000, so the read fails. buffer[3]
    // is zero afterwards.
    EXPECT_FALSE(get_many_bytes(0x405FFE, buffer, 4));
    EXPECT_EQ(buffer[3], 0);
}

// Opening the database already marks the three slots as dword data items, and any byte inside a
// slot maps to that slot's head and end. The fourth slot, 0x40200C, ends the table and stays
// unknown.
TEST_F(SampleDatabase, ImportSlotsAreDataItems) {
    for (uint32_t slot : {0x402000u, 0x402004u, 0x402008u}) {
        EXPECT_EQ(get_flags_ex(slot, 0) & MS_CLS, FF_DATA) << std::hex << slot;
        EXPECT_EQ(get_data_dtyp(get_flags_ex(slot, 0)), dt_dword);
        EXPECT_EQ(get_item_end(slot), slot + 4);
        EXPECT_EQ(get_item_end(slot + 2), slot + 4);
        EXPECT_EQ(get_item_head(slot + 3), slot);
    }
    EXPECT_EQ(get_flags_ex(0x40200C, 0) & MS_CLS, FF_UNK);  // the terminating slot
}

TEST_F(SampleDatabase, InstructionsAndDataItemsOwnTheirBytes) {
    // An undefined byte is unknown and forms its own one-byte item. Where file data exists, its
    // flags carry FF_IVL and the byte value in the MS_VAL bits.
    EXPECT_EQ(get_flags_ex(0x401000, 0) & MS_CLS, FF_UNK);
    EXPECT_EQ(get_flags_ex(0x401000, 0) & (FF_IVL | MS_VAL), FF_IVL | 0x55);
    EXPECT_EQ(get_flags_ex(0x401F00, 0) & FF_IVL, 0u) << "past the file data";
    EXPECT_EQ(get_item_end(0x401000), 0x401001u);

    // ua_code returns the instruction length and makes an instruction item. cmd keeps the last
    // decode, here the call whose six bytes end at 0x401009.
    ASSERT_EQ(ua_code(0x401000), 1);  // push ebp
    ASSERT_EQ(ua_code(0x401001), 2);  // mov ebp, esp
    ASSERT_EQ(ua_code(0x401003), 6);  // call [GetTickCount]
    EXPECT_EQ(cmd.itype, I_callni);
    EXPECT_EQ(cmd.Operands[0].addr, 0x402004u);
    EXPECT_EQ(get_flags_ex(0x401001, 0) & MS_CLS, FF_CODE);
    EXPECT_EQ(get_flags_ex(0x401002, 0) & MS_CLS, FF_TAIL);
    EXPECT_EQ(get_item_end(0x401001), 0x401003u);
    EXPECT_EQ(get_item_end(0x401005), 0x401009u);
    EXPECT_EQ(get_item_size(0x401007), 6u);
    EXPECT_EQ(ua_code(0x401001), 2) << "an instruction already there";
    EXPECT_EQ(ua_code(0x401002), 0) << "inside another instruction";
    EXPECT_EQ(next_head(0x401000, 0x402000), 0x401001u);
    // Only 0x401000, 0x401001 and 0x401003 are heads so far, and the limit is exclusive. So
    // nothing follows 0x401003 below 0x402000, while a limit of 0x403000 reaches the import slot.
    EXPECT_EQ(next_head(0x401003, 0x402000), BADADDR);
    EXPECT_EQ(next_head(0x401003, 0x403000), 0x402000u);  // the first import slot
    EXPECT_EQ(prev_head(0x401003, 0x401000), 0x401001u);
    EXPECT_EQ(prev_head(0x401001, 0x401001), BADADDR);

    // Undefining a tail byte removes the whole instruction at 0x401001, and the push at 0x401000
    // remains.
    EXPECT_TRUE(do_unknown(0x401002, 0));
    EXPECT_EQ(get_flags_ex(0x401001, 0) & MS_CLS, FF_UNK);
    EXPECT_EQ(get_flags_ex(0x401002, 0) & MS_CLS, FF_UNK);
    EXPECT_EQ(get_flags_ex(0x401000, 0) & MS_CLS, FF_CODE);

    EXPECT_TRUE(do_data(0x403000, 8, dt_qword));
    EXPECT_EQ(get_flags_ex(0x403000, 0) & MS_CLS, FF_DATA);
    EXPECT_EQ(get_data_dtyp(get_flags_ex(0x403000, 0)), dt_qword);
    EXPECT_EQ(get_item_end(0x403003), 0x403008u);
    EXPECT_FALSE(do_data(0x403004, 4, dt_dword)) << "overlaps an item";
    EXPECT_EQ(ua_code(0x403000), 0) << "data is not made code";
    EXPECT_FALSE(do_data(0x404FFE, 4, dt_dword)) << "leaves the segment";
    // 0x401000 plus 0x3000 reaches 0x404000, which covers the code, the import slots and the
    // qword, so no head remains in the image. Outside every segment, do_unknown fails.
    EXPECT_TRUE(do_unknown_range(0x401000, 0x3000, 0));
    EXPECT_EQ(next_head(0x400000, 0x406000), BADADDR);
    EXPECT_FALSE(do_unknown(0x300000, 0));
}

TEST_F(SampleDatabase, DecodingStopsAtUndecodableBytesAndSegmentEnds) {
    EXPECT_EQ(ua_ana0(0x401000), 1);
    EXPECT_EQ(cmd.itype, I_push);
    EXPECT_EQ(ua_ana0(0x401009), 1);
    EXPECT_EQ(cmd.itype, I_pop);
    EXPECT_EQ(ua_ana0(0x401FFF), 0) << "add [eax], al would need the next segment's byte";
    EXPECT_EQ(cmd.itype, I_null);
    EXPECT_EQ(ua_code(0x401FFF), 0);
    EXPECT_EQ(get_flags_ex(0x401FFF, 0) & MS_CLS, FF_UNK);
    // The headers at 0x400000 lie in no segment, so nothing decodes there.
    EXPECT_EQ(ua_ana0(0x400000), 0);
    EXPECT_EQ(ua_ana0(0x401F00), 2) << "zeros past the file data still decode";
}

// After closing, every query answers as it would for a database with no image.
TEST_F(SampleDatabase, ClosingLeavesNothing) {
    CloseDatabase();
    EXPECT_EQ(CurrentDatabase(), nullptr);
    EXPECT_EQ(get_segm_qty(), 0u);
    EXPECT_EQ(getseg(0x401000), nullptr);
    EXPECT_EQ(get_byte(0x401000), 0);
    EXPECT_EQ(get_flags_ex(0x401000, 0), 0u);
    EXPECT_EQ(ua_ana0(0x401000), 0);
    EXPECT_EQ(ua_code(0x401000), 0);
    EXPECT_EQ(next_head(0, BADADDR), BADADDR);
}

// Loads a real executable from the QUARNIX_TEST_DATA folder. It checks that .idata starts at the
// image base plus the import address table's start and ends where .rdata starts. It also checks
// that .idata holds every imported function's slot as a data item.
TEST(RealDatabase, LoadsAVisualCppProgram) {
    std::string error;
    const std::string path = std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/SimplePDB.exe";
    ASSERT_TRUE(OpenDatabase(path.c_str(), &error)) << error;
    const segment_t* text = get_segm_by_name(".text");
    const segment_t* idata = get_segm_by_name(".idata");
    const segment_t* rdata = get_segm_by_name(".rdata");
    ASSERT_TRUE(text && idata && rdata);
    EXPECT_EQ(text->startEA, 0x401000u);
    EXPECT_EQ(idata->endEA, rdata->startEA);
    const PeImage& image = CurrentDatabase()->image();
    EXPECT_EQ(idata->startEA, image.imageBase() + image.iatStart());
    for (const PeImportedModule& module : image.imports()) {
        for (const PeImportedFunction& fn : module.functions) {
            EXPECT_TRUE(idata->contains(fn.slotAddress)) << fn.name;
            EXPECT_TRUE(isData(get_flags_ex(fn.slotAddress, 0))) << fn.name;
        }
    }
    CloseDatabase();
    // A missing file makes OpenDatabase fail and put "Unable to open file" into error.
    EXPECT_FALSE(OpenDatabase((path + ".missing").c_str(), &error));
    EXPECT_NE(error.find("Unable to open file"), std::string::npos) << error;
}

}  // namespace
