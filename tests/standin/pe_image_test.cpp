// The PE32 reader: what it reads from good images, and how it refuses
// damaged ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/items.h"
#include "standin/database.h"
#include "standin/insn.h"
#include "standin/pe_image.h"
#include "tests/standin/sample_image.h"

using namespace host;
using namespace standin_test;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses under a fixed file name, so tests compare only the result and the error text.
std::unique_ptr<PeImage> Read(std::vector<uint8_t> bytes, std::string* error) {
    return PeImage::FromBytes(std::move(bytes), "test.exe", error);
}

// Field offsets of the sample image's headers.
constexpr size_t kSections = TestImage::kSectionTable;
constexpr size_t kOptional = TestImage::kOptional;
// Data directory i lies 96 + 8*i bytes into the optional header. Section header i lies 40*i bytes
// into the section table, with field giving the offset inside it (12 is the RVA, 16 the raw size).
size_t Directory(int i) { return kOptional + 96 + 8 * size_t(i); }
size_t SectionField(int i, size_t field) { return kSections + 40 * size_t(i) + field; }

TEST(PeImage, ReadsHeadersSectionsImportsAndTheDebugDirectory) {
    std::string error;
    auto image = Read(SampleImageBytes(), &error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_EQ(image->fileHeader().machine, kPeMachineI386);
    EXPECT_EQ(image->optionalHeader().majorLinkerVersion, 9);
    EXPECT_EQ(image->imageBase(), kSampleBase);
    EXPECT_EQ(image->entryPoint(), 0x1000u);
    EXPECT_FALSE(image->isDll());
    EXPECT_FALSE(image->hasRichHeader());
    ASSERT_EQ(image->sections().size(), 4u);
    EXPECT_EQ(image->sections()[1].name, ".rdata");
    EXPECT_EQ(image->sections()[3].sizeOfRawData, 0u);
    EXPECT_EQ(image->SectionIndexOfRva(0x3FFF), 2);
    EXPECT_EQ(image->SectionIndexOfRva(0x4000), 2);  // .data is 0x1800 bytes, aligned to 0x2000
    // RVA 0x6000 lies past every section, so the lookup gives -1.
    EXPECT_EQ(image->SectionIndexOfRva(0x6000), -1);

    ASSERT_EQ(image->imports().size(), 1u);
    const PeImportedModule& kernel = image->imports()[0];
    EXPECT_EQ(kernel.name, "KERNEL32.dll");
    ASSERT_EQ(kernel.functions.size(), 3u);
    EXPECT_EQ(kernel.functions[0].name, "ExitProcess");
    EXPECT_EQ(kernel.functions[1].name, "GetTickCount");
    // The slot table begins at RVA 0x2000, so the second 4-byte slot is at the image base plus
    // 0x2004.
    EXPECT_EQ(kernel.functions[1].slotAddress, 0x402004u);
    EXPECT_TRUE(kernel.functions[2].byOrdinal);
    EXPECT_EQ(kernel.functions[2].ordinal, 17);
    EXPECT_EQ(image->iatStart(), 0x2000u);
    // The range covers all four slots, the zero terminator included: 0x2000 + 4*4.
    EXPECT_EQ(image->iatEnd(), 0x2010u);

    ASSERT_EQ(image->debugEntries().size(), 1u);
    const PeDebugEntry& cv = image->debugEntries()[0];
    EXPECT_EQ(cv.type, kPeDebugCodeView);
    ASSERT_EQ(cv.data.size(), 24u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cv.data.data()), 4), "RSDS");

    std::string name;
    // The first imported name is at RVA 0x204A, past its hint. A limit of 5 bytes is shorter than
    // "ExitProcess" with its NUL, so the second read is refused.
    EXPECT_TRUE(image->ReadStringAtRva(0x204A, 64, &name));
    EXPECT_EQ(name, "ExitProcess");
    EXPECT_FALSE(image->ReadStringAtRva(0x204A, 5, &name)) << "longer than allowed";
    EXPECT_TRUE(image->BytesAtRva(0x1000, 14).size() == 14);
    EXPECT_TRUE(image->BytesAtRva(0x1000, 15).empty()) << "past the section's file data";
    EXPECT_TRUE(image->BytesAt(image->file().size() - 1, 2).empty());
    // .text sits at RVA 0x1000 with its raw data at file offset 0x400, so RVA 0x1002 maps to
    // 0x402.
    EXPECT_EQ(image->RvaToOffset(0x1002), 0x402);
    EXPECT_EQ(image->RvaToOffset(0x5000), -1);
}

TEST(PeImage, ReadsExportsAndForwarders) {
    TestImage sample = SampleImage();
    // Sets the DLL flag in the file header, which isDll reports.
    sample.characteristics |= 0x2000;
    // The export directory is built at .rdata offset 0x100 (RVA 0x2100). Its address table is at
    // 0x2140, its name pointers at 0x2150 and its ordinal table at 0x2158.
    std::vector<uint8_t>& d = sample.sections[1].data;
    Put32(d, 0x100 + 12, 0x2180);  // module name
    Put32(d, 0x100 + 16, 1);       // ordinal base
    Put32(d, 0x100 + 20, 2);       // functions
    Put32(d, 0x100 + 24, 1);       // names
    Put32(d, 0x100 + 28, 0x2140);
    Put32(d, 0x100 + 32, 0x2150);
    Put32(d, 0x100 + 36, 0x2158);
    Put32(d, 0x140, 0x1000);
    // The directory spans 0x2100..0x21B0, so this address points into it and the reader takes the
    // string there as a forwarder.
    Put32(d, 0x144, 0x2190);  // inside the directory: a forwarder
    // The only name, "Run", maps through ordinal-table entry 0 to function 0, whose ordinal is
    // base 1 + 0 = 1.
    Put32(d, 0x150, 0x2160);
    Put16(d, 0x158, 0);
    PutText(d, 0x160, "Run");
    PutText(d, 0x180, "sample.dll");
    PutText(d, 0x190, "KERNEL32.ExitProcess");
    sample.directories[0] = {0x2100, 0xB0};
    std::string error;
    auto image = Read(sample.Build(), &error);
    ASSERT_NE(image, nullptr) << error;
    EXPECT_TRUE(image->isDll());
    EXPECT_EQ(image->exportName(), "sample.dll");
    ASSERT_EQ(image->exports().size(), 2u);
    EXPECT_EQ(image->exports()[0].name, "Run");
    EXPECT_EQ(image->exports()[0].ordinal, 1u);
    EXPECT_EQ(image->exports()[0].rva, 0x1000u);
    EXPECT_EQ(image->exports()[1].name, "");
    EXPECT_EQ(image->exports()[1].forwarder, "KERNEL32.ExitProcess");
}

TEST(PeImage, ReadsVisualCppPrograms) {
    const fs::path msvc = fs::path(QUARNIX_TEST_DATA) / "corpus" / "msvc";
    std::string error;
    auto exe = PeImage::Load((msvc / "SimplePDB.exe").string(), &error);
    ASSERT_NE(exe, nullptr) << error;
    EXPECT_EQ(exe->optionalHeader().majorLinkerVersion, 12);
    EXPECT_TRUE(exe->hasRichHeader());
    EXPECT_FALSE(exe->imports().empty());
    bool codeView = false;
    for (const PeDebugEntry& e : exe->debugEntries()) {
        if (e.type == kPeDebugCodeView) {
            codeView = true;
            ASSERT_GE(e.data.size(), 4u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data.data()), 4), "RSDS");
        }
    }
    EXPECT_TRUE(codeView);

    auto dll = PeImage::Load((msvc / "xframe_eh_dll.dll").string(), &error);
    ASSERT_NE(dll, nullptr) << error;
    EXPECT_TRUE(dll->isDll());
    EXPECT_FALSE(dll->exports().empty());
    // Every exported RVA must land inside some section.
    for (const PeExport& e : dll->exports()) EXPECT_NE(dll->SectionIndexOfRva(e.rva), -1) << e.name;
}

TEST(PeImage, KeepsTheSlotsOfABoundModuleWithoutNameTable) {
    std::vector<uint8_t> bytes = SampleImageBytes();
    const uint32_t rdataRaw = SampleImage().RawPointer(1);
    // The descriptor sits at .rdata offset 0x10. Zeroing its name table RVA and setting its time
    // stamp to all ones leaves only the slots, which are then filled with absolute addresses.
    Put32(bytes, rdataRaw + 16, 0);            // no name table
    Put32(bytes, rdataRaw + 20, 0xFFFFFFFF);   // bound
    for (uint32_t slot = 0; slot < 3; ++slot) Put32(bytes, rdataRaw + 4 * slot, 0x7C801000 + slot);
    std::string error;
    auto image = Read(bytes, &error);
    ASSERT_NE(image, nullptr) << error;
    ASSERT_EQ(image->imports().size(), 1u);
    // The functions are still counted from the slots up to their zero terminator, but they have no
    // names. The third slot lies at the base plus 0x2008.
    ASSERT_EQ(image->imports()[0].functions.size(), 3u);
    EXPECT_EQ(image->imports()[0].functions[2].name, "");
    EXPECT_EQ(image->imports()[0].functions[2].slotAddress, 0x402008u);
}

// One corruption case: a label for failure output, an edit applied to a fresh copy of the sample
// bytes, and text the error must contain.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* message;
};

TEST(PeImage, RefusesDamagedImagesWithAClearMessage) {
    const uint32_t rdataRaw = SampleImage().RawPointer(1);
    // Import offsets are relative to .rdata's raw start. At 16 is the descriptor (+12 module name,
    // +16 slot table), at 56 the first name-table entry, and at 0x200 + 24 the debug entry's file
    // pointer. Section numbers in the messages count from 1, and 28 * 1000 bytes is 1000 debug
    // entries of 28 bytes.
    const std::vector<Damage> damages = {
        {"truncated DOS header", [](auto& b) { b.resize(32); }, "File of 32 bytes is too small for a DOS header"},
        {"no MZ", [](auto& b) { b[0] = 'X'; }, "No DOS signature"},
        {"PE header offset past the end", [](auto& b) { Put32(b, 0x3C, 0x100000); },
         "PE header at 0x100000 lies beyond the end of the file"},
        {"truncated in the file header", [](auto& b) { b.resize(0x90); }, "PE header at 0x80 lies beyond"},
        {"no PE signature", [](auto& b) { b[0x80] = 'X'; }, "No PE signature at 0x80"},
        {"64-bit machine", [](auto& b) { Put16(b, 0x84, 0x8664); }, "Machine 0x8664 is not 32-bit x86"},
        {"optional header too small", [](auto& b) { Put16(b, TestImage::kSizeOfOptionalHeader, 64); },
         "Optional header of 64 bytes is too small"},
        {"truncated in the optional header", [](auto& b) { b.resize(0x100); },
         "Optional header (0xE0 bytes at 0x98) lies beyond the end of the file"},
        {"PE32+", [](auto& b) { Put16(b, kOptional, 0x20B); }, "magic 0x20B is not PE32"},
        {"odd section alignment", [](auto& b) { Put32(b, kOptional + 32, 0x1001); },
         "Section alignment 0x1001 is not a power of two"},
        {"absurd section count", [](auto& b) { Put16(b, TestImage::kNumberOfSections, 200); },
         "200 sections (at most 96 are supported)"},
        {"section table past the end", [](auto& b) { Put16(b, TestImage::kNumberOfSections, 90); },
         "Section table (90 entries at 0x178) lies beyond the end of the file"},
        {"section beyond the file", [](auto& b) { Put32(b, SectionField(0, 16), 0x100000); },
         "Section 1 (.text) raw data 0x400..0x100400 lies beyond the end of the file"},
        {"overlapping sections", [](auto& b) { Put32(b, SectionField(1, 12), 0x1800); },
         "Sections 1 (.text) and 2 (.rdata) overlap"},
        {"beyond 4 GB", [](auto& b) { Put32(b, kOptional + 28, 0xFFFFE000); },
         "does not fit in the 32-bit address space"},
        {"import directory outside", [](auto& b) { Put32(b, Directory(1), 0x9000); },
         "Import descriptor 0 at RVA 0x9000 lies outside the image"},
        {"module name outside", [=](auto& b) { Put32(b, rdataRaw + 16 + 12, 0x7777); },
         "module name at RVA 0x7777 is unreadable"},
        {"import name outside", [=](auto& b) { Put32(b, rdataRaw + 56, 0x7FFF0000); },
         "Import 0 of KERNEL32.dll: name at RVA 0x7FFF0000 is unreadable"},
        {"name table runs out", [=](auto& b) { Put32(b, rdataRaw + 16, 0x2FFC); },
         "Import table of KERNEL32.dll runs out of the image at RVA 0x2FFC"},
        {"import slots outside", [=](auto& b) { Put32(b, rdataRaw + 16 + 16, 0x9000); },
         "Import slot of KERNEL32.dll at RVA 0x9000 lies outside every section"},
        {"absurd debug directory", [](auto& b) { Put32(b, Directory(6) + 4, 28 * 1000); },
         "Debug directory lists 1000 entries (at most 256)"},
        {"debug directory outside", [](auto& b) { Put32(b, Directory(6), 0x9000); },
         "Debug directory at RVA 0x9000 (0x1C bytes) lies outside the image"},
        {"debug data outside the file", [=](auto& b) { Put32(b, rdataRaw + 0x200 + 24, 0xFFFFFF00); },
         "Debug entry 0 (type 2): 0x18 bytes at file offset 0xFFFFFF00 lie outside the file"},
        {"export directory outside",
         [](auto& b) {
             // The sample has no exports, so each export case sets directory 0 itself.
             Put32(b, Directory(0), 0x9000);
             Put32(b, Directory(0) + 4, 40);
         },
         "Export directory at RVA 0x9000 lies outside the image"},
        {"absurd export count",
         [=](auto& b) {
             Put32(b, Directory(0), 0x2100);
             Put32(b, Directory(0) + 4, 40);
             Put32(b, rdataRaw + 0x100 + 20, 0x100000);
         },
         "Export directory lists 1048576 functions and 0 names (at most 65536)"},
        {"export table outside",
         [=](auto& b) {
             Put32(b, Directory(0), 0x2100);
             Put32(b, Directory(0) + 4, 40);
             Put32(b, rdataRaw + 0x100 + 20, 2);
             Put32(b, rdataRaw + 0x100 + 28, 0x9000);
         },
         "Export directory: its address tables lie outside the image"},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = SampleImageBytes();
        d.apply(bytes);
        std::string error;
        EXPECT_EQ(Read(bytes, &error), nullptr) << d.what;
        // rfind at position 0 checks that the error starts with the "PeImage: " prefix.
        EXPECT_EQ(error.rfind("PeImage: ", 0), 0u) << d.what << ": " << error;
        EXPECT_NE(error.find(d.message), std::string::npos) << d.what << ": " << error;
    }
}

// Opens an image as the database and reads through all of it the way the
// decompiler does: decoding, making code, asking flags and items.
void Exercise(std::unique_ptr<PeImage> image) {
    std::string error;
    // Refusing to open is allowed, but the refusal must come with a message.
    if (!OpenDatabase(std::move(image), &error)) {
        EXPECT_FALSE(error.empty());
        return;
    }
    for (size_t i = 0; i < get_segm_qty(); ++i) {
        const segment_t* s = getnseg(i);
        uint32_t ea = s->startEA;
        // At most 128 items are visited per segment. Each step goes to the end of the decoded
        // item, or forward one byte where decoding fails, so the loop always advances and damaged
        // segments stay cheap.
        for (int n = 0; n < 128 && ea < s->endEA; ++n) {
            const int length = ua_code(ea);
            get_flags_ex(ea, 0);
            get_long(ea);
            ea = length > 0 ? get_item_end(ea) : ea + 1;
        }
        // Head searches run from both ends of each segment.
        next_head(s->startEA, s->endEA);
        prev_head(s->endEA, s->startEA);
    }
    CloseDatabase();
}

TEST(PeImage, ReadsOrRefusesEveryOddImageOfTheCorpus) {
    const fs::path dir = fs::path(QUARNIX_TEST_DATA) / "corpus" / "malformed";
    // Files too damaged to read, and what is wrong with them.
    const std::pair<const char*, const char*> refused[] = {
        {"pe_d_tiny.dll", "too small"},
        {"pe_dosZMXP.exe", "No DOS signature"},
        {"pdb_fuzzed.pdb", "No DOS signature"},
    };
    int read = 0, total = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Markdown files are skipped; every other file counts toward the total.
        if (entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++total;
        std::string error;
        auto image = PeImage::Load(entry.path().string(), &error);
        // The listed files must be refused for the given reason, while any other file may either
        // load or be refused.
        for (const auto& [file, message] : refused) {
            if (entry.path().filename() == file) {
                EXPECT_EQ(image, nullptr);
                EXPECT_NE(error.find(message), std::string::npos) << error;
            }
        }
        // A refusal must still carry the prefix, and an image that loads is run through the
        // database.
        if (image == nullptr) {
            EXPECT_EQ(error.rfind("PeImage: ", 0), 0u) << error;
            continue;
        }
        ++read;
        Exercise(std::move(image));
    }
    EXPECT_GE(total, 20);
    // At least 5 files of the directory must load.
    EXPECT_GE(read, 5) << "the unusual but valid layouts are read";
}

TEST(PeImage, SurvivesRandomDamage) {
    const std::vector<std::vector<uint8_t>> originals = {
        SampleImageBytes(),
        ReadFile(fs::path(QUARNIX_TEST_DATA) / "corpus" / "msvc" / "SimplePDB.exe"),
    };
    // Values at sign, byte, word and alignment boundaries are written over header fields to reach
    // the reader's range checks.
    const uint32_t interesting[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x1000, 0x400};
    // A fixed seed applies the same edits on every run, so any failure can be reproduced.
    std::mt19937 random(20240613);
    int loaded = 0;
    for (const auto& original : originals) {
        ASSERT_GT(original.size(), 0x400u);
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> bytes = original;
            // Each round applies between one and four edits.
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const size_t headerSpan = std::min<size_t>(bytes.size(), 0x400);
                switch (random() % 4) {
                    case 0:  // a byte of the headers
                        bytes[random() % headerSpan] = uint8_t(random());
                        break;
                    case 1:  // a telling value over a field of the headers
                        // The offset stays below headerSpan - 4, so the write never grows the
                        // buffer.
                        Put32(bytes, random() % (headerSpan - 4), interesting[random() % std::size(interesting)]);
                        break;
                    case 2:  // a byte anywhere
                        bytes[random() % bytes.size()] = uint8_t(random());
                        break;
                    default:  // a shorter file
                        bytes.resize(random() % bytes.size());
                        // Files are kept at least 0x404 bytes long, so headerSpan stays 0x400 for
                        // the edits that follow.
                        if (bytes.size() < 0x404) bytes.resize(0x404, 0);
                        break;
                }
            }
            std::string error;
            auto image = Read(bytes, &error);
            if (image == nullptr) {
                // Stops at the first refusal that lacks the prefix.
                ASSERT_EQ(error.rfind("PeImage: ", 0), 0u) << error;
                continue;
            }
            ++loaded;
            Exercise(std::move(image));
        }
    }
    // More than 50 of the 800 damaged images must load, so Exercise really runs on damaged input.
    EXPECT_GT(loaded, 50);
}

}  // namespace
