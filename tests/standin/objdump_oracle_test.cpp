// Decodes every instruction of the code section of every test program and
// of every Visual C++ program of the corpus, and compares lengths and kinds
// with llvm-objdump-14's linear disassembly of the same bytes (run at test
// time, so new test programs are covered as they appear).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "standin/database.h"
#include "standin/insn.h"
#include "standin/itype.h"

using namespace host;
namespace fs = std::filesystem;

namespace {

// One instruction as the tool lists it. The length includes any prefix-only lines merged into it,
// the mnemonic has its leading prefixes removed, and the remaining words are joined by single
// spaces.
struct Listed {
    uint32_t address = 0;
    uint32_t length = 0;
    std::string mnemonic;
    std::string operands;
};

// Matches exactly, case-sensitively, against the prefix spellings the tool may print ahead of a
// mnemonic. Such words are dropped only while no mnemonic has been seen yet, so a prefix word
// printed after the mnemonic ends up among the operands.
bool IsPrefixWord(const std::string& w) {
    static const char* const prefixes[] = {"lock", "rep", "repe", "repz", "repne", "repnz", "data16", "data32",
                                           "addr16", "addr32", "cs", "ds", "es", "fs", "gs", "ss", "notrack",
                                           "bnd", "xacquire", "xrelease"};
    for (const char* p : prefixes) {
        if (w == p) return true;
    }
    return false;
}

// One listed instruction per line; a line that holds only prefixes (the
// tool prints a lone "lock" that way) is merged into the next one.
std::vector<Listed> Disassemble(const fs::path& file) {
    const std::string command =
        "llvm-objdump-14 -d --x86-asm-syntax=intel --section=.text '" + file.string() + "' 2>/dev/null";
    std::vector<Listed> listing;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return listing;
    char line[1024];
    Listed pending;
    bool hasPending = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        unsigned address = 0;
        int consumed = 0;
        // Symbol lines such as "00401000 <_main>:" and the "Disassembly of section" header also
        // begin with hex digits, so the conversion alone can succeed. Only when a colon follows
        // does %n run and set consumed, which is why a zero count skips the line.
        if (std::sscanf(line, " %x:%n", &address, &consumed) != 1 || consumed == 0) continue;
        std::string rest(line + consumed);
        const size_t tab = rest.find('\t');
        if (tab == std::string::npos) continue;
        // The bytes are the space-separated hex pairs before the first tab, and counting them
        // gives the length: "8b 45 08" counts 3.
        std::istringstream hex(rest.substr(0, tab));
        std::string byte;
        uint32_t length = 0;
        while (hex >> byte) ++length;
        std::istringstream words(rest.substr(tab));
        std::string word, mnemonic, operands;
        while (words >> word) {
            if (mnemonic.empty() && IsPrefixWord(word)) continue;
            if (mnemonic.empty()) {
                mnemonic = word;
            } else {
                operands += (operands.empty() ? "" : " ") + word;
            }
        }
        // A pending entry keeps the address of its first line. A lone "lock" at 0x401000 (1 byte)
        // followed by a 3-byte cmpxchg line therefore becomes one entry at 0x401000 of 4 bytes.
        if (!hasPending) {
            pending = Listed{address, 0, "", ""};
            hasPending = true;
        }
        pending.length += length;
        if (mnemonic.empty()) continue;  // prefixes only
        pending.mnemonic = mnemonic;
        pending.operands = operands;
        listing.push_back(pending);
        hasPending = false;
    }
    pclose(pipe);
    return listing;
}

// The kind the listed spelling stands for, told apart by its operands where
// the spelling alone is ambiguous.
uint16_t ExpectedKind(const Listed& l) {
    // The string forms of movsd and cmpsd are listed with no operands or with [esi]/[edi] memory,
    // while the SSE forms name xmm registers. For example, "movsd xmm0, qword ptr [eax]" falls
    // through to CanonicalItype.
    const bool stringOperands = l.operands.empty() || l.operands.find("[esi]") != std::string::npos ||
                                l.operands.find("[edi]") != std::string::npos;
    if ((l.mnemonic == "movsd" || l.mnemonic == "cmpsd") && stringOperands) {
        return l.mnemonic == "movsd" ? I_movs : I_cmps;
    }
    if (l.mnemonic == "jmp" || l.mnemonic == "call") {
        const bool jump = l.mnemonic == "jmp";
        // Operands that start with "0x" are a direct target, and "fword ptr" marks a far indirect
        // one. Anything else, such as a register or dword memory, is near indirect.
        if (l.operands.rfind("0x", 0) == 0) return jump ? I_jmp : I_call;
        if (l.operands.find("fword ptr") != std::string::npos) return jump ? I_jmpfi : I_callfi;
        return jump ? I_jmpni : I_callni;
    }
    // The far direct spellings map to the same kinds as direct jumps and calls.
    if (l.mnemonic == "ljmp" || l.mnemonic == "lcall") return l.mnemonic == "ljmp" ? I_jmp : I_call;
    return CanonicalItype(l.mnemonic);
}

std::vector<fs::path> Programs() {
    std::vector<fs::path> programs;
    const fs::path data(QUARNIX_TEST_DATA);
    for (const fs::path& dir : {data / "corpus" / "msvc", data / "programs"}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".exe" || ext == ".dll")) programs.push_back(entry.path());
        }
    }
    // Sorting fixes the order in which programs are checked and reported, whatever order the
    // directory walk returns.
    std::sort(programs.begin(), programs.end());
    return programs;
}

TEST(ObjdumpOracle, EveryCodeInstructionDecodesAsTheToolListsIt) {
    // The test is skipped rather than failed on machines without the tool.
    if (std::system("llvm-objdump-14 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "llvm-objdump-14 missing";
    const std::vector<fs::path> programs = Programs();
    ASSERT_GE(programs.size(), 6u);
    size_t compared = 0;
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.filename().string());
        std::string error;
        ASSERT_TRUE(OpenDatabase(program.string().c_str(), &error)) << error;
        const std::vector<Listed> listing = Disassemble(program);
        // An empty listing means the tool printed nothing usable for this program.
        ASSERT_FALSE(listing.empty());
        compared += listing.size();
        const segment_t* text = get_segm_by_name(".text");
        ASSERT_NE(text, nullptr);
        int failures = 0;
        for (const Listed& l : listing) {
            const bool unknown = l.mnemonic == "<unknown>";
            const int length = ua_ana0(l.address);
            // Where the tool lists "<unknown>", the expected kind is I_null. The combined check
            // below never passes for it, and the check after it accepts the bytes only when the
            // decoder also declines them with length 0.
            const uint16_t expected = unknown ? uint16_t(I_null) : ExpectedKind(l);
            // A known instruction passes only when both the decoded length and the kind match.
            // I_null is never accepted as a match, so a spelling that CanonicalItype cannot map is
            // reported.
            if ((unknown ? length == 0 : uint32_t(length) == l.length) && cmd.itype == expected &&
                expected != I_null) {
                continue;
            }
            if (unknown && length == 0) continue;
            ADD_FAILURE() << std::hex << "0x" << l.address << ": listed " << l.mnemonic << " " << l.operands
                          << " (" << std::dec << l.length << " bytes), decoded " << InsnMnemonic(cmd.itype)
                          << " (" << length << " bytes)";
            // At most 20 mismatches are reported per program, so one decoder change cannot flood
            // the output.
            if (++failures == 20) break;
        }
        // The last listed instruction must end where the section's file-backed bytes end, which is
        // the smaller of its end address and its start plus its raw size.
        EXPECT_EQ(listing.back().address + listing.back().length, std::min(text->endEA, text->startEA + text->rawSize))
            << "the listing covers the whole section";
    }
    CloseDatabase();
    // More than 10000 instructions must be compared across all programs, which guards against
    // listings that quietly shrink.
    EXPECT_GT(compared, 10000u);
}

}  // namespace
