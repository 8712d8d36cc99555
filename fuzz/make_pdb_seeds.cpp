// Writes small databases of both container layouts into a folder, as seeds
// for the fuzzer: the 2.00 repacking of a real database and hand-built ones
// with line information, type servers and 48-byte module records; and
// in-image CodeView data with a subsection directory (old_codeview.cv).
#include <cstdio>
#include <string>

#include "tests/debuginfo/OldCodeViewWriter.h"
#include "tests/debuginfo/PdbTestSupport.h"

// Takes a real database and an output folder. If the argument count is wrong it prints the usage
// line and returns 2; otherwise it writes six seed files and returns 0.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pdb_seeds <real 7.00 database> <output folder>\n");
        return 2;
    }
    const std::string out = argv[2];
    WriteFileBytes(out + "/repacked200.pdb", ConvertTo200(ReadFileBytes(argv[1])));

    // Copies a C string's characters without the terminating zero, so each stream holds just its
    // marker text.
    auto text = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
    FixtureDatabase db;
    db.types = text("types");
    db.globals = text("globals");
    // Only a.obj gets a line stream, so the seeds cover modules both with and without lines.
    db.modules = {{"a.obj", "a.obj", text("SYMBOLS"), text("LINES")}, {"b.obj", "b.lib", text("SYM"), {}}};
    db.typeServers = {{1, 2, "server.pdb", "server"}, {0, 0, "fuzz.pdb", ""}};
    // The two layouts times the two header forms give four files: small200.pdb, small200_old.pdb,
    // small700.pdb and small700_old.pdb.
    for (bool msf200 : {true, false}) {
        db.msf200 = msf200;
        db.rootVersion = msf200 ? 19970604 : 20000404;
        for (bool oldHeader : {false, true}) {
            db.oldDbiHeader = oldHeader;
            std::string name = std::string(msf200 ? "small200" : "small700") + (oldHeader ? "_old" : "") + ".pdb";
            // The same db is reused on every pass. Only msf200, rootVersion and oldDbiHeader
            // change before each build.
            WriteFileBytes(out + "/" + name, BuildFixture(db));
        }
    }

    // A single type record, written below as the global types subsection.
    TypeStream types;
    types.Add(0x1002, Body().U32(0x74).U32(0x0A));
    OldCodeViewWriter old("NB11");
    old.Add(0x120, 1, OldCodeViewWriter::Module({{1, 0, 0x100}}, "a.obj"))
        .Add(0x125, 1, OldCodeViewWriter::AlignSym(Concat({
            Record(0x0009, Body().U32(0).LpName("a.obj")),
            Record(0x0205, Body().U32(0).U32(0).U32(0).U32(0x20).U32(0).U32(0x1F).U32(0x10).U16(1).U16(0x74).U8(0)
                               .LpName("f")),
            Record(0x0006, Body()),
        })))
        .Add(0x127, 1, OldCodeViewWriter::SrcModule("a.c", 1, 0x10, 0x2F, {{0x10, 1}, {0x18, 2}}))
        .Add(0x12B, 0, OldCodeViewWriter::GlobalTypes(types))
        .Add(0x129, 0, OldCodeViewWriter::GlobalSymbols(
                           Record(0x0202, Body().U32(0x40).U16(3).U16(0x1000).LpName("g"))));
    // The fuzzer reads any input whose payload starts with NB09 or NB11 through the subsection
    // directory.
    WriteFileBytes(out + "/old_codeview.cv", old.Build());
    return 0;
}
