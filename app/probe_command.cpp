#include "app/probe_command.h"

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/decompile_command.h"
#include "debuginfo/vCVInfo.h"
#include "decompiler/BodyLines.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/RunState.h"
#include "decompiler/Tracer.h"
#include "decompiler/vFunction.h"
#include "host/functions.h"
#include "host/insn.h"
#include "host/itype.h"
#include "host/names.h"
#include "host/segment.h"
#include "ir/InstructionText.h"
#include "messages/zMessage.h"
#include "plugin/DebugInfoAccess.h"
#include "plugin/vBrenvik.h"
#include "symbols/vSymType.h"

namespace {

// The first error line of the function being probed.
std::string gFirstError;

// Only the first "Error:" or "Fatal:" line since Probe cleared gFirstError is kept, without its
// trailing newlines, so it fits in one field. Every line still goes on to WriteDriverLog, so the
// function logs are written as usual.
void RecordMessage(const char* line) {
    if (gFirstError.empty() && (std::strncmp(line, "Error:", 6) == 0 || std::strncmp(line, "Fatal:", 6) == 0)) {
        gFirstError = line;
        while (!gFirstError.empty() && (gFirstError.back() == '\n' || gFirstError.back() == '\r'))
            gFirstError.pop_back();
    }
    WriteDriverLog(line);
}

// True only for a function symbol that starts exactly at `start`; no debug information, a symbol
// of another tag, or one that only covers `start` gives false.
bool IsPdbProcedure(uint32_t start) {
    vSymType* symbol = gCVInfo ? gCVInfo->FindSymbolByAddress(start) : nullptr;
    return symbol && symbol->tag == kTagFunction && symbol->GetAddress() == start;
}

// "itype:mnemonic:count:traced" for each kind of instruction of the function
// (traced 1 when the tracer has a handler for it), and whether an operand
// goes through fs.
std::string InstructionKinds(const host::func_t& function, bool* usesFs) {
    // The map keeps the kinds in ascending itype order, so the text is the same from run to run.
    std::map<uint16_t, int> counts;
    *usesFs = false;
    for (uint32_t address = function.startEA; address < function.endEA;) {
        int length = host::ua_ana0(address);
        // Decoding stops at the first instruction that cannot be decoded, so the counts then cover
        // only the bytes before it.
        if (length <= 0) break;
        ++counts[host::cmd.itype];
        for (const host::op_t& op : host::cmd.Operands) {
            if (IsMemoryOperand(op) && OperandText(op, true).rfind("fs:", 0) == 0) *usesFs = true;
        }
        address += uint32_t(length);
    }
    std::string text;
    for (const auto& [itype, count] : counts) {
        if (!text.empty()) text += ',';
        text += std::to_string(itype) + ":" + host::InsnMnemonic(itype) + ":" + std::to_string(count) +
                (IsTracedKind(itype) ? ":1" : ":0");
    }
    return text;
}

// The labels of the dump sections in a function log, read once.
std::set<std::string> LogSections(const std::string& path) {
    // A log that cannot be opened gives an empty set; a label is the rest of a line that begins
    // exactly with "  Section ".
    std::set<std::string> labels;
    std::ifstream log(path);
    std::string line;
    const std::string prefix = "  Section ";
    while (std::getline(log, line)) {
        if (line.rfind(prefix, 0) == 0) labels.insert(line.substr(prefix.size()));
    }
    return labels;
}

// Whether the text jumps with a goto or holds a label.
bool HasGotos(const vFunction& function) {
    for (const std::string& line : BodyLines(function.code)) {
        // Only leading tabs are skipped, and lines made only of tabs are ignored.
        const size_t text = line.find_first_not_of('\t');
        if (text == std::string::npos) continue;
        if (line.compare(text, 5, "goto ") == 0 || line.compare(text, 6, "label_") == 0) return true;
    }
    return false;
}

// Decompiles the function at `start` and prints its line.
void Probe(const host::func_t& function, bool pdb, std::FILE* out) {
    const uint32_t start = function.startEA;
    bool usesFs = false;
    std::string kinds = InstructionKinds(function, &usesFs);
    bool userCode = gCVInfo && gCVInfo->IsInUserCode(start);
    gFirstError.clear();
    bool reached = false;
    bool nodesMade = false;
    bool compiled = false;
    bool gotos = false;
    std::string cppPath;
    try {
        int skipped = 0;
        vFunction* decompiled = gDriver->DecompileFunction(start, 1, &skipped);
        // A correction of the function's bounds ends a run early: the next one decompiles.
        if (decompiled && decompiled->boundsChanged) decompiled = gDriver->DecompileFunction(start, 1, &skipped);
        // A skipped function keeps all its flags false and, below, "(skipped)" in place of any
        // recorded error.
        if (decompiled && !skipped) {
            const std::set<std::string> sections = LogSections(decompiled->LogPath());
            reached = sections.count("000") != 0;
            nodesMade = sections.count("blk") != 0;
            compiled = decompiled->decompiled && sections.count("c00") != 0;
            gotos = compiled && HasGotos(*decompiled);
            if (compiled) cppPath = decompiled->CppPath();
        }
        if (skipped) gFirstError = "(skipped)";
    } catch (const FatalError&) {
        if (gFirstError.empty()) gFirstError = "Fatal: (no text)";
    }
    std::string name = host::GetName(start);
    // Fields: F, start, PDB procedure, user code, fs use, "000" reached, "blk" made, compiled,
    // gotos, instruction kinds, first error, host name, .cpp path ("-" when not compiled).
    std::fprintf(out, "F\t%08X\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\t%s\t%s\t%s\n", start, pdb ? 1 : 0, userCode ? 1 : 0,
                 usesFs ? 1 : 0, reached ? 1 : 0, nodesMade ? 1 : 0, compiled ? 1 : 0, gotos ? 1 : 0, kinds.c_str(),
                 gFirstError.empty() ? "-" : gFirstError.c_str(), name.c_str(),
                 cppPath.empty() ? "-" : cppPath.c_str());
    std::fflush(out);
}

}  // namespace

int RunProbeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::string image, outFolder;
    bool all = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Any argument other than --all or --out with a following value is taken as the image, and
        // a second one answers usage status 2.
        if (arguments[i] == "--all") all = true;
        else if (arguments[i] == "--out" && i + 1 < arguments.size()) outFolder = arguments[++i];
        else if (image.empty()) image = arguments[i];
        else {
            std::fputs("Usage: quarnix probe IMAGE [--out DIR] [--all]\n", err);
            return 2;
        }
    }
    if (image.empty()) {
        std::fputs("Usage: quarnix probe IMAGE [--out DIR] [--all]\n", err);
        return 2;
    }
    // A failed open returns its status before any driver is created.
    if (int status = OpenImageForCommand("probe", image, outFolder, err)) return status;
    gSingleFunctionMode = 1;  // keeps the function logs, where the dumps are
    // The driver must exist before LoadDebugInfo and before Probe, which calls it through gDriver.
    CreateDriver();
    gDriver->LoadDebugInfo();
    gMessage.hook = RecordMessage;
    // The functions are listed first: decompiling may add or change host functions.
    std::vector<std::pair<host::func_t, bool>> functions;
    // Without a ".text" segment the list stays empty, nothing is printed and the status is still
    // 0.
    const host::segment_t* text = host::get_segm_by_name(".text");
    for (size_t n = 0; text && n < host::get_func_qty(); ++n) {
        const host::func_t* function = host::getn_func(n);
        if (!function || function->startEA < text->startEA || function->startEA >= text->endEA) continue;
        bool pdb = IsPdbProcedure(function->startEA);
        // Without --all only PDB procedures are listed.
        if (all || pdb) functions.emplace_back(*function, pdb);
    }
    for (const auto& [function, pdb] : functions) Probe(function, pdb, out);
    // Restored before clearing and closing, so later messages no longer touch gFirstError.
    gMessage.hook = WriteDriverLog;
    ClearFunctionCache();
    CloseImageAfterCommand();
    return 0;
}
