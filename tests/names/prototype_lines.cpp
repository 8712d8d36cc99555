// Prints what the names layer says about every function of an image, one line
// per function, for the check against the program database
// (check_prototypes.py):
//
//   ADDRESS <tab> CONVENTION <tab> CLASS <tab> THIS <tab> ARGUMENT NAMES <tab> PROTOTYPE
//
// CONVENTION is the CodeView code of the record's signature (-1 none), THIS
// is 1 when the signature has a `this` type, ARGUMENT NAMES are the names the
// prototype line uses, separated by '|'.
//
//   prototype_lines IMAGE...   (paths below the test data folder)
#include <cstdio>
#include <string>

#include "names/CppName.h"
#include "standin/functions.h"
#include "standin/ui.h"
#include "symbols/vMsSymType.h"
#include "tests/names/AnalysedProgram.h"

namespace {

void Discard(const char*) {}

void PrintFunctions(const std::string& image) {
    namestest::AnalysedProgram program(image);
    if (!program.ok()) {
        std::fprintf(stderr, "prototype_lines: %s: %s\n", image.c_str(), program.error().c_str());
        return;
    }
    std::printf("IMAGE\t%s\n", image.c_str());
    for (size_t n = 0; n < host::get_func_qty(); ++n) {
        uint32_t start = host::getn_func(n)->startEA;
        CppName* record = GetCppName(start, 1, 1);
        if (!record) record = FindCppName(start);
        if (!record) continue;
        std::string line = record->PrototypeText();
        vSymTypeFunctionSignature* signature = record->Signature();
        std::string names;
        for (int i = 0; i < record->ArgumentCount(); ++i) names += (i ? "|" : "") + record->ArgumentName(i);
        std::printf("%08X\t%d\t%s\t%d\t%s\t%s\n", start, record->CallingConvention(true), record->className.c_str(),
                    signature && signature->thisType ? 1 : 0, names.c_str(), line.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    host::SetOutputSink(&Discard);
    for (int i = 1; i < argc; ++i) PrintFunctions(argv[i]);
    return 0;
}
