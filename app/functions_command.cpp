/*
 * Takes one image path and an optional --out folder from the arguments, analyses the image, writes
 * one line per function of the resulting function table to `out` and closes the analysis again.
 * Every refusal is written to `err` and answers 2, before the image is analysed or when it cannot
 * be.
 */
#include "app/functions_command.h"

#include "standin/analysis.h"
#include "standin/functions.h"
#include "standin/names.h"

int RunFunctionsCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    host::AnalysisOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--out") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                std::fputs("quarnix functions: --out needs a folder\n", err);
                return 2;
            }
            // The pre-increment consumes the folder, so it is not read again as the image path.
            options.outputFolder = arguments[++i];
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(err, "quarnix functions: unknown option '%s'\n", argument.c_str());
            return 2;
        } else if (options.imagePath.empty()) {
            options.imagePath = argument;
        } else {
            std::fprintf(err, "quarnix functions: more than one image given ('%s')\n", argument.c_str());
            return 2;
        }
    }
    if (options.imagePath.empty()) {
        std::fputs("Usage: quarnix functions IMAGE [--out DIR]\n", err);
        return 2;
    }

    host::AnalysisReport report;
    std::string error;
    if (!host::AnalyseImage(options, &report, &error)) {
        std::fprintf(err, "quarnix functions: %s\n", error.c_str());
        return 2;
    }
    for (const std::string& note : report.notes) std::fprintf(err, "quarnix functions: %s\n", note.c_str());
    // An empty table is status 1, not 2, and the analysis is still closed before returning.
    if (host::get_func_qty() == 0) {
        std::fprintf(err, "quarnix functions: no function found in %s\n", options.imagePath.c_str());
        host::CloseAnalysis();
        return 1;
    }
    // The count is read again on each pass, so it must not change while the table is printed.
    for (size_t n = 0; n < host::get_func_qty(); ++n) {
        const host::func_t* function = host::getn_func(n);
        std::string name = host::GetName(function->startEA);
        // Start and end are zero-padded to eight hexadecimal digits, so 0x401000 prints as
        // "00401000" and the columns line up.
        std::fprintf(out, "%08X %08X %s %s\n", function->startEA, function->endEA, name.c_str(),
                     host::GetDemangledName(function->startEA).c_str());
    }
    host::CloseAnalysis();
    return 0;
}
