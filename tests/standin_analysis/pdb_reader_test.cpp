/*
 * Checks the program database reader and the locator of its file. A real database must yield a
 * named procedure, a function public and section-relative addresses. Damaged or foreign files must
 * be refused with a message. Hand-built debug records must parse into the list of paths to search,
 * recorded path first.
 */
#include "standin/pdb_locator.h"
#include "standin/pdb_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kCorpus = std::string(QUARNIX_TEST_DATA) + "/corpus/";

TEST(PdbReader, ReadsPublicsProceduresAndSections) {
    std::string error;
    auto pdb = host::ReadPdb(kCorpus + "msvc/SimplePDB.pdb", error);
    ASSERT_TRUE(pdb) << error;
    // The procedure is found by its undecorated name; segment 1, offset 0 and length 13 put it at
    // the start of the first section.
    auto proc = std::find_if(pdb->procedures.begin(), pdb->procedures.end(),
                             [](const host::PdbProcedure& p) { return p.name == "SomeCoolFunction"; });
    ASSERT_NE(proc, pdb->procedures.end());
    EXPECT_EQ(proc->segment, 1);
    EXPECT_EQ(proc->offset, 0u);
    EXPECT_EQ(proc->length, 13u);
    auto pub = std::find_if(pdb->publics.begin(), pdb->publics.end(),
                            [](const host::PdbPublic& p) { return p.name == "@__security_check_cookie@4"; });
    ASSERT_NE(pub, pdb->publics.end());
    EXPECT_TRUE(pub->isFunction);
    EXPECT_EQ(pub->offset, 24u);
    ASSERT_GE(pdb->sections.size(), 1u);
    // Segments count from 1, so segment 1 maps onto sections[0]; segment 0 and any number past the
    // last section give no address.
    EXPECT_EQ(pdb->ToRva(1, 24), pdb->sections[0].virtualAddress + 24);
    EXPECT_FALSE(pdb->ToRva(0, 0));
    EXPECT_FALSE(pdb->ToRva(uint16_t(pdb->sections.size() + 1), 0));
}

TEST(PdbReader, RefusesDamagedAndForeignFiles) {
    // A fuzzed database, an executable that is no database and a missing file must each fail with
    // a non-empty error.
    for (const char* name : {"malformed/pdb_fuzzed.pdb", "msvc/SimplePDB.exe", "msvc/absent.pdb"}) {
        std::string error;
        auto pdb = host::ReadPdb(kCorpus + name, error);
        EXPECT_FALSE(pdb) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

// Builds a debug record: the signature, filler bytes of 7 up to headerSize, then the name and its
// terminating zero.
std::vector<uint8_t> Record(const std::string& signature, size_t headerSize, const std::string& name) {
    std::vector<uint8_t> bytes(signature.begin(), signature.end());
    bytes.resize(headerSize, 7);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    return bytes;
}

TEST(PdbLocator, ReadsTheRecordAndLooksBesideTheImage) {
    auto rsds = host::ParseCodeViewRecord(Record("RSDS", 24, "C:\\build\\Release\\prog.pdb"));
    ASSERT_TRUE(rsds);
    EXPECT_EQ(rsds->signature, "RSDS");
    // The age comes from the filler bytes, hence 0x07070707.
    EXPECT_EQ(rsds->age, 0x07070707u);
    // The recorded path comes first, then its file name in the image's folder, so the backslash
    // path also gives /data/prog.pdb.
    EXPECT_EQ(host::PdbCandidates("/data/prog.exe", *rsds),
              (std::vector<std::string>{"C:\\build\\Release\\prog.pdb", "/data/prog.pdb"}));
    auto nb10 = host::ParseCodeViewRecord(Record("NB10", 16, "/tmp/out/prog.pdb"));
    ASSERT_TRUE(nb10);
    EXPECT_EQ(host::PdbCandidates("/data/prog.exe", *nb10),
              (std::vector<std::string>{"/tmp/out/prog.pdb", "/data/prog.pdb"}));
    // A last component ".." is not looked for beside the image; an empty or
    // unterminated name, another signature or a short record is no record.
    EXPECT_EQ(host::PdbCandidates("/data/prog.exe", *host::ParseCodeViewRecord(Record("NB10", 16, "..\\.."))),
              (std::vector<std::string>{"..\\.."}));
    EXPECT_FALSE(host::ParseCodeViewRecord(Record("RSDS", 24, "")));
    auto unterminated = Record("RSDS", 24, "prog.pdb");
    unterminated.pop_back();
    EXPECT_FALSE(host::ParseCodeViewRecord(unterminated));
    EXPECT_FALSE(host::ParseCodeViewRecord(Record("NB09", 16, "prog.pdb")));
    // Five bytes end inside the header, so there is no record.
    EXPECT_FALSE(host::ParseCodeViewRecord(std::vector<uint8_t>{'R', 'S', 'D', 'S', 0}));
}

}  // namespace
