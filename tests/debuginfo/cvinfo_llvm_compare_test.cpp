// Every program of the test data with a PDB, loaded through the debug
// information root exactly as the driver loads it, and compared with what
// the LLVM PDB dumper reports of the same database: type records by leaf
// kind, public names and addresses, procedures with their lengths, the line
// records of functions, the modules, and the two logs written after a load.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "debuginfo/PdbContainer.h"
#include "tests/debuginfo/CvInfoTestSupport.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Leaf names as the dumper prints them.
const std::map<std::string, uint16_t> kLeafByName = {
    {"LF_MODIFIER", 0x1001},   {"LF_POINTER", 0x1002},    {"LF_PROCEDURE", 0x1008}, {"LF_MFUNCTION", 0x1009},
    {"LF_VTSHAPE", 0x000A},    {"LF_LABEL", 0x000E},      {"LF_ARGLIST", 0x1201},   {"LF_FIELDLIST", 0x1203},
    {"LF_BITFIELD", 0x1205},   {"LF_METHODLIST", 0x1206}, {"LF_ARRAY", 0x1503},     {"LF_CLASS", 0x1504},
    {"LF_STRUCTURE", 0x1505},  {"LF_UNION", 0x1506},      {"LF_ENUM", 0x1507},      {"LF_INTERFACE", 0x1519},
    {"LF_VFTABLE", 0x151D},    {"LF_PRECOMP", 0x1509},    {"LF_ENDPRECOMP", 0x0014}, {"LF_TYPESERVER2", 0x1515},
};

// One procedure record of the symbols dump; segment, offset and length stay zero until the address
// line that follows its name is parsed.
struct Procedure {
    std::string name;
    uint32_t segment, offset, length;
};

// One S_PUB32 record; the name comes from its header line, and segment and offset come from a
// later addr line, both zero until then.
struct Public {
    std::string name;
    uint32_t segment, offset;
};

// One line block of the lines dump, tied to the last file header seen before it; segment and start
// are parsed from hexadecimal.
struct LineBlock {
    std::string file;
    uint32_t segment, start;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (line, segment offset)
};

// Everything ReadDump collects; leaf counts are keyed by the numeric leaf, so they compare
// directly with the reader's own counts.
struct Dump {
    std::map<uint16_t, uint32_t> leafCounts;
    std::set<std::string> unknownLeaves;
    std::vector<Public> publics;
    std::vector<Procedure> procedures;
    std::set<std::string> objectNames;
    std::vector<LineBlock> lines;
};

// Runs the dumper four times on the database and scans each output line by line with regular
// expressions, carrying state across lines: the last public, whether a procedure still awaits its
// address, and the current source file.
Dump ReadDump(const std::string& pdb) {
    Dump dump;
    std::smatch m;
    // Type lines hold an index, a bar and a leaf name followed by [size; every other line is
    // skipped.
    std::istringstream types(RunPdbUtil("dump -types \"" + pdb + "\""));
    static const std::regex typeLine(R"(^\s*0x[0-9A-F]+ \| (LF_\w+) \[size)");
    for (std::string line; std::getline(types, line);) {
        if (!std::regex_search(line, m, typeLine)) continue;
        auto found = kLeafByName.find(m[1]);
        // A name absent from kLeafByName is kept rather than counted, so the test can report it.
        if (found == kLeafByName.end()) dump.unknownLeaves.insert(m[1]);
        else ++dump.leafCounts[found->second];
    }

    std::istringstream publics(RunPdbUtil("dump -publics \"" + pdb + "\""));
    static const std::regex pubName(R"(S_PUB32 \[size = \d+\] `(.*)`$)"), pubAddr(R"(addr = (\d+):(\d+))");
    for (std::string line; std::getline(publics, line);) {
        // An addr line belongs to the most recent public; one seen before any public is ignored.
        if (std::regex_search(line, m, pubName)) dump.publics.push_back({m[1], 0, 0});
        else if (std::regex_search(line, m, pubAddr) && !dump.publics.empty()) {
            dump.publics.back().segment = std::stoul(m[1]);
            dump.publics.back().offset = std::stoul(m[2]);
        }
    }

    std::istringstream symbols(RunPdbUtil("dump -symbols \"" + pdb + "\""));
    static const std::regex procName(R"(S_[LG]PROC32 \[size = \d+\] `(.*)`$)"),
        procAddr(R"(addr = (\d+):(\d+), code size = (\d+))"), objName(R"(S_OBJNAME \[size = \d+\] sig=\d+, `(.*)`$)");
    // Set by a procedure's name and cleared by its first address line, so addr lines of other
    // records cannot overwrite a procedure already filled.
    bool inProcedure = false;
    for (std::string line; std::getline(symbols, line);) {
        if (std::regex_search(line, m, procName)) {
            dump.procedures.push_back({m[1], 0, 0, 0});
            inProcedure = true;
        } else if (inProcedure && std::regex_search(line, m, procAddr)) {
            dump.procedures.back().segment = std::stoul(m[1]);
            dump.procedures.back().offset = std::stoul(m[2]);
            dump.procedures.back().length = std::stoul(m[3]);
            inProcedure = false;
        } else if (std::regex_search(line, m, objName)) {
            dump.objectNames.insert(m[1]);
        }
    }

    std::istringstream lines(RunPdbUtil("dump -l \"" + pdb + "\""));
    // A file header is an unindented path followed by its checksum kind; block lines give
    // segment:start-end in hex, and pair lines hold decimal line numbers with hex offsets.
    static const std::regex fileLine(R"(^(\S.*) \((MD5|SHA-1|SHA-256|None)\b)"),
        blockLine(R"(^\s+([0-9A-F]{4}):([0-9A-F]{8})-[0-9A-F]{8}, line/addr entries)"),
        pairText(R"((\d+) ([0-9A-F]{8})\b)"), pairLine(R"(^\s+\d+ [0-9A-F]{8}\b)");
    // The current file carries over to every block until the next header; blocks before any header
    // get an empty name.
    std::string file;
    for (std::string line; std::getline(lines, line);) {
        // Pair lines go to the newest block, and one line may hold several pairs, all collected by
        // the iterator.
        if (std::regex_search(line, m, fileLine)) file = m[1];
        else if (std::regex_search(line, m, blockLine))
            dump.lines.push_back({file, uint32_t(std::stoul(m[1], nullptr, 16)), uint32_t(std::stoul(m[2], nullptr, 16)), {}});
        else if (!dump.lines.empty() && std::regex_search(line, pairLine))
            for (auto it = std::sregex_iterator(line.begin(), line.end(), pairText); it != std::sregex_iterator(); ++it)
                dump.lines.back().pairs.emplace_back(std::stoul((*it)[1]), std::stoul((*it)[2], nullptr, 16));
    }
    return dump;
}

// Every function of the modules' compilands, by address.
std::multimap<uint32_t, vSymTypeFunction*> ModuleFunctions(const vCVInfo& info) {
    // A multimap, because several functions can start at one address; modules whose compiland is
    // null are skipped.
    std::multimap<uint32_t, vSymTypeFunction*> functions;
    for (int i = 0; i < info.Modules().Count(); ++i)
        if (vSymTypeCompiland* compiland = info.Modules().At(i)->GetCompiland(false))
            for (vSymType* child : compiland->children)
                if (child->tag == kTagFunction) functions.emplace(child->GetAddress(), static_cast<vSymTypeFunction*>(child));
    return functions;
}

class CvInfoAgainstLlvm : public ::testing::TestWithParam<std::string> {};

TEST_P(CvInfoAgainstLlvm, LoadAgreesWithTheDumper) {
    // The database is looked for beside the image, with the same stem and a .pdb extension.
    fs::path image = GetParam(), pdb = image;
    pdb.replace_extension(".pdb");
    // Only 2.00 containers are skipped; every other database is compared.
    if (ViewOf(ReadFileBytes(pdb)).StartsWith(kPdbMagic200)) GTEST_SKIP() << "the dumper reads no 2.00 container";
    Dump dump = ReadDump(pdb);

    // The capture starts before the load, so every message of the load is seen.
    MessageCapture messages;
    std::unique_ptr<LoadedImage> loaded = LoadImageCopy(image, pdb);
    vCVInfo& info = *loaded->info;
    ASSERT_TRUE(info.IsLoaded());
    for (const std::string& line : messages.Lines()) {
        // Locals relative to a register other than the frame are reported
        // as the old readers did; nothing else may be.
        EXPECT_TRUE(line.rfind("Snarf: Supposed stack variable ", 0) == 0) << line;
    }

    // Type records by leaf kind.
    EXPECT_TRUE(dump.unknownLeaves.empty()) << "leaf names missing from the test's table: " << *dump.unknownLeaves.begin();
    // Both maps must match exactly: a kind counted by only one side, or a differing count, fails.
    EXPECT_EQ(info.TypeReader().LeafCounts(), dump.leafCounts);

    // Procedures: a function at each address with the dumper's length.
    std::multimap<uint32_t, vSymTypeFunction*> functions = ModuleFunctions(info);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(dump.procedures.empty());
    for (const Procedure& procedure : dump.procedures) {
        // Segments are one-based section numbers, and an out-of-range segment gives address 0.
        uint32_t address = info.SegmentOffsetToAddress(procedure.segment, procedure.offset);
        SCOPED_TRACE(procedure.name);
        bool found = false;
        // Any function at that address with the dumper's name and length satisfies the check; the
        // loop stops at the first one.
        for (auto [it, end] = functions.equal_range(address); it != end && !found; ++it)
            found = it->second->name == procedure.name && it->second->length == procedure.length;
        if (!found) {
            // Without a compiland (an object name the module stream leaves
            // empty) the function is only in the registry.
            vSymType* symbol = info.FindSymbolByAddress(address);
            // The fallback still needs a function that starts exactly at the address.
            ASSERT_TRUE(symbol && symbol->tag == kTagFunction && symbol->GetAddress() == address);
            EXPECT_EQ(symbol->GetSize(), procedure.length);
        }
    }

    // Publics: each one's address holds a symbol afterwards, which carries
    // the public's decorated name unless the debug information typed it.
    ASSERT_FALSE(dump.publics.empty());
    for (const Public& p : dump.publics) {
        uint32_t address = info.SegmentOffsetToAddress(p.segment, p.offset);
        // Address 0 marks a segment outside the sections, so such publics are not checked.
        if (address == 0) continue;
        SCOPED_TRACE(p.name);
        vSymType* symbol = info.FindSymbolByAddress(address);
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->GetAddress(), address);
        bool renamable = symbol->tag == kTagFunction || symbol->tag == kTagData;
        // Only untyped functions and data are held to the decorated name, checked by its leading
        // question mark.
        if (renamable && !symbol->GetType() && p.name[0] == '?') {
            EXPECT_EQ(symbol->GetName().substr(0, 1), "?");
        }
    }
    EXPECT_TRUE(info.Publics().Empty());
    EXPECT_TRUE(info.Globals().Empty());

    // Line records of the functions of single-file blocks: the first pair
    // opens the file, the others follow with their addresses.
    std::map<std::pair<uint32_t, uint32_t>, int> blocksAt;
    // Counts blocks per start, so blocks that share a start are left out below.
    for (const LineBlock& block : dump.lines) ++blocksAt[{block.segment, block.start}];
    int compared = 0;
    for (const LineBlock& block : dump.lines) {
        // At most 12 blocks are compared, each with at least two pairs.
        if (blocksAt[{block.segment, block.start}] != 1 || block.pairs.size() < 2 || compared >= 12) continue;
        uint32_t address = info.SegmentOffsetToAddress(block.segment, block.start);
        vSymType* symbol = info.FindSymbolByAddress(address);
        // Blocks whose start is not exactly a function's address are skipped and not counted.
        if (!symbol || symbol->tag != kTagFunction || symbol->GetAddress() != address) continue;
        auto* function = static_cast<vSymTypeFunction*>(symbol);
        SCOPED_TRACE(function->name);
        std::vector<std::pair<uint32_t, uint32_t>> inside;
        for (auto [line, offset] : block.pairs)
            if (offset >= block.start && offset - block.start < function->length) inside.emplace_back(line, offset);
        ASSERT_EQ(function->lines.Count(), static_cast<int>(inside.size()));
        // kLineLast is masked off because the first entry may also be the last.
        EXPECT_EQ(function->lines[0].flags & ~uint32_t(kLineLast), uint32_t(kLineFile | kLineFirst));
        // The first entry's address field holds a module-name index, which must name the block's
        // file.
        EXPECT_EQ(info.GetModuleName(static_cast<int>(function->lines[0].address)), block.file);
        // Index 0 is the file entry, so values and addresses are compared from the second entry
        // on.
        for (size_t i = 1; i < inside.size(); ++i) {
            EXPECT_EQ(function->lines[int(i)].value, inside[i].first);
            EXPECT_EQ(function->lines[int(i)].address, info.SegmentOffsetToAddress(block.segment, inside[i].second));
        }
        EXPECT_TRUE(function->lines.Last().flags & kLineLast);
        ++compared;
    }
    if (!dump.lines.empty()) {
        // At least one block must have been compared whenever the dumper reports lines.
        EXPECT_GT(compared, 0);
    }

    // Modules: one per object name of a compiland that holds code or data.
    for (int i = 0; i < info.Modules().Count(); ++i) EXPECT_TRUE(dump.objectNames.count(info.Modules().At(i)->name));
    // Modules must be ordered by the start of their code.
    for (int i = 1; i < info.Modules().Count(); ++i)
        EXPECT_LE(info.Modules().At(i - 1)->TextStart(), info.Modules().At(i)->TextStart());

    // The logs.
    std::string logs = loaded->folder + "/ErrorLogs";
    // The folder is created first; the log writers are only given it as their destination.
    fs::create_directories(logs);
    ASSERT_TRUE(info.WriteAllModulesLog(logs));
    ASSERT_TRUE(info.WriteAllConstants(logs));
    std::string modules = ReadText(logs + "/AllModules.log");
    int version = info.GetLinkerVersion();
    // Linker versions 6 to 10 name a Visual Studio release (9 gives VisualStudio 9.0); any other
    // version opens an unknown heading.
    EXPECT_EQ(modules.rfind(version >= 6 && version <= 10 ? "Linker version - VisualStudio " : "Linker version - unknown (", 0), 0u);
    EXPECT_NE(modules.find("\n=== IMAGE segments ===\n\n"), std::string::npos);
    EXPECT_NE(modules.find("\n=== DECOMPILED AREA ===\n\n"), std::string::npos);
    // Each module has a heading of its name and index, followed by a blank line.
    for (int i = 0; i < info.Modules().Count(); ++i)
        EXPECT_NE(modules.find(info.Modules().At(i)->name + " (" + std::to_string(i) + ")\n\n"), std::string::npos);
    std::string constants = ReadText(logs + "/AllConstants.log");
    // One line per constant: the newline count must equal the number of constants.
    int constantLines = static_cast<int>(std::count(constants.begin(), constants.end(), '\n'));
    EXPECT_EQ(constantLines, info.Constants().Count());
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    // Parent folder plus stem, so corpus/msvc/SimplePDB.exe gives msvc_SimplePDB; every other
    // character becomes an underscore, since test names allow only letters, digits and
    // underscores.
    std::string name = fs::path(info.param).parent_path().filename().string() + "_" + fs::path(info.param).stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// One test per corpus image that has a database.
INSTANTIATE_TEST_SUITE_P(Corpus, CvInfoAgainstLlvm, ::testing::ValuesIn(ImagesWithPdb()), TestName);

}  // namespace
