// The function table against the program databases: every procedure inside
// the code is a function with the same start and length; jump tables are
// data and their case targets code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/items.h"
#include "host/segment.h"
#include "standin/analysis.h"
#include "standin/code_flow.h"
#include "standin/database.h"
#include "standin/functions.h"
#include "standin/itype.h"
#include "standin/names.h"
#include "standin/pdb_reader.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ProgramsWithPdb() {
    std::vector<fs::path> images;
    for (const char* folder : {"corpus/msvc", "programs"}) {
        fs::path dir = fs::path(QUARNIX_TEST_DATA) / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            auto ext = entry.path().extension();
            if ((ext == ".exe" || ext == ".dll") && fs::exists(fs::path(entry.path()).replace_extension(".pdb")))
                images.push_back(entry.path());
        }
    }
    std::sort(images.begin(), images.end());
    return images;
}

// `jmp [T + r*4]`.
bool IsTableJump(const host::insn_t& insn) {
    const host::op_t& op = insn.Operands[0];
    return insn.itype == host::I_jmpni && op.type == host::o_mem && op.specflag1 && (op.specflag2 >> 6) == 2 &&
           (op.specflag2 & 7) == 5;
}

// Every table jump inside a function has its table made data and its case
// targets made code. Answers the number of tables seen.
int CheckJumpTables() {
    int tables = 0;
    for (size_t n = 0; n < host::get_func_qty(); ++n) {
        const host::func_t* function = host::getn_func(n);
        for (uint32_t a = function->startEA; a < function->endEA; a = host::get_item_end(a)) {
            host::insn_t insn;
            if (!host::isCode(host::get_flags_ex(a, 0)) || !host::DecodeAt(a, &insn) || !IsTableJump(insn))
                continue;
            const auto* targets = host::JumpTableTargets(a);
            if (!targets) {
                ADD_FAILURE() << "no jump table for the jump at " << std::hex << a;
                continue;
            }
            ++tables;
            for (size_t i = 0; i < targets->size(); ++i) {
                uint32_t entry = insn.Operands[0].addr + 4 * uint32_t(i);
                EXPECT_TRUE(host::isData(host::get_flags_ex(entry, 0))) << std::hex << entry;
                EXPECT_TRUE(host::isCode(host::get_flags_ex((*targets)[i], 0))) << std::hex << (*targets)[i];
                EXPECT_EQ(host::get_long(entry), (*targets)[i]);
            }
        }
    }
    return tables;
}

// Every function reads as one run of instructions from its start up to its
// end or its first data byte (the decompiler steps from item to item).
void CheckReadAsOneRun() {
    for (size_t n = 0; n < host::get_func_qty(); ++n) {
        const host::func_t* function = host::getn_func(n);
        for (uint32_t a = function->startEA; a < function->endEA; a = host::get_item_end(a)) {
            uint32_t flags = host::get_flags_ex(a, 0);
            if (host::isData(flags)) break;
            if (!host::isCode(flags)) {
                ADD_FAILURE() << host::GetName(function->startEA) << ": not code at " << std::hex << a;
                break;
            }
        }
    }
}

TEST(FunctionTable, EveryPdbProcedureIsAFunctionWithItsBounds) {
    int tables = 0;
    auto images = ProgramsWithPdb();
    ASSERT_GE(images.size(), 5u);
    for (const fs::path& image : images) {
        SCOPED_TRACE(image.filename().string());
        host::AnalysisReport report;
        std::string error;
        ASSERT_TRUE(host::AnalyseImage({image.string(), ""}, &report, &error)) << error;
        ASSERT_FALSE(report.pdbPath.empty());
        auto pdb = host::ReadPdb(report.pdbPath, error);
        ASSERT_TRUE(pdb) << error;
        const uint32_t base = host::CurrentDatabase()->image().imageBase();
        int checked = 0;
        for (const auto& proc : pdb->procedures) {
            auto rva = pdb->ToRva(proc.segment, proc.offset);
            if (!rva || proc.length == 0) continue;
            uint32_t start = base + *rva;
            const host::segment_t* segment = host::getseg(start);
            if (!segment || !segment->IsCode()) continue;
            const host::func_t* function = host::get_func(start);
            ASSERT_NE(function, nullptr) << proc.name;
            EXPECT_EQ(function->startEA, start) << proc.name;
            EXPECT_EQ(function->endEA, start + proc.length) << proc.name;
            ++checked;
        }
        EXPECT_GT(checked, 0);
        tables += CheckJumpTables();
        CheckReadAsOneRun();
    }
    EXPECT_GT(tables, 0);  // the corpus has switches
    host::CloseAnalysis();
}

}  // namespace
