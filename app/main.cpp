// quarnix: the command-line front end. It plays the disassembler host's user
// interface and hands each command to the library that does the work.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/decompile_command.h"
#include "app/functions_command.h"
#include "app/probe_command.h"
#include "messages/zMessage.h"
#include "plugin/version.h"
#include "standin/ui.h"

namespace {

const char* const kUsage =
    "Usage: quarnix COMMAND [ARGUMENTS]\n"
    "\n"
    "A C++ decompiler for 32-bit x86 Windows programs built by Microsoft Visual C++.\n"
    "\n"
    "Commands:\n"
    "  decompile IMAGE (--at ADDRESS | --name NAME) [--out DIR] [--quiet]\n"
    "               decompile the function at ADDRESS (0x... hexadecimal or decimal),\n"
    "               or the function with that name (its symbol name, or its qualified\n"
    "               C++ name when only one function has it); the text goes to standard\n"
    "               output and to DIR/Temp (default DIR: beside IMAGE, named after it)\n"
    "  decompile-all IMAGE [--out DIR] [--quiet]\n"
    "               decompile the whole program into one .cpp per module and .h files\n"
    "  functions IMAGE [--out DIR]\n"
    "               analyse IMAGE (with its PDB) and print its functions: start, end,\n"
    "               name and demangled name; DIR is the output folder (default: beside\n"
    "               IMAGE, named after it)\n"
    "\n"
    "Options:\n"
    "  --quiet      (decompile, decompile-all) report only warnings and errors on\n"
    "               standard error: no information lines and no progress\n"
    "  --help       show this text\n"
    "  --version    show the product and version\n";

int Usage(FILE* stream, int status) {
    std::fputs(kUsage, stream);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The message log closes the output of a command that ran with a
    // separator line; usage errors, refusals and listings print only their text.
    const int8_t separator = gMessage.verbosity;
    gMessage.verbosity = 0;
    if (argc < 2) return Usage(stderr, 2);
    std::string command = argv[1];
    if (command == "--help" || command == "-h") return Usage(stdout, 0);
    if (command == "--version") {
        std::printf("%s\n", ProductString().c_str());
        return 0;
    }
    std::vector<std::string> arguments(argv + 2, argv + argc);
    if (command == "decompile" || command == "decompile-all") {
        host::InstallCancelHandler();
        int status = command == "decompile" ? RunDecompileCommand(arguments, stdout, stderr)
                                            : RunDecompileAllCommand(arguments, stderr);
        if (status != 2) gMessage.verbosity = separator;  // 2: refused before any work
        return status;
    }
    if (command == "functions") {
        host::InstallCancelHandler();
        return RunFunctionsCommand(arguments, stdout, stderr);
    }
    if (command == "probe") {
        // Not in the usage text: a tool of the corpus report.
        host::InstallCancelHandler();
        return RunProbeCommand(arguments, stdout, stderr);
    }
    std::fprintf(stderr, "quarnix: unknown command '%s'\n", argv[1]);
    return Usage(stderr, 2);
}
