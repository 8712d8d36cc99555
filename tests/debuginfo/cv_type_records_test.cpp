// The type reader on hand-built records of each generation: 16-bit CodeView
// 4 leaves, 32-bit leaves with length-prefixed names and those with
// NUL-terminated names; field lists with padding, bases, methods, bit
// fields and enumerators; and damaged records.
#include <gtest/gtest.h>

#include "debuginfo/CvNumeric.h"
#include "debuginfo/CvTypeReader.h"
#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"
#include "tests/debuginfo/CvRecordBuilder.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

struct Reader {
    vMsSymType registry;
    CvTypeReader types{registry};
    explicit Reader(const TypeStream& stream) {
        types.Begin();
        types.SetCurrentStream(0, ViewOf(stream.bytes));
        types.ReadAllTypes();
    }
};

TEST(CvNumeric, EveryFormHasItsSize) {
    struct Case {
        Bytes bytes;
        uint32_t value, size;
    } cases[] = {
        {{0x34, 0x12}, 0x1234, 2},
        {{0x00, 0x80, 0xFE}, 0xFFFFFFFE, 3},
        {{0x01, 0x80, 0x00, 0x80}, 0xFFFF8000, 4},
        {{0x02, 0x80, 0x00, 0x80}, 0x8000, 4},
        {{0x04, 0x80, 0x78, 0x56, 0x34, 0x12}, 0x12345678, 6},
        {{0x06, 0x80, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 10},            // real64
        {{0x09, 0x80, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 10},            // quad word
        {{0x10, 0x80, 3, 0, 'a', 'b', 'c'}, 0, 7},                // variable string
        {{0x7F, 0x80}, 0, 2},                                     // unknown form
    };
    for (const Case& c : cases) {
        CvNumeric n = ReadNumericLeaf(ViewOf(c.bytes), 0);
        EXPECT_EQ(n.value, c.value);
        EXPECT_EQ(n.size, c.size);
    }
    // A value cut by the record's end reads as 0 and never beyond it.
    Bytes cut = {0x04, 0x80, 0x78};
    EXPECT_EQ(ReadNumericLeaf(ViewOf(cut), 0).value, 0u);
    Bytes name = {5, 'a', 'b'};
    uint32_t used = 0;
    EXPECT_EQ(ReadLengthPrefixedName(ViewOf(name), 0, &used), "ab");
    EXPECT_EQ(used, 3u);
}

TEST(CvTypes, PrimitivesAndModifiers) {
    TypeStream s;
    uint32_t constInt = s.Add(0x1001, Body().U32(0x74).U16(1));
    uint32_t pointer = s.Add(0x1002, Body().U32(constInt).U32(0x40A));  // const 32-bit pointer
    Reader r(s);
    vSymType* integer = r.types.LookupType(0x74);
    ASSERT_TRUE(integer);
    EXPECT_EQ(integer->GetName(), "int");
    EXPECT_EQ(r.types.LookupType(constInt), integer);  // no separate modifier object
    EXPECT_EQ(integer->modifiers, 0);                    // the shared "int" stays unqualified
    EXPECT_EQ(r.types.LookupType(0x21), r.types.LookupType(0x73));
    // Primitive characters: signed, plain and unsigned char are three types.
    const std::pair<uint32_t, const char*> characters[] = {
        {0x10, "signed char"}, {0x70, "char"}, {0x20, "unsigned char"}, {0x410, "signed char*"}, {0x470, "char*"}};
    for (const auto& [index, name] : characters) {
        ASSERT_TRUE(r.types.LookupType(index)) << std::hex << index;
        EXPECT_EQ(r.types.LookupType(index)->GetName(), name);
    }
    EXPECT_NE(r.types.LookupType(0x10), r.types.LookupType(0x70));
    // What the default types and the compiler's type texts name besides the primitives.
    for (const char* name : {"word", "signed char", "long double"}) EXPECT_TRUE(r.registry.FindType(0, name)) << name;
    EXPECT_EQ(r.registry.FindType(0, "long double")->GetSize(), 8u);
    ASSERT_TRUE(r.types.LookupType(0x474));
    EXPECT_EQ(r.types.LookupType(0x474)->GetType(), integer);
    EXPECT_EQ(r.types.LookupType(0x480), nullptr);
    EXPECT_EQ(r.types.LookupType(0x22000 + 0x1000), nullptr);  // a type server table never loaded
    auto* p = static_cast<vSymTypePointer*>(r.types.LookupType(pointer));
    ASSERT_TRUE(p && p->IsPointer());
    EXPECT_EQ(p->modifiers, kModConst);         // the pointer's own attribute
    EXPECT_EQ(p->pointeeModifiers, kModConst);  // the modifier record it points through
    EXPECT_EQ(p->GetName(), "const int*");
}

// The 16-bit leaves: a structure with padded members, an enum, a procedure
// and an array of a forward-declared structure.
TEST(CvTypes, SixteenBitLeaves) {
    TypeStream s;
    uint32_t forward = s.Add(0x0005, Body().U16(0).U16(0).U16(0x80).U16(0).U16(0).U16(0).LpName("Later"));
    uint32_t array = s.Add(0x0003, Body().U16(forward).U16(0x74).U16(16).LpName(""));
    Body fields;
    fields.U16(0x0406).U16(0x74).U16(3).U16(0).LpName("a").Pad();
    fields.U16(0x0406).U16(0x10).U16(3).U16(4).LpName("b").Pad();
    uint32_t fieldList = s.Add(0x0204, fields);
    uint32_t point = s.Add(0x0005, Body().U16(2).U16(fieldList).U16(0).U16(0).U16(0).U16(8).LpName("Point"));
    Body enumerators;
    enumerators.U16(0x0403).U16(3).U16(7).LpName("Seven").Pad();
    enumerators.U16(0x0403).U16(3).U16(0x8000).U8(0xFF).LpName("MinusOne").Pad();
    uint32_t enumList = s.Add(0x0204, enumerators);
    uint32_t color = s.Add(0x0007, Body().U16(2).U16(0x74).U16(enumList).U16(0).LpName("Color"));
    uint32_t args = s.Add(0x0201, Body().U16(2).U16(0x74).U16(point));
    uint32_t procedure = s.Add(0x0008, Body().U16(0x03).U8(7).U8(0).U16(2).U16(args));
    uint32_t later = s.Add(0x0005, Body().U16(0).U16(0).U16(0).U16(0).U16(0).U16(12).LpName("Later"));
    uint32_t member = s.Add(0x0002, Body().U16(0x4A).U16(0x74).U16(point).U16(1));  // int Point::*
    Reader r(s);
    ASSERT_TRUE(r.types.LookupType(member));
    EXPECT_EQ(r.types.LookupType(member)->GetName(), "int Point::*");

    auto* udt = static_cast<vSymTypeUDT*>(r.types.LookupType(point));
    ASSERT_TRUE(udt && udt->IsUDT());
    EXPECT_EQ(udt->name, "Point");
    EXPECT_EQ(udt->size, 8u);
    ASSERT_EQ(udt->members.Count(), 2);
    EXPECT_EQ(udt->members[1]->name, "b");
    EXPECT_EQ(udt->members[1]->BitOffset(), 32u);

    auto* enumType = static_cast<vSymTypeEnum*>(r.types.LookupType(color));
    ASSERT_TRUE(enumType && enumType->IsEnum());
    ASSERT_EQ(enumType->enumerators.Count(), 2);
    EXPECT_EQ(enumType->enumerators[0]->Value(), 7u);
    EXPECT_EQ(static_cast<int32_t>(enumType->enumerators[1]->Value()), -1);

    auto* function = static_cast<vSymTypeFunctionSignature*>(r.types.LookupType(procedure));
    ASSERT_TRUE(function);
    EXPECT_EQ(function->callingConvention, kCallStdcall);
    EXPECT_EQ(function->returnType, r.types.LookupType(0x03));
    ASSERT_EQ(function->arguments.Count(), 2);
    EXPECT_EQ(function->arguments[1]->name, "arg1");
    EXPECT_EQ(function->arguments[1]->type, udt);

    // The array of the structure known only forward has no count until the
    // pending arrays are resolved.
    auto* arrayType = static_cast<vSymTypeArray*>(r.types.LookupType(array));
    ASSERT_TRUE(arrayType && r.types.LookupType(later));
    EXPECT_EQ(arrayType->count, 0);
    r.registry.ResolvePendingArrays();
    EXPECT_EQ(arrayType->count, 1);
}

// The 32-bit leaves with length-prefixed names, and methods whose vtable
// offsets follow the last explicit one.
TEST(CvTypes, LengthPrefixedLeavesAndMethodLists) {
    TypeStream s;
    uint32_t method = s.Add(0x1009, Body().U32(0x03).U32(0).U32(0x474).U8(11).U8(0).U16(0).U32(0).U32(0));
    Body methods;
    methods.U16(3 | (4 << 2)).U16(0).U32(method).U32(8);  // introducing virtual at 8
    methods.U16(3 | (5 << 2)).U16(0).U32(method);        // pure virtual: 12
    methods.U16(3 | (5 << 2)).U16(0).U32(method);        // pure virtual: 16
    uint32_t methodList = s.Add(0x1206, methods);
    Body fields;
    fields.U16(0x1405).U16(3).U32(0x74).U16(4).LpName("value").Pad();
    fields.U16(0x1407).U16(3).U32(methodList).LpName("Run").Pad();
    uint32_t fieldList = s.Add(0x1203, fields);
    uint32_t shape = s.Add(0x000A, Body().U16(3));
    uint32_t task = s.Add(0x1004, Body().U16(2).U16(0).U32(fieldList).U32(0).U32(shape).U16(8).LpName("Task"));
    // Pointers to a data member (mode 2) and to a member function (mode 3)
    // name the class after the attribute; one cut before it, or naming no
    // class, is a plain pointer.
    uint32_t toData = s.Add(0x1002, Body().U32(0x74).U32(0x804A).U32(task).U16(1));
    uint32_t toMethod = s.Add(0x1002, Body().U32(method).U32(0x806A).U32(task).U16(5));
    uint32_t cut = s.Add(0x1002, Body().U32(0x74).U32(0x804A));
    uint32_t notClass = s.Add(0x1002, Body().U32(0x74).U32(0x804A).U32(0x74).U16(1));
    Reader r(s);
    const std::pair<uint32_t, const char*> declarations[] = {{toData, "int Task::* field"},
                                                              {toMethod, "void (__thiscall Task::*field)()"},
                                                              {cut, "int* field"},
                                                              {notClass, "int* field"}};
    for (const auto& [index, text] : declarations) {
        ASSERT_TRUE(r.types.LookupType(index)) << text;
        EXPECT_EQ(CppDeclaration(r.types.LookupType(index), "field", 0), text);
    }
    EXPECT_EQ(static_cast<vSymTypePointer*>(r.types.LookupType(toData))->memberClass, r.types.LookupType(task));
    auto* udt = static_cast<vSymTypeUDT*>(r.types.LookupType(task));
    ASSERT_TRUE(udt);
    EXPECT_EQ(udt->udtKind, kUdtClass);
    EXPECT_EQ(udt->VTableShape(), r.types.LookupType(shape));
    ASSERT_EQ(udt->members.Count(), 1);
    std::vector<int32_t> offsets;
    for (vSymType* child : udt->otherChildren)
        if (child->tag == kTagMethod) offsets.push_back(static_cast<vSymTypeMethod*>(child)->vtableOffset);
    EXPECT_EQ(offsets, (std::vector<int32_t>{8, 12, 16}));
    auto* signature = static_cast<vSymTypeFunctionSignature*>(r.types.LookupType(method));
    EXPECT_EQ(signature->thisType, r.types.LookupType(0x474));
}

// The NUL-terminated leaves: a base class, a bit field, a static member,
// a nested type, a virtual table pointer, and an unsupported subrecord that
// ends the list with a warning.
TEST(CvTypes, ModernFieldList) {
    TypeStream s;
    uint32_t baseFields = s.Add(0x1203, Body());
    uint32_t base = s.Add(0x1505, Body().U16(0).U16(0).U32(baseFields).U32(0).U32(0).U16(4).CName("Base"));
    uint32_t bits = s.Add(0x1205, Body().U32(0x75).U8(3).U8(5));
    Body fields;
    fields.U16(0x1400).U16(3).U32(base).U16(0).Pad();
    fields.U16(0x1409).U16(0).U32(0x403);
    fields.U16(0x150D).U16(3).U32(bits).U16(4).CName("flags").Pad();
    fields.U16(0x150E).U16(3).U32(0x74).CName("count").Pad();
    fields.U16(0x1510).U16(0).U32(base).CName("Inner").Pad();
    fields.U16(0x1234).U16(0).U32(0);
    fields.U16(0x150D).U16(3).U32(0x74).U16(8).CName("never").Pad();
    uint32_t fieldList = s.Add(0x1203, fields);
    uint32_t derived = s.Add(0x1505, Body().U16(5).U16(0).U32(fieldList).U32(0).U32(0).U16(12).CName("Derived"));
    MessageCapture messages;
    Reader r(s);
    auto* udt = static_cast<vSymTypeUDT*>(r.types.LookupType(derived));
    ASSERT_TRUE(udt);
    EXPECT_TRUE(messages.Contains("FieldList: Unsupported type 0x1234 in UDT field list"));
    EXPECT_EQ(udt->GetBase(0), r.types.LookupType(base));
    vSymTypeData* flags = nullptr;
    for (vSymTypeData* member : udt->members)
        if (member->name == "flags") flags = member;
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->BitOffset(), 4u * 8 + 5);
    EXPECT_EQ(flags->BitLength(), 3u);
    EXPECT_EQ(flags->type, r.types.LookupType(0x75));
    EXPECT_FALSE(udt->HasMemberNamed("never"));
    int nested = 0, vtables = 0, statics = 0;
    for (vSymType* child : udt->otherChildren) {
        nested += child->tag == kTagNested;
        vtables += child->tag == kTagVTable;
        statics += child->tag == kTagData;
    }
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(vtables, 1);
    EXPECT_EQ(statics + udt->HasMemberNamed("count"), 1);
}

// Records that refer to themselves, to indices out of range or to lists of
// the wrong kind, and records cut short, resolve to none or to what fits.
TEST(CvTypes, DamagedRecordsResolveToNone) {
    TypeStream s;
    uint32_t self = s.Add(0x1002, Body().U32(0x1000).U32(0));  // pointer to itself
    uint32_t wild = s.Add(0x1008, Body().U32(0x7FFFFF).U8(0).U8(0).U16(60000).U32(0xFFFFFF));
    uint32_t wrongList = s.Add(0x1505, Body().U16(1).U16(0).U32(wild).U32(self).U32(wild).U16(4).CName("Odd"));
    s.bytes.push_back(0x40);  // a record length that runs beyond the stream
    s.bytes.push_back(0x00);
    MessageCapture messages;
    Reader r(s);
    auto* pointer = r.types.LookupType(self);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->GetType(), nullptr);
    auto* function = static_cast<vSymTypeFunctionSignature*>(r.types.LookupType(wild));
    ASSERT_TRUE(function);
    EXPECT_EQ(function->arguments.Count(), 0);
    ASSERT_TRUE(r.types.LookupType(wrongList));
    EXPECT_EQ(r.types.RecordCount(), 3u);
    EXPECT_FALSE(messages.Lines().empty());
}

// Anonymous types of a real database (xcpt4.pdb names them all
// "<unnamed-tag>"): each record is its own type, so the union {Flags; s}
// does not become the structure it contains, and the structure
// {LowPart; HighPart} is not taken for that one.
TEST(CvTypes, AnonymousTypesOfARealDatabaseStayApart) {
    std::vector<MsfStream> streams =
        ExtractMsf700(ReadFileBytes(std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/xcpt4.pdb"));
    ASSERT_GT(streams.size(), 2u);
    vMsSymType registry;
    CvTypeReader types{registry};
    types.Begin();
    ASSERT_TRUE(types.SetTypeStream(0, ViewOf(streams[2].bytes)));
    types.ReadAllTypes();

    auto member = [](vSymType* udt, int i) { return static_cast<vSymTypeUDT*>(udt)->members[i]; };
    struct Case {
        uint32_t index;
        uint32_t udtKind;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {0x1355, kUdtStruct, {"LongFunction", "Persistent", "Private"}},
        {0x1357, kUdtUnion, {"Flags", "s"}},
        {0x155D, kUdtStruct, {"LowPart", "HighPart"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto* udt = static_cast<vSymTypeUDT*>(types.LookupType(c.index));
        ASSERT_TRUE(udt && udt->IsUDT());
        EXPECT_EQ(udt->udtKind, c.udtKind);
        EXPECT_NE(udt->name, "<unnamed-tag>");
        std::vector<std::string> names;
        for (vSymTypeData* data : udt->members) names.push_back(data->name);
        EXPECT_EQ(names, c.members);
    }
    EXPECT_EQ(member(types.LookupType(0x1357), 1)->GetType(), types.LookupType(0x1355));
}

}  // namespace

// A type record shorter than its leaf's fixed part gives no type and one
// warning, however often it is asked for; the records after it still read.
TEST(CvTypes, ShortRecordsAreRefusedOnce) {
    struct Case {
        uint16_t leaf;
        int bodyWords;  // of 16 bits; the body is padded to 4 bytes
    };
    const Case cases[] = {{0x0002, 0}, {0x1002, 2}, {0x1003, 4}, {0x1005, 8}, {0x1505, 0}, {0x1006, 4},
                          {0x1007, 4}, {0x1008, 4}, {0x1009, 10}, {0x000A, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        MessageCapture messages;
        TypeStream s;
        Body body;
        for (int i = 0; i < c.bodyWords; ++i) body.U16(0x74);
        uint32_t cut = s.Add(c.leaf, body);
        uint32_t pointerToCut = s.Add(0x1002, Body().U32(cut).U32(0x40A));
        uint32_t pointer = s.Add(0x1002, Body().U32(0x74).U32(0x40A));
        Reader r(s);
        EXPECT_EQ(r.types.GetType(cut), nullptr);
        EXPECT_EQ(r.types.GetType(cut), nullptr);
        vSymType* intact = r.types.GetType(pointer);
        ASSERT_TRUE(intact);
        EXPECT_EQ(intact->tag, kTagPointerType);
        r.types.GetType(pointerToCut);
        int warnings = 0;
        for (const std::string& line : messages.Lines())
            if (line.find("Types: Truncated record") != std::string::npos) ++warnings;
        EXPECT_EQ(warnings, 1);
    }
}
