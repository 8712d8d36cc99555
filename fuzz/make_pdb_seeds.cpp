// Writes small databases of both container layouts into a folder, as seeds
// for the fuzzer: the 2.00 repacking of a real database and hand-built ones
// with line information, type servers and 48-byte module records.
#include <cstdio>
#include <string>

#include "tests/debuginfo/PdbTestSupport.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pdb_seeds <real 7.00 database> <output folder>\n");
        return 2;
    }
    const std::string out = argv[2];
    WriteFileBytes(out + "/repacked200.pdb", ConvertTo200(ReadFileBytes(argv[1])));

    auto text = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
    FixtureDatabase db;
    db.types = text("types");
    db.globals = text("globals");
    db.modules = {{"a.obj", "a.obj", text("SYMBOLS"), text("LINES")}, {"b.obj", "b.lib", text("SYM"), {}}};
    db.typeServers = {{1, 2, "server.pdb", "server"}, {0, 0, "fuzz.pdb", ""}};
    for (bool msf200 : {true, false}) {
        db.msf200 = msf200;
        db.rootVersion = msf200 ? 19970604 : 20000404;
        for (bool oldHeader : {false, true}) {
            db.oldDbiHeader = oldHeader;
            std::string name = std::string(msf200 ? "small200" : "small700") + (oldHeader ? "_old" : "") + ".pdb";
            WriteFileBytes(out + "/" + name, BuildFixture(db));
        }
    }
    return 0;
}
