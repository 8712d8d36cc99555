// Prototype lines of the procedures of real programs, with the host's names
// and the programs' debug information.
#include <cstdlib>

#include <gtest/gtest.h>

#include "host/bytes.h"
#include "standin/functions.h"
#include "standin/names.h"
#include "standin/ui.h"
#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"
#include "tests/names/AnalysedProgram.h"
#include "tests/names/NamesTestSupport.h"
#include "vars/DataWidth.h"
#include "vars/HostReal.h"
#include "vars/StringLiteral.h"

namespace {

using namestest::AnalysedProgram;

// Fixture for whole analysed programs. The host's output lines are captured in every test, so the
// checks can scan them for errors and for failed type creation.
class ProgramPrototypesTest : public ::testing::Test {
protected:
    // The lines are cleared first so that each test sees only its own output.
    void SetUp() override {
        namestest::Lines().clear();
        host::SetOutputSink(&namestest::CaptureLine);
    }
    // The sink is detached so that no later test writes into this capture.
    void TearDown() override { host::SetOutputSink(nullptr); }

    static std::vector<std::string> Errors() {
        // rfind with a start of 0 matches only at the front, so this keeps the lines that begin
        // with "Error:" or "Fatal:".
        std::vector<std::string> found;
        for (const std::string& line : namestest::Lines())
            if (line.rfind("Error:", 0) == 0 || line.rfind("Fatal:", 0) == 0) found.push_back(line);
        return found;
    }
};

TEST_F(ProgramPrototypesTest, EveryProcedureHasAPrototypeLine) {
    // Each image in the shared list is analysed in turn, and every function the host found must
    // give a nonempty prototype line.
    for (const std::string& image : namestest::AllImages()) {
        SCOPED_TRACE(image);
        AnalysedProgram program(image);
        ASSERT_TRUE(program.ok()) << program.error();
        // Output from the load itself is dropped, so the scans below cover only the prototype
        // building.
        namestest::Lines().clear();
        size_t count = host::get_func_qty();
        ASSERT_GT(count, 0u);
        for (size_t n = 0; n < count; ++n) {
            uint32_t start = host::getn_func(n)->startEA;
            // The function's start gets a record made as a function; if that gives none, an
            // existing record found at the address is used.
            CppName* record = GetCppName(start, 1, 1);
            if (!record) record = FindCppName(start);
            ASSERT_NE(record, nullptr) << std::hex << start;
            std::string line = record->PrototypeText();
            EXPECT_FALSE(line.empty()) << std::hex << start;
            // Setting this environment variable prints each address, host name and line for
            // inspection; the test passes or fails the same way either way.
            if (std::getenv("QUARNIX_PRINT_PROTOTYPES"))
                printf("%08X %-40s %s\n", start, host::GetName(start).c_str(), line.c_str());
        }
        // The message after << is built only on failure, so front() is never taken on an empty
        // list.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        // Every type the prototypes name could be made.
        for (const std::string& line : namestest::Lines()) EXPECT_EQ(line.find("Can't create"), std::string::npos) << line;
        if (std::getenv("QUARNIX_PRINT_PROTOTYPES"))
            for (const std::string& line : namestest::Lines()) printf("    %s", line.c_str());
    }
}

struct PrototypeRow {
    const char* hostName;
    int kind;
    const char* prototype;
};

// Looks every row up by its host name and compares the prototype line.
void ExpectPrototypes(const std::vector<PrototypeRow>& rows) {
    for (const PrototypeRow& row : rows) {
        SCOPED_TRACE(row.hostName);
        // Address answers 0xFFFFFFFF for a host name the program does not have.
        uint32_t address = AnalysedProgram::Address(row.hostName);
        ASSERT_NE(address, 0xFFFFFFFFu);
        // The row's kind serves as both the second and the third argument, and a missing record
        // falls back to FindCppName, as in the test above.
        CppName* record = GetCppName(address, row.kind, row.kind);
        if (!record) record = FindCppName(address);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->PrototypeText(), row.prototype);
    }
}

TEST_F(ProgramPrototypesTest, CallingConventionsAndMembers) {
    AnalysedProgram program("programs/callconv.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // These lines leave out the convention the decorated name carries, and "_printf" prints as
    // printf with a full prototype.
    ExpectPrototypes({
        {"?AddCdecl@@YAHHH@Z", 1, "int AddCdecl(int arg0, int arg1)"},
        {"?AddStdcall@@YGHHH@Z", 1, "int AddStdcall(int arg0, int arg1)"},
        {"?AddFastcall@@YIHHHH@Z", 1, "int AddFastcall(int arg0, int arg1, int arg2)"},
        {"?SumVariadic@@YAHHZZ", 1, "int SumVariadic(int arg0, ...)"},
        {"??0Accumulator@@QAE@H@Z", 1, "Accumulator::Accumulator(int arg0)"},
        {"?Total@Accumulator@@QBEHXZ", 1, "int Accumulator::Total()"},
        {"?AddStdcallMember@Accumulator@@QAGHH@Z", 1, "int Accumulator::AddStdcallMember(int arg0)"},
        {"?AddCdeclMember@Accumulator@@QAAHHZZ", 1, "int Accumulator::AddCdeclMember(int arg0, ...)"},
        {"?Combine@Accumulator@@SAHHH@Z", 1, "int Accumulator::Combine(int arg0, int arg1)"},
        {"?MakeRect@@YA?AURect@@UPoint@@0@Z", 1, "Rect MakeRect(Point arg0, Point arg1)"},
        {"?CopyRecord@@YAXPAURecord@@PBU1@@Z", 1, "void CopyRecord(Record* arg0, const Record* arg1)"},
        {"?ApplyTwice@@YAHP6AHH@ZH@Z", 1, "int ApplyTwice(int (__cdecl *arg0)(int), int arg1)"},
        {"?ApplyBinary@@YAHP6GHHH@ZHH@Z", 1, "int ApplyBinary(int (__stdcall *arg0)(int, int), int arg1, int arg2)"},
        {"?MultiplyWide@@YA_JHH@Z", 1, "long long MultiplyWide(int arg0, int arg1)"},
        {"_printf", 1, "int printf(const char* arg0, ...)"},
        {"__chkstk", 1, "void __chkstk()"},
        {"__ftol", 1, "unsigned short __ftol(double arg0)"},
    });
    // The lambda looks each name up in the loaded program and asks its record for
    // CallingConvention(true).
    auto convention = [](const char* hostName) {
        return GetCppName(AnalysedProgram::Address(hostName), 1, 1)->CallingConvention(true);
    };
    EXPECT_EQ(convention("?AddCdecl@@YAHHH@Z"), kCallCdecl);
    EXPECT_EQ(convention("?AddStdcall@@YGHHH@Z"), kCallStdcall);
    EXPECT_EQ(convention("?AddFastcall@@YIHHHH@Z"), kCallFastcall);
    EXPECT_EQ(convention("?Total@Accumulator@@QBEHXZ"), kCallThiscall);
    // __chkstk has no convention in its name, yet it answers kCallStdcall.
    EXPECT_EQ(convention("__chkstk"), kCallStdcall);
    CppName* combine = GetCppName(AnalysedProgram::Address("?Combine@Accumulator@@SAHHH@Z"), 1, 1);
    EXPECT_TRUE(combine->IsStatic());
}

TEST_F(ProgramPrototypesTest, VirtualMethodsConstructorsDestructorsAndOperators) {
    AnalysedProgram program("programs/shapes.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // Constructor and destructor lines have no return type, and operator new and delete keep their
    // operator names.
    ExpectPrototypes({
        {"??0Shape@@QAE@PBD@Z", 1, "Shape::Shape(const char* arg0)"},
        {"?Kind@Shape@@UBEPBDXZ", 1, "const char* Shape::Kind()"},
        {"?Area@Rectangle@@UBEHXZ", 1, "int Rectangle::Area()"},
        {"??1Shape@@UAE@XZ", 1, "Shape::~Shape()"},
        {"??_Gtype_info@@UAEPAXI@Z", 1, "void* type_info::`scalar deleting destructor'(unsigned int arg0)"},
        // The debug information names these after the destructor, with its type.
        {"??_GShape@@UAEPAXI@Z", 1, "void* Shape::`scalar deleting destructor'(unsigned int arg0)"},
        {"??_GBadge@@UAEPAXI@Z", 1, "void* Badge::`scalar deleting destructor'(unsigned int arg0)"},
        {"??2@YAPAXI@Z", 1, "void* operator new(unsigned int arg0)"},
        {"??3@YAXPAX@Z", 1, "void operator delete(void* arg0)"},
        {"?TotalArea@@YAHPBQAVShape@@H@Z", 1, "int TotalArea(Shape* const* arg0, int arg1)"},
    });
    // Rectangle's Area is virtual and not static.
    CppName* area = GetCppName(AnalysedProgram::Address("?Area@Rectangle@@UBEHXZ"), 1, 1);
    EXPECT_TRUE(area->IsVirtual());
    EXPECT_FALSE(area->IsStatic());
    // The scalar deleting destructor of type_info gets a prototype line, yet it counts as hidden.
    CppName* scalarDeleting = GetCppName(AnalysedProgram::Address("??_Gtype_info@@UAEPAXI@Z"), 1, 1);
    EXPECT_TRUE(scalarDeleting->IsHidden());
}

TEST_F(ProgramPrototypesTest, AwkwardSignaturesFromTheDebugInformation) {
    AnalysedProgram program("programs/signatures.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // Returned function and array pointers put the name and its arguments inside the declarator,
    // as in "int (*GetRow(int arg0))[4]".
    ExpectPrototypes({
        {"?GetCb@@YAP6AHH@ZH@Z", 1, "int (__cdecl *GetCb(int arg0))(int)"},
        {"?GetRow@@YAPAY03HH@Z", 1, "int (*GetRow(int arg0))[4]"},
        {"?RunLater@@YAXP6AXXZ@Z", 1, "void RunLater(void (__cdecl *arg0)())"},
        {"?PlainChar@@YAHD@Z", 1, "int PlainChar(char arg0)"},
        {"?Halve@@YAOO@Z", 1, "double Halve(double arg0)"},  // the PDB types long double as double
        {"?ReadVolatile@@YAHPCHH@Z", 1, "int ReadVolatile(volatile int* arg0, volatile int arg1)"},
        {"?F@ns@@YAHH@Z", 1, "int ns::F(int arg0)"},
        {"?Count@A@@SAHH@Z", 1, "int A::Count(int arg0)"},
        {"??MA@@QBE_NABV0@@Z", 1, "bool A::operator<(const A& arg0)"},
        {"??6A@@QAEAAV0@H@Z", 1, "A& A::operator<<(int arg0)"},
        {"?Length@@YAHPBD@Z", 1, "int Length(const char* arg0)"},
        {"?SumOf@@YAHABUPt@@@Z", 1, "int SumOf(const Pt& arg0)"},
        {"?WideLength@@YAHPB_W@Z", 1, "int WideLength(const wchar_t* arg0)"},
        {"?SwapOpaque@@YAPAUOpaque@@PAU1@@Z", 1, "Opaque* SwapOpaque(Opaque* arg0)"},
        {"??0Counter@@QAE@PBD@Z", 1, "Counter::Counter(const char* arg0)"},
        {"??1Counter@@UAE@XZ", 1, "Counter::~Counter()"},
    });
    // F lives in namespace ns, so the record has no class and no class type named "ns" may be
    // created.
    CppName* f = GetCppName(AnalysedProgram::Address("?F@ns@@YAHH@Z"), 1, 1);
    EXPECT_EQ(f->className, "");  // a namespace, not a class
    EXPECT_EQ(f->isMember, 0);
    EXPECT_EQ(gSymTypes->FindType(kTagUDT, "ns"), nullptr);
    CppName* count = GetCppName(AnalysedProgram::Address("?Count@A@@SAHH@Z"), 1, 1);
    EXPECT_EQ(count->className, "A");
    EXPECT_TRUE(count->IsStatic());
    // A static member's signature has no this type, while operator< below, a thiscall member, has
    // one.
    EXPECT_EQ(count->Signature()->thisType, nullptr);
    CppName* less = GetCppName(AnalysedProgram::Address("??MA@@QBE_NABV0@@Z"), 1, 1);
    EXPECT_EQ(less->name, "A::operator<");
    EXPECT_EQ(less->CallingConvention(true), kCallThiscall);
    EXPECT_NE(less->Signature()->thisType, nullptr);

    // Header declarations: no return type for constructors and destructors,
    // each member under its own access.
    auto* counter = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, "Counter"));
    ASSERT_NE(counter, nullptr);
    std::string header = ClassDefinition(*counter, 0, "");
    EXPECT_NE(header.find("\tCounter(const char* arg0);\n"), std::string::npos) << header;
    EXPECT_NE(header.find("\tvirtual ~Counter();\n"), std::string::npos) << header;
    // The tabs are the spacing ClassDefinition writes; the member has to come before the first
    // "public:" because it sits under private access.
    size_t live = header.find("\tstatic int\t\t\t\tlive_;\n");  // private: before the first "public:"
    ASSERT_NE(live, std::string::npos) << header;
    EXPECT_LT(live, header.find("public:")) << header;
    // A constructor must not gain a void return type.
    EXPECT_EQ(header.find("void Counter("), std::string::npos) << header;
}

TEST_F(ProgramPrototypesTest, TemplatesAndNamesWithoutDebugTypes) {
    // This program has no debug types for these functions, so the lines come from the demangled
    // names, template argument included.
    AnalysedProgram corpus("corpus/msvc/xcpt4.exe");
    ASSERT_TRUE(corpus.ok()) << corpus.error();
    ExpectPrototypes({
        {"??0?$Destructable@$0FK@@@QAE@H@Z", 1, "Destructable<90>::Destructable<90>(int arg0)"},
        {"??1?$Destructable@$0FK@@@QAE@XZ", 1, "Destructable<90>::~Destructable<90>()"},
    });
}

TEST_F(ProgramPrototypesTest, HandWrittenModuleImportsAndRealConstants) {
    AnalysedProgram program("programs/idioms.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // The MASM functions have public symbols only: their prototypes come from the decorated names.
    ExpectPrototypes({
        {"?GuardedParse@@YAHPBD@Z", 1, "int GuardedParse(const char* arg0)"},
        {"?Average3@@YANNNN@Z", 1, "double Average3(double arg0, double arg1, double arg2)"},
        {"?SelectByCompare@@YAHII@Z", 1, "int SelectByCompare(unsigned int arg0, unsigned int arg1)"},
        {"__CxxThrowException@8", 1, "void _CxxThrowException(void* arg0, void* arg1)"},
    });

    // The import slot is looked up by its import name and asked for with kind 0, yet the record
    // turns out to be an imported function.
    uint32_t slot = AnalysedProgram::Address("__imp__RaiseException@16");
    ASSERT_NE(slot, 0xFFFFFFFFu);
    CppName* import = GetCppName(slot, 0, 0);
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->isImport, 1);
    EXPECT_EQ(import->kind, 1);
    // The host's type library gives the imported function's prototype.
    EXPECT_EQ(import->name, "RaiseException");
    // The trailing "@16" gives four stack words.
    EXPECT_EQ(import->StackArgumentWords(), 4);
    // Unlike the other lines, this one keeps __stdcall and the parameter names.
    EXPECT_EQ(import->PrototypeText(),
              "void __stdcall RaiseException(unsigned long code, unsigned long flags, unsigned long count, "
              "const unsigned long *arguments)");
    // A function symbol is made for the import.
    ASSERT_NE(import->symbol, nullptr);
    EXPECT_EQ(import->symbol->tag, kTagFunction);

    // The constant is named after its value; its record becomes a double datum.
    uint32_t constant = AnalysedProgram::Address("__real@8@4000c000000000000000");
    ASSERT_NE(constant, 0xFFFFFFFFu);
    CppName* real = GetCppName(constant, 0, 0);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->isRealConstant, 1);
    // The declaration is the host name with "double" in front of it.
    EXPECT_EQ(real->declaration, "double __real@8@4000c000000000000000");
    ASSERT_NE(real->symbol, nullptr);
    EXPECT_EQ(real->symbol->GetType()->GetName(), "double");
}

TEST_F(ProgramPrototypesTest, ReferencesOperatorsAndTemplateFunctions) {
    // The program is loaded for its registry and host state; the rows below use names it lacks.
    AnalysedProgram program("programs/callconv.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // Names of the kinds our programs do not have, at addresses no symbol covers.
    const std::pair<const char*, const char*> rows[] = {
        {"??8Vec@@QBE_NABV0@@Z", "bool Vec::operator==(const Vec& arg0)"},
        {"??$Swap@H@@YAXAAH0@Z", "void Swap<int>(int& arg0, int& arg1)"},
        {"??RFunctor@@QAEHH@Z", "int Functor::operator()(int arg0)"},
        {"?f@@YAXAAY09H@Z", "void f(int (&arg0)[10])"},
        // Returned function and array pointers are written around the name.
        {"?set_terminate@@YAP6AXXZP6AXXZ@Z", "void (__cdecl *set_terminate(void (__cdecl *arg0)()))()"},
        {"?_set_se_translator@@YAP6AXIPAU_EXCEPTION_POINTERS@@@ZP6AXI0@Z@Z",
         "void (__cdecl *_set_se_translator(void (__cdecl *arg0)(unsigned int, _EXCEPTION_POINTERS*)))"
         "(unsigned int, _EXCEPTION_POINTERS*)"},
        {"?set_new_handler@std@@YAP6AXXZP6AXXZ@Z", "void (__cdecl *std::set_new_handler(void (__cdecl *arg0)()))()"},
        {"?GetRow@@YAPAY03HH@Z", "int (*GetRow(int arg0))[4]"},
        // Namespaces are not classes; static methods have no `this`.
        {"?_Xlength_error@std@@YAXPBD@Z", "void std::_Xlength_error(const char* arg0)"},
        {"?Count@Tally@@SAHH@Z", "int Tally::Count(int arg0)"},
        {"??MVec@@QBE_NABV0@@Z", "bool Vec::operator<(const Vec& arg0)"},
    };
    // Addresses run from 0x00600000 upward, 0x10 apart, so each name gets an address of its own.
    uint32_t address = 0x00600000;
    for (const auto& [hostName, prototype] : rows) {
        SCOPED_TRACE(hostName);
        ASSERT_TRUE(host::set_name(address, hostName, 0));
        // The record is built from the newly set name alone.
        CppName* record = GetCppName(address, 1, 1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->PrototypeText(), prototype);
        address += 0x10;
    }
    // The expected convention, class and presence of a this type for several of the rows just
    // named.
    struct Member {
        const char* hostName;
        int convention;
        const char* className;
        bool hasThis;
    };
    const Member members[] = {
        {"?set_terminate@@YAP6AXXZP6AXXZ@Z", kCallCdecl, "", false},
        {"?set_new_handler@std@@YAP6AXXZP6AXXZ@Z", kCallCdecl, "", false},
        {"?_Xlength_error@std@@YAXPBD@Z", kCallCdecl, "", false},
        {"?Count@Tally@@SAHH@Z", kCallCdecl, "Tally", false},
        {"??MVec@@QBE_NABV0@@Z", kCallThiscall, "Vec", true},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.hostName);
        // These names were set on the fresh addresses above, so Address finds them there.
        CppName* record = GetCppName(AnalysedProgram::Address(m.hostName), 1, 1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->CallingConvention(true), m.convention);
        EXPECT_EQ(record->className, m.className);
        ASSERT_NE(record->Signature(), nullptr);
        // Only the thiscall member has a this type; the namespace and static functions do not.
        EXPECT_EQ(record->Signature()->thisType != nullptr, m.hasThis);
    }
    EXPECT_EQ(gSymTypes->FindType(kTagUDT, "std"), nullptr);  // no class made of the namespace
    // The array reference argument must come out as a reference to an array whose count is 10.
    vSymType* arrayReference = GetCppName(AnalysedProgram::Address("?f@@YAXAAY09H@Z"), 1, 1)->ArgumentType(0);
    ASSERT_TRUE(arrayReference && arrayReference->IsReference());
    ASSERT_TRUE(arrayReference->GetType()->IsArray());
    EXPECT_EQ(static_cast<vSymTypeArray*>(arrayReference->GetType())->count, 10);
}

// Awkward parameter types, from the debug information and from decorated
// names alone: every argument gets a type of its real size.
TEST_F(ProgramPrototypesTest, CharactersLongDoubleVolatileAndMemberPointers) {
    AnalysedProgram program("programs/signatures.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    // argumentSizes lists each argument's size in bytes, in argument order.
    struct Row {
        const char* hostName;
        const char* prototype;
        std::vector<int> argumentSizes;
    };
    // Rows for functions that the program's debug information describes.
    const Row debugRows[] = {
        {"?SignedByte@@YAHC@Z", "int SignedByte(signed char arg0)", {1}},
        {"?PlainChar@@YAHD@Z", "int PlainChar(char arg0)", {1}},
        {"?ReadVolatile@@YAHPCHH@Z", "int ReadVolatile(volatile int* arg0, volatile int arg1)", {4, 4}},
        {"?MemberOf@@YAHPAUPt@@PQ1@H@Z", "int MemberOf(Pt* arg0, int Pt::* arg1)", {4, 4}},
    };
    // Names the program does not have, at addresses no symbol covers: their
    // types come from the demangled text.
    const Row textRows[] = {
        {"?Sc@@YAHCPBGPAPA_W@Z", "int Sc(signed char arg0, const unsigned short* arg1, wchar_t** arg2)", {1, 4, 4}},
        {"?Ld@@YAOO@Z", "long double Ld(long double arg0)", {8}},
        {"?Vo@@YAXPCHRCH@Z", "void Vo(volatile int* arg0, volatile int* arg1)", {4, 4}},
        {"?Pm@@YAHPQPt@@HP8Pt@@AEHH@Z@Z", "int Pm(int Pt::* arg0, int (__thiscall Pt::*arg1)(int))", {4, 4}},
        {"?Ap@@YAXQAPAH@Z", "void Ap(int** arg0)", {4}},
    };
    // An ASSERT inside a lambda returns only from the lambda, so a failed row does not stop the
    // loop over the rest.
    auto check = [](const Row& row, CppName* record) {
        SCOPED_TRACE(row.hostName);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->PrototypeText(), row.prototype);
        // The count must match before the sizes are compared one by one.
        ASSERT_EQ(record->ArgumentCount(), static_cast<int>(row.argumentSizes.size()));
        for (int i = 0; i < record->ArgumentCount(); ++i) {
            EXPECT_NE(record->ArgumentType(i), nullptr) << i;
            EXPECT_EQ(record->ArgumentSize(i), row.argumentSizes[static_cast<size_t>(i)]) << i;
        }
    };
    for (const Row& row : debugRows) check(row, GetCppName(AnalysedProgram::Address(row.hostName), 1, 1));
    uint32_t address = 0x00600000;
    std::vector<CppName*> textRecords;
    for (const Row& row : textRows) {
        ASSERT_TRUE(host::set_name(address, row.hostName, 0));
        // The records are kept so that the one for Pm, the fourth, can be compared below.
        textRecords.push_back(GetCppName(address, 1, 1));
        check(row, textRecords.back());
        address += 0x10;
    }
    // Both readers give a pointer to member the program's class, and the two agree.
    vSymType* pt = gSymTypes->FindType(kTagUDT, "Pt");
    // Argument 1 of MemberOf and argument 0 of Pm are both pointers to members of Pt.
    vSymType* fromDebug = GetCppName(AnalysedProgram::Address("?MemberOf@@YAHPAUPt@@PQ1@H@Z"), 1, 1)->ArgumentType(1);
    vSymType* fromText = textRecords[3]->ArgumentType(0);  // Pm
    ASSERT_TRUE(pt && fromDebug && fromText);
    ASSERT_TRUE(fromDebug->tag == kTagPointerType && fromText->tag == kTagPointerType);
    EXPECT_EQ(static_cast<vSymTypePointer*>(fromDebug)->memberClass, pt);
    EXPECT_EQ(static_cast<vSymTypePointer*>(fromText)->memberClass, pt);
    // IsEqual must hold between the two pointer types, one from each reader.
    EXPECT_TRUE(fromDebug->IsEqual(fromText));
    // Neither reader may have logged an error or a failed type creation.
    EXPECT_TRUE(Errors().empty());
    for (const std::string& line : namestest::Lines()) EXPECT_EQ(line.find("Can't create"), std::string::npos) << line;

    // The load registered the default types of every width.
    for (int width : {kWidthByte, kWidthWord, kWidthDword, kWidthFloat, kWidthDouble})
        EXPECT_NE(DefaultTypeForWidth(width), nullptr) << width;
    // A default type looked up by size has the size asked for, here 2 bytes.
    EXPECT_EQ(DefaultTypeForSize(2)->GetSize(), 2u);
}

// Pool strings read narrow or wide as their decorated names say.
TEST_F(ProgramPrototypesTest, WidePoolStringsReadWide) {
    struct Row {
        const char* image;
        const char* hostName;
        const char* text;
    };
    // The first and third names are wide pool strings and the second is narrow; each expected text
    // carries an L prefix only when it is wide.
    const Row rows[] = {
        {"programs/signatures.exe", "??_C@_1BE@FINOIBIC@?$AAw?$AAi?$AAd?$AAe?$AA?5?$AAt?$AAe?$AAx?$AAt?$AA?$AA@",
         "L\"wide text\""},
        {"programs/signatures.exe", "??_C@_0L@MFEMBILI@const?5text?$AA@", "\"const text\""},
        {"corpus/msvc/xframe_eh_exe.exe",
         "??_C@_1CE@FODLGCFH@?$AAx?$AAf?$AAr?$AAa?$AAm?$AAe?$AA_?$AAe?$AAh?$AA_?$AAd?$AAl?$AAl?$AA?4?$AAd@",
         "L\"xframe_eh_dll.dll\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hostName);
        // Each row loads its own image.
        AnalysedProgram program(row.image);
        ASSERT_TRUE(program.ok()) << program.error();
        uint32_t address = AnalysedProgram::Address(row.hostName);
        ASSERT_NE(address, 0xFFFFFFFFu);
        CppName* record = GetCppName(address, 0, 0);
        // The record must have a symbol, whose type is what ReadStringLiteral reads the characters
        // by.
        ASSERT_TRUE(record && record->symbol);
        EXPECT_EQ(ReadStringLiteral(record->symbol->GetType(), address).text, row.text);
    }
}

// A floating constant of the program prints as a floating constant.
TEST_F(ProgramPrototypesTest, WholeFloatingConstantsKeepTheirPoint) {
    AnalysedProgram program("programs/idioms.exe");
    ASSERT_TRUE(program.ok()) << program.error();
    uint32_t constant = AnalysedProgram::Address("__real@8@4000c000000000000000");
    ASSERT_NE(constant, 0xFFFFFFFFu);
    // HostRealText takes the two 32-bit words at the constant's address and 4 bytes on, in that
    // order.
    EXPECT_EQ(HostRealText(host::get_long(constant), host::get_long(constant + 4)), "3.0");
}

}  // namespace
