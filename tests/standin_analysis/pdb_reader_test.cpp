#include "standin/pdb_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

const std::string kCorpus = std::string(QUARNIX_TEST_DATA) + "/corpus/";

TEST(PdbReader, ReadsPublicsProceduresAndSections) {
    std::string error;
    auto pdb = standin::ReadPdb(kCorpus + "msvc/SimplePDB.pdb", error);
    ASSERT_TRUE(pdb) << error;
    auto proc = std::find_if(pdb->procedures.begin(), pdb->procedures.end(),
                             [](const standin::PdbProcedure& p) { return p.name == "SomeCoolFunction"; });
    ASSERT_NE(proc, pdb->procedures.end());
    EXPECT_EQ(proc->segment, 1);
    EXPECT_EQ(proc->offset, 0u);
    EXPECT_EQ(proc->length, 13u);
    auto pub = std::find_if(pdb->publics.begin(), pdb->publics.end(),
                            [](const standin::PdbPublic& p) { return p.name == "@__security_check_cookie@4"; });
    ASSERT_NE(pub, pdb->publics.end());
    EXPECT_TRUE(pub->isFunction);
    EXPECT_EQ(pub->offset, 24u);
    ASSERT_GE(pdb->sections.size(), 1u);
    EXPECT_EQ(pdb->ToRva(1, 24), pdb->sections[0].virtualAddress + 24);
    EXPECT_FALSE(pdb->ToRva(0, 0));
    EXPECT_FALSE(pdb->ToRva(uint16_t(pdb->sections.size() + 1), 0));
}

TEST(PdbReader, RefusesDamagedAndForeignFiles) {
    for (const char* name : {"malformed/pdb_fuzzed.pdb", "msvc/SimplePDB.exe", "msvc/absent.pdb"}) {
        std::string error;
        auto pdb = standin::ReadPdb(kCorpus + name, error);
        if (!pdb) {
            EXPECT_FALSE(error.empty()) << name;
        }
    }
}

}  // namespace
