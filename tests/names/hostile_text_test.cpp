// Damaged or hostile texts from the host and the debug information: every
// reader ends cleanly (the sanitizers watch the reads) and texts stay within
// the host's buffer bound.
#include <gtest/gtest.h>

#include "names/DeclarationReader.h"
#include "tests/names/NamesTestSupport.h"

namespace {

class HostileTextTest : public namestest::NamesTest {};

// Empty and one-character texts, unbalanced brackets and quotes, a bare "operator", a twenty-digit
// array bound, and stray qualifiers and keywords on their own each break one assumption the
// readers could make.
const char* const kTexts[] = {
    "", "(", ")", "()", ")(", "operator", "operator()", "operator(", "x operator", "`", "'", "`'", "'`", "<", ">",
    "<<<<", ">>>>", "a<b", "a>b", "[", "]", "[]", "x[", "x]", "x[99999999999999999999]", "x)[4]", "int (", "int )",
    "::", ":: ", "a::", "::a", ": ", "?", "@", "__imp_", "__imp_?", "{for `", "x{for `B'}", "`vftable'{for `",
    "const", "const const", "* const", "&", "**&&", "int (__cdecl*", "int (__cdecl*)(", "int (*)(int,", ",,,",
    "...", "f(...)", "f(,)", "f(, ...)", "int __thiscall", "public: ", "public: static", "virtual", "static",
    "int ( ( ( ( (", "int ) ) ) ) )", "a b c d e f", "\t\t", "unsigned", "struct", "class ", "enum", "union x <",
    "int f(char *p, int)", "void g(char * **)", "int h(int (__cdecl *)(int) x)",
};

TEST_F(HostileTextTest, DeclarationsAreReadWithoutHarm) {
    for (const char* text : kTexts) {
        // Every text is read both as data and as a function, with fullDeclaration off and on.
        for (int kind : {0, 1}) {
            for (int full : {0, 1}) {
                SCOPED_TRACE(std::string(text) + " kind " + std::to_string(kind) + " full " + std::to_string(full));
                auto record = std::make_unique<CppName>();
                record->kind = kind;
                record->hasPrototype = 1;
                record->fullDeclaration = full;
                record->declaration = text;
                record->SplitDeclaration();
                // Whatever the text, the name is cut from the declaration and the unqualified name
                // from the name, so neither can grow.
                EXPECT_LE(record->name.size(), record->declaration.size());
                EXPECT_LE(record->UnqualifiedName().size(), record->name.size());
                record->IsConstructor();
                int convention = record->CallingConvention(false);
                // The convention query may answer only -1 or one of the four listed codes.
                EXPECT_TRUE(convention == -1 || convention == 0 || convention == 4 || convention == 7 ||
                            convention == 11)
                    << convention;
                int position = record->CallingConventionPosition();
                EXPECT_GE(position, -1);
                // A keyword that is found must start inside the declaration.
                EXPECT_LT(position, static_cast<int>(record->declaration.size()));
                EXPECT_GE(record->StackArgumentWords(), -1);
                names::TypeFromDeclaration(*record);
                // A fresh function type with no convention and a count of -1 receives the
                // arguments read from the text.
                auto* type = registry.CreateFunctionType(kCallNone, -1, false, false);
                names::ArgumentsFromDeclaration(*record, type);
                // The results from here on are ignored; each call only has to return.
                record->CreateTypeFromText(text);
                FunctionTypeFromText(record.get(), text);
                record->PrototypeText();
            }
        }
    }
}

TEST_F(HostileTextTest, HostileHostTextsBuildRecords) {
    // Static so that the capture-free lambdas stored as host hooks can read the current text.
    static std::string current;
    names::HostText().demangledName = [](uint32_t) { return current; };
    names::HostText().typeText = [](uint32_t) { return current; };
    uint32_t address = 0x401000;
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        current = text;
        // The decorated name stays the same; only the demangled and type texts that the hooks
        // return are hostile.
        ASSERT_TRUE(host::set_name(address, "?hostile@@YAXXZ", 0));
        for (int kind : {0, 1}) {
            CppName* record = GetCppName(address, kind, 0);
            ASSERT_NE(record, nullptr) << "kind " << kind;
            // The declaration taken from the host never exceeds kHostTextSize - 1 characters.
            EXPECT_LE(record->declaration.size(), names::kHostTextSize - 1);
            record->PrototypeText();
            // Each record is removed and the name cleared, so the next text starts afresh at its
            // own address 0x10 further on.
            RemoveCppName(record);
        }
        host::set_name(address, "", 0);
        address += 0x10;
    }
}

TEST_F(HostileTextTest, HostTextsAreBoundedByTheBuffer) {
    // A 5000-character name is far beyond the buffer, so hostName comes back cut to exactly
    // kHostTextSize - 1.
    std::string longName = "?" + std::string(5000, 'a') + "@@YAXXZ";
    ASSERT_TRUE(host::set_name(0x401000, longName.c_str(), 0));
    CppName* record = GetCppName(0x401000, 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->hostName.size(), names::kHostTextSize - 1);
    EXPECT_LE(record->declaration.size(), names::kHostTextSize - 1);
    EXPECT_FALSE(record->PrototypeText().empty());
}

TEST_F(HostileTextTest, SymbolsWithBrokenTypesAnswerNeutrally) {
    // A function whose "type" is not a function type, a datum typed by itself
    // through a typedef cycle, a structure whose member covers itself.
    auto* function = registry.CreateFunction(registry.compiland(), "f", 0x401000, 16, intType, true, true);
    // A record whose function symbol is typed plain int gets no signature, an unknown count of -1
    // and default names.
    CppName record;
    record.kind = 1;
    record.symbol = function;
    record.hasPrototype = 1;
    EXPECT_EQ(record.Signature(), nullptr);
    EXPECT_EQ(record.ArgumentCount(), -1);
    EXPECT_EQ(record.ArgumentName(0), "arg0");

    auto* cycle = registry.CreateTypedef(nullptr, "Cycle", true);
    // The typedef's underlying type is itself, so following it never reaches a real type.
    cycle->underlying = cycle;
    auto* data = registry.CreateGlobalData(registry.compiland(), "gCycle", 0, 0x402000, cycle, true);
    CppName datum;
    datum.kind = 1;
    datum.address = 0x402000;
    datum.symbol = data;
    // Signature(true) has to give up on the cycle and return nullptr.
    EXPECT_EQ(datum.Signature(true), nullptr);

    auto* self = registry.CreateUDT("Self", 8, kUdtStruct, 0, true);
    // The member "inner" has the struct's own type at offset 0, so looking inside it never reaches
    // a leaf.
    self->AddMember("inner", self, 0, 64, kAccessPublic, false, true, true);
    datum.symbol = registry.CreateGlobalData(registry.compiland(), "gSelf", 0, 0x403000, self, true);
    // The address lies 4 bytes into the datum, so the lookup has to go into the member.
    datum.address = 0x403004;
    EXPECT_EQ(datum.Signature(true), nullptr);
}

}  // namespace
