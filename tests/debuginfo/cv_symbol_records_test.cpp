// The symbol reader on hand-built records: the old 16-bit kinds, the
// length-prefixed and NUL-terminated 32-bit kinds, frame-relative and
// register variables, nested blocks, labels, publics placed into modules,
// and line information in the old and the new layout.
#include <gtest/gtest.h>

#include "debuginfo/CvLineInfo.h"
#include "debuginfo/CvSymbolReader.h"
#include "debuginfo/PdbNamedStreams.h"
#include "debuginfo/vCVInfo.h"
#include "tests/debuginfo/CvRecordBuilder.h"

namespace {

constexpr uint32_t kText = 0x401000, kData = 0x403000;

struct Loaded {
    vCVInfo info;
    CvSymbolReader reader{info, info.TypeReader(), info};
    Loaded() {
        SectionTable sections;
        sections.records = {{kText, kText + 0x1000, ".text", 0}, {kData, kData + 0x1000, ".data", kData + 0x100}};
        info.SetSections(sections);
        info.TypeReader().Begin();
    }
    void Read(const Bytes& records, const CvLineContext* lines = nullptr) {
        reader.ReadSymbols(ViewOf(records), 0, static_cast<uint32_t>(records.size()), lines, false);
    }
};

vSymTypeFunction* FunctionNamed(vCVInfo& info, const std::string& name) {
    vSymTypeHashTable* symbol = info.FindSymbol(name);
    return symbol && symbol->tag == kTagFunction ? static_cast<vSymTypeFunction*>(symbol) : nullptr;
}

// The 16-bit kinds: object name, procedure, frame-relative and register
// variables, nested blocks closed innermost first, a label.
TEST(CvSymbols, SixteenBitKinds) {
    Loaded l;
    Bytes records = Concat({
        Record(0x0009, Body().U32(0).LpName("c:\\work\\old.obj")),
        Record(0x0205, Body().U32(0).U32(0).U32(0).U32(0x40).U32(3).U32(0x3C).U32(0x10).U16(1).U16(0x74).U8(0)
                           .LpName("OldProc")),
        Record(0x0200, Body().U32(8).U16(0x74).LpName("arg")),
        Record(0x0200, Body().U32(static_cast<uint32_t>(-4)).U16(0x74).LpName("local")),
        Record(0x0002, Body().U16(0x74).U16(17).LpName("counter")),
        Record(0x0207, Body().U32(0).U32(0).U32(0x20).U32(0x18).U16(1).LpName("")),
        Record(0x0207, Body().U32(0).U32(0).U32(0x08).U32(0x20).U16(1).LpName("")),
        Record(0x0200, Body().U32(static_cast<uint32_t>(-8)).U16(0x74).LpName("inner")),
        Record(0x0006, Body()),
        Record(0x0006, Body()),
        Record(0x0209, Body().U32(0x30).U16(1).U8(0).LpName("again")),
        Record(0x0006, Body()),
        Record(0x0209, Body().U32(0x60).U16(1).U8(0).LpName("outside")),
    });
    l.Read(records);
    ASSERT_EQ(l.info.Modules().Count(), 1);
    EXPECT_EQ(l.info.Modules().At(0)->name, "c:\\work\\old.obj");
    vSymTypeFunction* function = FunctionNamed(l.info, "OldProc");
    ASSERT_TRUE(function);
    EXPECT_EQ(function->address, kText + 0x10);
    EXPECT_EQ(function->length, 0x40u);
    EXPECT_EQ(function->GetType(), l.info.LookupType(0x74));

    std::vector<std::string> kinds;
    vSymTypeBlock* outer = nullptr;
    for (vSymType* child : function->children) {
        if (child->tag == kTagData) {
            auto* data = static_cast<vSymTypeData*>(child);
            kinds.push_back(data->name + ":" + DataKindName(data->dataKind));
        } else if (child->tag == kTagBlock) {
            outer = static_cast<vSymTypeBlock*>(child);
        } else if (child->tag == kTagLabel) {
            EXPECT_EQ(child->GetAddress(), kText + 0x30);
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"arg:Param", "local:Local", "counter:Local"}));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->address, kText + 0x18);
    ASSERT_EQ(outer->children.Count(), 1);
    auto* inner = static_cast<vSymTypeBlock*>(outer->children[0]);
    ASSERT_EQ(inner->children.Count(), 1);
    EXPECT_EQ(static_cast<vSymTypeData*>(inner->children[0])->FrameOffset(), -8);
    auto* counter = static_cast<vSymTypeData*>(function->children[4]);
    EXPECT_EQ(counter->location[0], 2u);
    EXPECT_EQ(counter->location[1], 17u);
    EXPECT_EQ(counter->location[2], 0u);

    // The label after the function's end belongs to the compiland.
    vSymTypeHashTable* outside = l.info.FindSymbol("outside");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->tag, kTagLabel);
    EXPECT_EQ(outside->GetAddress(), kText + 0x60);
}

// The NUL-terminated kinds: data of both linkages, a constant, a typedef,
// a thunk, and a register-relative variable reported as supposed stack variable.
TEST(CvSymbols, NulTerminatedKinds) {
    Loaded l;
    MessageCapture messages;
    Bytes records = Concat({
        Record(0x1101, Body().U32(0).CName("/src/new.obj")),
        Record(0x110D, Body().U32(0x74).U32(0x10).U16(2).CName("gTotal")),
        Record(0x110C, Body().U32(0x74).U32(0x14).U16(2).CName("sLocal")),
        Record(0x110D, Body().U32(0x74).U32(0x18).U16(2).CName("")),
        Record(0x1107, Body().U32(0x74).U16(0x8003).U32(0x12345678).CName("kMagic")),
        Record(0x1108, Body().U32(0x74).CName("Count")),
        Record(0x1102, Body().U32(0).U32(0).U32(0).U32(0x80).U16(1).U16(6).U8(0).CName("Thunk")),
        Record(0x1110, Body().U32(0).U32(0).U32(0).U32(0x10).U32(0).U32(0x10).U32(0).U32(0x100).U16(1).U8(0)
                           .CName("NewProc")),
        Record(0x1111, Body().U32(static_cast<uint32_t>(-12)).U32(0x74).U16(21).CName("viaEsp")),
        Record(0x110B, Body().U32(12).U32(0x74).CName("second")),
        Record(0x0006, Body()),
    });
    l.Read(records);
    auto* total = static_cast<vSymTypeData*>(l.info.FindSymbol("gTotal"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->dataKind, kDataGlobal);
    EXPECT_EQ(total->GetAddress(), kData + 0x10);
    EXPECT_EQ(static_cast<vSymTypeData*>(l.info.FindSymbol("sLocal"))->dataKind, kDataFileStatic);
    vSymTypeCompiland* compiland = l.info.Modules().At(0)->GetCompiland(false);
    ASSERT_TRUE(compiland);
    EXPECT_EQ(compiland->children.Count(), 5);  // two data, constant, thunk, function (the empty name is skipped)
    auto* constant = static_cast<vSymTypeData*>(l.info.FindSymbol("kMagic"));
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant->Value(), 0x12345678u);
    EXPECT_TRUE(l.info.FindType(kTagTypedef, "Count"));
    vSymTypeHashTable* thunk = l.info.FindSymbol("Thunk");
    ASSERT_TRUE(thunk && thunk->tag == kTagThunk);
    EXPECT_EQ(thunk->GetSize(), 6u);
    EXPECT_TRUE(messages.Contains("Snarf: Supposed stack variable viaEsp (21)"));
    vSymTypeFunction* function = FunctionNamed(l.info, "NewProc");
    ASSERT_TRUE(function);
    ASSERT_EQ(function->children.Count(), 4);  // debug start, debug end, two variables
    EXPECT_EQ(static_cast<vSymTypeData*>(function->children[2])->dataKind, kDataLocal);
    EXPECT_EQ(static_cast<vSymTypeData*>(function->children[3])->dataKind, kDataParam);
}

// Locals placed by def-range records: the first range in the ebp-based frame
// makes a frame-relative variable of the block the local belongs to; ranges
// in registers or relative to esp are passed over, a structure spilled in
// members takes the offset of its first member, a local not flagged as
// parameter in a parameter's slot is left out, and a range only belongs to
// the local record directly before it.
TEST(CvSymbols, LocalsPlacedByTheirFrameRanges) {
    Loaded l;
    MessageCapture messages;
    auto local = [](const std::string& name, uint16_t flags) {
        return Record(0x113E, Body().U32(0x74).U16(flags).CName(name));
    };
    auto frame = [](int32_t offset) {
        return Record(0x1142, Body().U32(static_cast<uint32_t>(offset)).U32(0x10).U16(1).U16(8));
    };
    auto relative = [](uint16_t reg, uint16_t flags, int32_t offset) {
        return Record(0x1145, Body().U16(reg).U16(flags).U32(static_cast<uint32_t>(offset)).U32(0x10).U16(1).U16(8));
    };
    const Bytes inRegister = Record(0x1141, Body().U16(17).U16(0).U32(0x10).U16(1).U16(8));
    const uint16_t param = 1, ebp = 22, esp = 21;
    l.Read(Concat({
        Record(0x1101, Body().U32(0).CName("/src/locals.obj")),
        Record(0x1110, Body().U32(0).U32(0).U32(0).U32(0x40).U32(0).U32(0).U32(0).U32(0x10).U16(1).U8(0)
                           .CName("Frame")),
        local("count", param), inRegister, Record(0x1144, Body().U32(8)), frame(12),
        local("self", param), frame(-4),                                     // a spilled register parameter
        local("point", param), relative(ebp, 1, 16), relative(ebp, 1 | (4 << 4), 20),
        local("pushed", param), relative(esp, 0, 4), relative(ebp, 0, 24),
        local("reused", 0), frame(8),                                        // a parameter's slot reused
        local("held", 0), inRegister,
        Record(0x113E, Body().U32(0x74)), frame(-20),                        // cut short: the range is no one's
        Record(0x1103, Body().U32(0).U32(0).U32(0x08).U32(0x18).U16(1).CName("")),
        local("inner", 0), frame(-8), frame(-12),
        Record(0x0006, Body()),
        frame(-16),                                                          // no local before it
        Record(0x0006, Body()),
    }));
    vSymTypeFunction* function = FunctionNamed(l.info, "Frame");
    ASSERT_TRUE(function);
    std::vector<std::string> variables;
    vSymTypeBlock* block = nullptr;
    auto describe = [&](vSymType* scope, const std::string& where) {
        for (int i = 0; i < scope->GetChildCount(); ++i) {
            vSymType* child = scope->GetChild(i);
            if (child->tag == kTagBlock) block = static_cast<vSymTypeBlock*>(child);
            if (child->tag != kTagData) continue;
            auto* data = static_cast<vSymTypeData*>(child);
            ASSERT_EQ(data->location[0], 3u);
            variables.push_back(where + data->name + ":" + DataKindName(data->dataKind) + "@" +
                                std::to_string(data->FrameOffset()));
        }
    };
    describe(function, "");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->address, kText + 0x18);
    describe(block, "block ");
    EXPECT_EQ(variables, (std::vector<std::string>{"count:Param@8", "self:Local@-4", "point:Param@16",
                                                   "pushed:Param@24", "block inner:Local@-8"}));
    // The short local, and the two ranges that follow no local.
    EXPECT_EQ(messages.Lines().size(), 3u);
}

// One local and its def-ranges at a time: the frame variable each makes (or
// none) and the warning it gives (or none).
TEST(CvSymbols, LocalHomesOneByOne) {
    auto local = [](const std::string& name, uint16_t flags) {
        return Record(0x113E, Body().U32(0x74).U16(flags).CName(name));
    };
    auto frame = [](int32_t offset) {
        return Record(0x1142, Body().U32(static_cast<uint32_t>(offset)).U32(0x10).U16(1).U16(8));
    };
    auto relative = [](uint16_t reg, int32_t offset) {
        return Record(0x1145, Body().U16(reg).U16(0).U32(static_cast<uint32_t>(offset)).U32(0x10).U16(1).U16(8));
    };
    const Bytes inlineSite = Record(0x114D, Body().U32(0).U32(0).U32(0x1020).U8(0x0B).U8(0x06).U8(0).U8(0));
    const Bytes inlineEnd = Record(0x114E, Body());
    struct Case {
        const char* what;
        Bytes records;
        std::vector<std::string> variables;
        const char* warning;  // a piece of the one warning expected, or null
    };
    const Case cases[] = {
        {"full-scope frame-pointer home", Concat({local("count", 1), Record(0x1144, Body().U32(8))}),
         {"count:Param@8"}, nullptr},
        {"ranged frame-pointer home with a gap", Concat({local("shapes", 0),
                                                          Record(0x1142, Body().U32(static_cast<uint32_t>(-92))
                                                                             .U32(0x10).U16(1).U16(0x40).U16(4).U16(2))}),
         {"shapes:Local@-92"}, nullptr},
        {"relative to ebp", Concat({local("corner", 0), relative(22, -44)}), {"corner:Local@-44"}, nullptr},
        {"relative to esp", Concat({local("pushed", 0), relative(21, -8)}), {}, nullptr},
        {"register home", Concat({local("held", 0), Record(0x1141, Body().U16(24).U16(0).U32(0x10).U16(1).U16(8))}),
         {}, nullptr},
        {"register home, then a frame home", Concat({local("moved", 0),
                                                      Record(0x1141, Body().U16(24).U16(0).U32(0x10).U16(1).U16(8)),
                                                      frame(-16)}),
         {"moved:Local@-16"}, nullptr},
        {"truncated frame range", Concat({local("cut", 0), Record(0x1142, Body().U32(0).U32(0x10).U16(1))}), {},
         "Truncated symbol record 0x1142"},
        {"truncated relative range", Concat({local("cut", 0), Record(0x1145, Body().U16(22).U16(0).U32(0))}), {},
         "Truncated symbol record 0x1145"},
        {"range ending inside a gap", Concat({local("odd", 0), Record(0x1142, Body().U32(static_cast<uint32_t>(-4))
                                                                              .U32(0x10).U16(1).U16(8).U16(2))}),
         {}, "ends inside a gap"},
        {"unknown base register", Concat({local("far", 0), relative(400, -4)}), {}, "unknown register 400"},
        {"range without a local", frame(-4), {}, "without a local"},
        {"range after another record", Concat({local("late", 0), Record(0x1108, Body().U32(0x74).CName("T")),
                                               frame(-4)}),
         {}, "without a local"},
        {"local of an inlined function", Concat({inlineSite, local("this", 1), frame(-4), inlineEnd,
                                                 local("after", 0), frame(-12)}),
         {"after:Local@-12"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l;
        MessageCapture messages;
        l.Read(Concat({
            Record(0x1101, Body().U32(0).CName("/src/homes.obj")),
            Record(0x1110, Body().U32(0).U32(0).U32(0).U32(0x40).U32(0).U32(0).U32(0).U32(0x10).U16(1).U8(0)
                               .CName("Homes")),
            c.records,
            Record(0x0006, Body()),
        }));
        vSymTypeFunction* function = FunctionNamed(l.info, "Homes");
        ASSERT_TRUE(function);
        std::vector<std::string> variables;
        for (int i = 0; i < function->GetChildCount(); ++i) {
            vSymType* child = function->GetChild(i);
            if (!child || child->tag != kTagData) continue;
            auto* data = static_cast<vSymTypeData*>(child);
            EXPECT_EQ(data->GetType(), l.info.LookupType(0x74));
            variables.push_back(data->name + ":" + DataKindName(data->dataKind) + "@" +
                                std::to_string(data->FrameOffset()));
        }
        EXPECT_EQ(variables, c.variables);
        if (!c.warning) {
            EXPECT_TRUE(messages.Lines().empty());
        } else {
            ASSERT_EQ(messages.Lines().size(), 1u);
            EXPECT_NE(messages.Lines()[0].find(c.warning), std::string::npos) << messages.Lines()[0];
        }
    }
}

// An object name with another extension leaves the compiland as it was.
TEST(CvSymbols, ObjectNamesThatAreNoCompiland) {
    Loaded l;
    Bytes records = Concat({
        Record(0x1101, Body().U32(0).CName("first.obj")),
        Record(0x110D, Body().U32(0x74).U32(0).U16(2).CName("a")),
        Record(0x1101, Body().U32(0).CName("runtime.lib")),
        Record(0x110D, Body().U32(0x74).U32(4).U16(2).CName("b")),
        Record(0x1101, Body().U32(0).CName("* Linker *")),
        Record(0x110D, Body().U32(0x74).U32(8).U16(2).CName("c")),
    });
    l.Read(records);
    ASSERT_EQ(l.info.Modules().Count(), 1);
    EXPECT_EQ(l.info.Modules().At(0)->GetCompiland(false)->children.Count(), 3);
    // A stream without any object name leaves its symbols without compiland.
    l.Read(Record(0x110D, Body().U32(0x74).U32(12).U16(2).CName("d")));
    EXPECT_EQ(l.info.Globals().Count(), 1);
}

// A module's stream without the object-name record (an assembler's object)
// takes its compiland from the name the module list gives it; a name that is
// no compiland's, such as the linker's, still leaves the symbols alone.
TEST(CvSymbols, StreamWithoutObjectNameTakesTheModuleListName) {
    Loaded l;
    Bytes records = Concat({
        Record(0x110D, Body().U32(0x74).U32(0).U16(2).CName("fromAsm")),
        Record(0x1110, Body().U32(0).U32(0).U32(0).U32(0x10).U32(0).U32(0x10).U32(0).U32(0x40).U16(1).U8(0)
                           .CName("AsmProc")),
        Record(0x0006, Body()),
    });
    l.reader.ReadSymbols(ViewOf(records), 0, static_cast<uint32_t>(records.size()), nullptr, false,
                         "c:\\src\\helpers.obj");
    ASSERT_EQ(l.info.Modules().Count(), 1);
    EXPECT_EQ(l.info.Modules().At(0)->name, "c:\\src\\helpers.obj");
    EXPECT_EQ(l.info.Modules().At(0)->GetCompiland(false)->children.Count(), 2);
    l.reader.ReadSymbols(ViewOf(records), 0, static_cast<uint32_t>(records.size()), nullptr, false, "* Linker *");
    EXPECT_EQ(l.info.Modules().Count(), 1);
}

// Publics of the global stream: inside a module's ranges a public becomes a
// function (segment 1) or global data; elsewhere it waits in the public list.
TEST(CvSymbols, PublicsPlacedIntoModules) {
    Loaded l;
    l.Read(Concat({
        Record(0x1101, Body().U32(0).CName("m.obj")),
        Record(0x1110, Body().U32(0).U32(0).U32(0).U32(0x100).U32(0).U32(0).U32(0).U32(0).U16(1).U8(0).CName("f")),
        Record(0x0006, Body()),
        Record(0x110D, Body().U32(0x74).U32(0x20).U16(2).CName("g")),
    }));
    ASSERT_TRUE(l.info.Modules().At(0)->BuildContributions());
    l.Read(Concat({
        Record(0x110E, Body().U32(2).U32(0x40).U16(1).CName("?inside@@YAXXZ")),
        Record(0x110E, Body().U32(0).U32(0x20).U16(2).CName("?g@@3HA")),
        Record(0x110E, Body().U32(2).U32(0x800).U16(1).CName("?outside@@YAXXZ")),
        Record(0x0203, Body().U32(0x900).U16(1).U16(0).LpName("_old")),
    }));
    vSymTypeFunction* inside = FunctionNamed(l.info, "?inside@@YAXXZ");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->length, 0xFFFFFFFFu);
    EXPECT_EQ(inside->parent, l.info.Modules().At(0)->GetCompiland(false));
    vSymTypeHashTable* data = l.info.FindSymbol("?g@@3HA");
    ASSERT_TRUE(data && data->tag == kTagData);
    ASSERT_EQ(l.info.Publics().Count(), 2);
    EXPECT_EQ(l.info.Publics()[0]->name, "?outside@@YAXXZ");
    EXPECT_EQ(l.info.Publics()[1]->address, kText + 0x900);

    // The completion turns the waiting publics into symbols.
    l.info.CompleteLoad();
    EXPECT_TRUE(l.info.Publics().Empty());
    EXPECT_TRUE(FunctionNamed(l.info, "_old"));
}

// Old-style line information: a block of pairs of one file attached to the
// function it covers; the first pair opens the file.
TEST(CvSymbols, OldStyleLineInformation) {
    Loaded l;
    Body block;  // at offset 32: segment 1, 3 pairs
    block.U16(1).U16(3).U32(0x10).U32(0x14).U32(0x30).U16(10).U16(11).U16(20);
    Body lines;
    lines.U16(1).U16(1).U32(8);                               // header: one file at 8
    lines.U16(1).U16(0).U32(32).U32(0x10).U32(0x2F).LpName("a.c");  // file at 8
    while (lines.bytes.size() < 32) lines.U8(0);
    lines.Raw(block.bytes);
    std::unique_ptr<CvLineContext> context = ReadLineInfo(l.info, ViewOf(lines.bytes), true);
    ASSERT_EQ(context->entries.size(), 1u);
    l.Read(Concat({
        Record(0x1110, Body().U32(0).U32(0).U32(0).U32(0x20).U32(0).U32(0).U32(0).U32(0x10).U16(1).U8(0).CName("f")),
        Record(0x0006, Body()),
    }), context.get());
    vSymTypeFunction* function = FunctionNamed(l.info, "f");
    ASSERT_TRUE(function);
    int file = l.info.AddModuleName("a.c");
    std::vector<LineRecord> want = {{kLineFile | kLineFirst, 0, uint32_t(file)}, {kLineLast, 11, kText + 0x14}};
    EXPECT_EQ(std::vector<LineRecord>(function->lines.begin(), function->lines.end()), want);

    // A block whose pairs run beyond the data is left out.
    lines.bytes.resize(lines.bytes.size() - 4);
    EXPECT_TRUE(ReadLineInfo(l.info, ViewOf(lines.bytes), true)->entries.empty());
}

// New-style line subsections name their files through the checksums and
// the string table; a block becomes an entry covering the subsection's code.
TEST(CvSymbols, NewStyleLineSubsections) {
    Loaded l;
    Body strings;
    strings.U32(0xEFFEEFFE).U32(1).U32(8).Raw({0, 'b', '.', 'c', 'p', 'p', 0, 0});
    std::optional<PdbStringTable> names = PdbStringTable::Read(ViewOf(strings.bytes));
    ASSERT_TRUE(names);
    Body checksums;
    checksums.U32(1).U8(0).U8(0).U16(0);
    Body linesPart;
    linesPart.U32(0x40).U16(1).U16(0).U32(0x10);          // offset, segment, flags, code size
    linesPart.U32(0).U32(2).U32(12 + 16);                 // file, count, block size
    linesPart.U32(0).U32(7 | 0x80000000u).U32(6).U32(9);  // (offset, line) pairs
    Body subsections;
    subsections.U32(0xF2).U32(static_cast<uint32_t>(linesPart.bytes.size())).Raw(linesPart.bytes);
    subsections.U32(0xF4).U32(static_cast<uint32_t>(checksums.bytes.size())).Raw(checksums.bytes);
    std::unique_ptr<CvLineContext> context = ReadC13LineInfo(l.info, ViewOf(subsections.bytes), &*names);
    ASSERT_EQ(context->entries.size(), 1u);
    const CvLineEntry& entry = context->entries[0];
    EXPECT_EQ(l.info.GetModuleName(entry.fileIndex), "b.cpp");
    EXPECT_EQ(entry.start, 0x40u);
    EXPECT_EQ(entry.end, 0x4Fu);
    EXPECT_EQ(entry.lines, (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(entry.offsets, (std::vector<uint32_t>{0x40, 0x46}));
    // Cut anywhere, the subsections give what fits and nothing beyond.
    for (size_t cut = 0; cut < subsections.bytes.size(); ++cut) {
        Bytes part(subsections.bytes.begin(), subsections.bytes.begin() + cut);
        EXPECT_LE(ReadC13LineInfo(l.info, ViewOf(part), &*names)->entries.size(), 1u);
    }
}

}  // namespace

// A record shorter than its kind's fixed part is skipped with one warning, and
// the records after it still load: procedures and data of every layout, cut
// to an empty body, to four bytes, and to one byte short of the name.
TEST(CvSymbols, ShortRecordsAreRefusedAndTheRestLoads) {
    struct Case {
        uint16_t kind;
        size_t bodyBytes;
    };
    const Case cases[] = {
        {0x0205, 0}, {0x0205, 4}, {0x0205, 32}, {0x100B, 4}, {0x1110, 0}, {0x1110, 4}, {0x1110, 34},
        {0x0202, 0}, {0x0202, 4}, {0x1008, 9}, {0x110D, 0}, {0x110D, 4}, {0x110D, 9},
        {0x113E, 0}, {0x113E, 5}, {0x1142, 3}, {0x1142, 11}, {0x1144, 3}, {0x1145, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.kind << ", " << std::dec << c.bodyBytes
                                        << " bytes");
        Loaded l;
        MessageCapture messages;
        Body shortBody;
        for (size_t i = 0; i < c.bodyBytes; ++i) shortBody.U8(0x11);
        Bytes records = Concat({
            Record(0x1101, Body().U32(0).CName("/src/short.obj")),
            Record(c.kind, shortBody),
            Record(0x110D, Body().U32(0x74).U32(0x10).U16(2).CName("gAfter")),
            Record(0x1110, Body().U32(0).U32(0).U32(0).U32(0x10).U32(0).U32(0x10).U32(0).U32(0x100).U16(1).U8(0)
                               .CName("ProcAfter")),
            Record(0x0006, Body()),
        });
        l.Read(records);
        int warnings = 0;
        for (const std::string& line : messages.Lines())
            if (line.find("CodeView: Truncated symbol record") != std::string::npos) ++warnings;
        EXPECT_EQ(warnings, 1);
        EXPECT_FALSE(l.info.FindSymbol(""));
        EXPECT_TRUE(l.info.FindSymbol("gAfter"));
        vSymTypeFunction* after = FunctionNamed(l.info, "ProcAfter");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->address, kText + 0x100);
        vSymTypeCompiland* compiland = l.info.Modules().At(0)->GetCompiland(false);
        ASSERT_TRUE(compiland);
        EXPECT_EQ(compiland->children.Count(), 2);  // only the two intact records
    }
}
