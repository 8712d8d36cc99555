// The text of every phrase kind: operators, punctuators and bracket groups,
// labels, macros, declarations, calls and inline assembler; and the check of
// the reference count.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "cpp/vCppAsmCode.h"
#include "cpp/vCppFunctionCall.h"
#include "ir/InstructionText.h"
#include "standin/insn.h"
#include "symbols/vMsSymType.h"
#include "tests/cpp_phrases/PhraseTestSupport.h"

using namespace phrasetest;

namespace {

// Reads the text before releasing, so a phrase made with new and passed straight in is read while
// still alive and then dropped. Callers hand over their only use of the phrase and must not touch
// it afterwards.
std::string TextOf(vPhrase* phrase) {
    std::string text = phrase->Text();
    phrase->Release();
    return text;
}

// Entry i of the table is the expected text of operator code i, so the rows must stay in code
// order.
TEST(OperatorPhrase, TableOfAllCodes) {
    const char* const texts[] = {
        " = ",   " + ",      " - ",   " * ",      " / ",        " % ",         " & ",         " | ",
        " ^ ",   " << ",     " >> ",  "~",        "++",         "--",          " += ",        " -= ",
        " *= ",  " /= ",     " %= ",  " &= ",     " |= ",       " ^= ",        " <<= ",       " >>= ",
        " && ",  " || ",     " == ",  " != ",     "!",          "",            " > ",         " >= ",
        " < ",   " <= ",     ".",     "->",       " ? ",        " : ",         "&",           "*",
        "if",    "else",     "switch", "case ",   "default:",   "break",       "while",       "do",
        "for",   "continue", "goto ", "return",   "_TRY_BEGIN", "_CATCH_ALL",  "_CATCH_END",  "_asm",
        "bodyif",
    };
    // The size check fails before the loop if the table and the code count drift apart, so a new
    // operator code needs a row here.
    ASSERT_EQ(std::size(texts), size_t(kCppOperatorCodeCount));
    for (int code = 0; code < kCppOperatorCodeCount; ++code)
        EXPECT_EQ(TextOf(new vCppOperator(code, 0)), texts[code]) << code;
    // Codes outside 0 to count minus one, on either side, print as an empty string rather than
    // reading past the table.
    EXPECT_STREQ(CppOperatorText(-1), "");
    EXPECT_STREQ(CppOperatorText(kCppOperatorCodeCount), "");
}

// A punctuator's text depends on its code and its repeat count. An open or close repeats once per
// count, for example 2 gives "((" and 3 gives ")))". A count of 0 or -1, or no count on an open,
// prints nothing, and a comma ignores its count.
TEST(PunctuatorPhrase, CodesAndBracketGroups) {
    struct Row {
        vCppPunctuator* phrase;
        const char* text;
    };
    const Row rows[] = {
        {new vCppPunctuator(kPunctColon), ":"},       {new vCppPunctuator(kPunctSemicolon), "; "},
        {new vCppPunctuator(kPunctBlank), " "},       {new vCppPunctuator(kPunctComma), ", "},
        {new vCppPunctuator(kPunctBraceOpen), "{ "},  {new vCppPunctuator(kPunctBraceClose), " }"},
        {new vCppPunctuator(kPunctOpen), ""},         {new vCppPunctuator(kPunctOpen, 0), ""},
        {new vCppPunctuator(kPunctOpen, 2), "(("},    {new vCppPunctuator(kPunctClose, 3), ")))"},
        {new vCppPunctuator(kPunctClose, 0), ""},     {new vCppPunctuator(kPunctComma, 4), ", "},
        {new vCppPunctuator(kPunctOpen, -1), ""},
    };
    // The row text doubles as the failure label, and TextOf releases each row's phrase.
    for (const Row& row : rows) EXPECT_EQ(TextOf(row.phrase), row.text) << row.text;
}

TEST(SimplePhrases, LabelsMacrosDeclarationsAndForEntry) {
    vMsSymType registry;
    registry.CreateStandardTypes();
    vSymType* intType = registry.FindType(kTagBaseType, "int");
    vSymType* intPointer = registry.CreatePointer(intType, true);

    // A label with a name prints that name; one without prints label_ followed by its number, as
    // with 7 below.
    auto* named = new vCppLabels(4);
    named->name = "Exit";
    auto* macro = new vCppMacro("max");
    // Macro arguments are joined with ", ". A macro with no arguments still prints its empty
    // brackets.
    macro->arguments = {Variable("a"), new vCppVariable(1)};

    EXPECT_EQ(TextOf(new vCppLabels(7)), "label_7");
    EXPECT_EQ(TextOf(named), "Exit");
    EXPECT_EQ(TextOf(macro), "max(a, 1)");
    EXPECT_EQ(TextOf(new vCppMacro("DEBUG_BREAK")), "DEBUG_BREAK()");
    EXPECT_EQ(TextOf(new vCppDeclare(intType)), "int ");
    // With a second argument of 1, the declaration prints as a cast.
    EXPECT_EQ(TextOf(new vCppDeclare(intPointer, 1)), "(int*)");
    // With a name, the text is whatever the type's own GetDeclaration builds, so this row follows
    // the type's formatting instead of fixing it.
    EXPECT_EQ(TextOf(new vCppDeclare(intPointer, std::string("p"))), intPointer->GetDeclaration("p", 0));
    EXPECT_EQ(TextOf(new vCppForEntry(1, 1, 1)), "");
}

TEST(CallPhrase, CalleeForms) {
    auto call = [](int32_t inlineId, const char* name, std::vector<vPhrase*> arguments) {
        auto* phrase = new vCppFunctionCall(inlineId);
        phrase->name = name;
        phrase->arguments = std::move(arguments);
        return phrase;
    };
    EXPECT_EQ(TextOf(call(0, "name", {})), "name()");
    EXPECT_EQ(TextOf(call(0, "f", {Variable("a"), new vCppVariable(2)})), "f(a, 2)");

    vCppFunctionCall* byPointer = call(0, "f", {Variable("a")});
    // With inline id 0, a name set on the callee expression is printed in place of the call's
    // name.
    byPointer->calleeExpression->var.SetName("pfn", kVarName);
    EXPECT_EQ(TextOf(byPointer), "pfn(a)");

    vCppFunctionCall* noName = call(0, "f", {Variable("a")});
    // noName drops the callee entirely, leaving only the bracketed arguments.
    noName->noName = 1;
    EXPECT_EQ(TextOf(noName), "(a)");

    vCppFunctionCall* routine = call(1, "strlen", {Variable("s")});
    // With inline id 1, the callee expression's name is ignored and the call's own name is
    // printed.
    routine->calleeExpression->var.SetName("ignored", kVarName);
    EXPECT_EQ(TextOf(routine), "strlen(s)");
}

// The instruction the bytes encode, as the block entry of an inline-assembler line.
AsmEntry Entry(std::vector<uint8_t> bytes, int32_t label = -1) {
    // Every entry decodes at the same address; a decode result that is not positive is recorded as
    // a failure, but the test goes on.
    host::insn_t insn;
    EXPECT_GT(host::DecodeInstruction(bytes.data(), bytes.size(), 0x401000, &insn), 0);
    AsmEntry entry;
    entry.instruction = Instruction::FromHost(insn);
    entry.label = label;
    return entry;
}

TEST(AsmPhrase, InstructionLines) {
    AsmEntry local = Entry({0x8B, 0x45, 0xF8});  // mov eax, [ebp-8]
    // Giving the entry a stack variable named nCount makes the memory operand print as that name.
    local.var.SetName("nCount", kVarStack);
    AsmEntry unresolved = Entry({0x8B, 0x45, 0xF8});
    // The expected text of the unresolved row comes from OperandText itself, so the row does not
    // depend on how memory operands are formatted.
    std::string memory = OperandText(unresolved.instruction->ops[1], false);

    struct Row {
        AsmEntry entry;
        std::string text;
    };
    // Mnemonics in these rows are padded with two tabs, and the five-letter movzx with one. In
    // both x87 rows the st operand is left out and only st(1) is printed.
    const Row rows[] = {
        {local, "mov\t\teax, nCount"},
        {unresolved, "mov\t\teax, " + memory},
        {Entry({0xEB, 0x10}, 3), "jmp\t\tlabel_3"},               // a jump inside the block
        {Entry({0x0F, 0xB6, 0xC1}), "movzx\teax, cl"},            // five letters: one tab
        {Entry({0xD8, 0xC9}), "fmul\t\tst(1)"},                  // fmul st, st(1)
        {Entry({0xDC, 0xC1}), "fadd\t\tst(1)"},                  // fadd st(1), st
        {Entry({0x13, 0xC1}), "adc\t\teax, ecx"},
        {AsmEntry{std::nullopt, Var(), 2}, "label_2:"},
    };
    for (const Row& row : rows) EXPECT_EQ(TextOf(new vCppAsmCode(row.entry)), row.text);

    // div ecx: the dividend the instruction implies is not written.
    AsmEntry division = Entry({0xF7, 0xF1});
    // Only the start, "div" and two tabs, and the presence of ecx are checked, so the rest of the
    // operand format is free.
    std::string divText = TextOf(new vCppAsmCode(division));
    EXPECT_EQ(divText.find("eax"), std::string::npos) << divText;
    EXPECT_EQ(divText.rfind("div\t\t", 0), 0u) << divText;
    EXPECT_NE(divText.find("ecx"), std::string::npos) << divText;

    // The entry's variable is found by name.
    auto* line = new vCppAsmCode(local);
    Var* found = nullptr;
    EXPECT_EQ(line->FindVariable("nCount", &found), 1);
    // The found pointer refers to the phrase's own entry member, not to the local used to build
    // it.
    EXPECT_EQ(found, &line->entry.var);
    // An unknown name returns 0 and also resets the out pointer to null.
    EXPECT_EQ(line->FindVariable("eax", &found), 0);
    EXPECT_EQ(found, nullptr);
    line->Release();
}

// A label whose memory stays readable after its destruction, so that a use
// after the last Release meets the -999 mark instead of freed memory.
class KeptLabel : public vCppLabels {
public:
    using vCppLabels::vCppLabels;
    // The only allocation form is placement new, and delete frees nothing. After the last Release
    // the static storage keeps whatever the destructor left behind.
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*) {}
};

// The calls on the destroyed object, past the sanitizer's own check of its
// type (which would stop the program first).
__attribute__((no_sanitize("vptr"))) void AddRefDestroyed(zRefObj* object) { object->AddRef(); }
__attribute__((no_sanitize("vptr"))) void ReleaseDestroyed(zRefObj* object) { object->Release(); }
__attribute__((no_sanitize("vptr"))) int32_t CountOfDestroyed(zRefObj* object) { return object->RefCount(); }

TEST(RefObjDeathTest, UseAfterTheLastReleaseStops) {
    // Static storage outlives the test, so reading the destroyed object later is still well
    // defined memory.
    alignas(KeptLabel) static unsigned char storage[sizeof(KeptLabel)];
    zRefObj* label = new (storage) KeptLabel(1);
    // A fresh object counts 1; an AddRef followed by a Release returns it to 1.
    label->AddRef();
    label->Release();
    EXPECT_EQ(label->RefCount(), 1);
    // This Release takes the count from 1 to 0 and destroys the object, which leaves the
    // kDestroyed mark.
    label->Release();
    EXPECT_EQ(CountOfDestroyed(label), zRefObj::kDestroyed);
    // Death tests run the call in a child process, and the message is matched against what that
    // process prints before it stops.
    EXPECT_DEATH(AddRefDestroyed(label), "AddRef on an object whose reference count is -999");
    EXPECT_DEATH(ReleaseDestroyed(label), "Release on an object whose reference count is -999");
}

}  // namespace
