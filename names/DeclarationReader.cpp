/*
 * Turns a record's undecorated declaration text into registry types. TypeFromDeclaration builds
 * either the datum's type text (the declaration minus its name) or, for kind 1, the return type
 * text, and hands it to the record's CreateTypeFromText. ArgumentsFromDeclaration cuts the
 * argument list into pieces and adds one argument per piece to a signature.
 * ApplyPrintedArgumentNames runs it on a throwaway signature only to copy the names across.
 * ApplyDebugSymbolName fills the record from a debug symbol and, for a '?' name, takes the
 * declaration from the host's demangler before splitting it.
 */
#include "names/DeclarationReader.h"

#include <algorithm>

#include "names/CppName.h"
#include "names/DeclarationText.h"
#include "names/HostText.h"
#include "support/text.h"
#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"

namespace names {
namespace {

// A datum's type text: the declaration without the datum's name. A name that
// stood in a declarator group leaves the group: "(*)" before an argument
// list ("int (__cdecl*)(int)") or before array brackets ("int (*)[4]", a
// pointer to an array, where "int *[4]" would be an array of pointers).
std::string DatumTypeText(const CppName& record) {
    std::string text = record.declaration;
    const std::string& name = record.name;
    // The last occurrence is taken because the name follows the type words; with an empty name the
    // whole declaration is used as the type text.
    size_t p = name.empty() ? std::string::npos : text.rfind(name);
    if (p == std::string::npos) return text;
    // A declaration that begins with the name has no separate type text, so the name itself is
    // used.
    if (p == 0) return name;
    // A trailing name leaves its blank ("int *x" gives "int *"); TypeFromDeclaration trims it.
    if (p + name.size() == text.size()) return text.substr(0, p);
    text.erase(p, name.size());
    // Only a name inside a declarator group is followed by ')': "int (* p)[4]" loses "p" to become
    // "int (* )[4]", and the blanks before the ')' then go, giving "int (*)[4]".
    if (text[p] != ')') return text;
    while (p > 0 && (text[p - 1] == ' ' || text[p - 1] == '\t')) text.erase(--p, 1);
    return text;
}

// A function's return type text: between the access label and the calling
// convention (or the name), without "virtual".
std::string ReturnTypeText(const CppName& record, bool* none) {
    const std::string& text = record.declaration;
    // The argument list bounds the label and name searches, so a ": " or a name inside the
    // arguments is not found.
    int open = ArgumentListOpen(text);
    size_t limit = open < 0 ? text.size() : static_cast<size_t>(open);
    size_t label = text.find(": ");
    int a = label != std::string::npos && label < limit ? static_cast<int>(label) + 2 : 0;
    int b = record.CallingConventionPosition();
    // Without a calling convention, the return type ends one character before the function's name,
    // at the blank between them.
    if (b < 0) {
        size_t at = record.name.empty() ? std::string::npos : text.rfind(record.name, limit);
        b = at == std::string::npos ? -1 : static_cast<int>(at) - 1;
    }
    *none = b <= a;
    // Nothing lies between when b is not after a: in "public: __thiscall A::A(void)" the
    // convention starts right after the label, and a name that is not found gives b = -1.
    if (*none) return {};
    std::string result = text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
    // A returned function or array pointer closes its declarator after the
    // arguments: "void (__cdecl * " + ")(void)".
    int close = MatchingClose(text, open);
    if (close >= 0) {
        std::string rest = text.substr(static_cast<size_t>(close) + 1);
        // Only a ')' that is the first non-blank after the arguments closes the declarator group;
        // the tail from it on is appended so that the return type reads as a complete function or
        // array pointer.
        size_t closeGroup = rest.find(')');
        if (closeGroup != std::string::npos && rest.find_first_not_of(' ') == closeGroup)
            result += rest.substr(closeGroup);
    }
    // "virtual" and everything before it go, so "virtual int " leaves " int ".
    DropThroughWord(result, "virtual");
    return result;
}

// A printed argument that carries a name: it has a blank that is not before
// "__int32" nor the one before a final '*' or '&'.
bool IsNamedArgument(const std::string& piece) {
    size_t blank = piece.rfind(' ');
    if (blank == std::string::npos) return false;
    // "unsigned __int32" is a type of two words, not a type followed by a name.
    if (piece.compare(blank + 1, 7, "__int32") == 0) return false;
    // "int *" is printed with a blank before a lone '*' or '&' and carries no name, while "int *p"
    // does.
    if (blank + 2 == piece.size() && (piece.back() == '*' || piece.back() == '&')) return false;
    return true;
}

}  // namespace

vSymType* TypeFromDeclaration(CppName& record) {
    std::string typeText;
    if (record.kind != 1) {
        // A quoted special name (ending in an apostrophe) or a table emitted for a base gets its
        // type built from the name, not from the declaration.
        if (text::EndsWith(record.name, "'") || record.vftableForBase) return record.CreateTypeFromText(record.name);
        typeText = DatumTypeText(record);
    } else {
        bool none = false;
        typeText = ReturnTypeText(record, &none);
        // No return type (a constructor or destructor) gives void.
        if (none) return gSymTypes ? gSymTypes->FindType(0, "void") : nullptr;
    }
    // Drops "static" and everything before it, as in a static member datum's declaration.
    DropThroughWord(typeText, "static");
    return record.CreateTypeFromText(Trim(typeText));
}

vSymType* ThisType(CppName& record) {
    // Only a constructor takes newObjectSize, and only when it is set; otherwise the class is
    // asked for with kCppNoSize.
    uint32_t size = record.IsConstructor() && newObjectSize != 0 ? newObjectSize : kCppNoSize;
    vSymTypeUDT* udt = record.ClassType(size);
    return udt && gSymTypes ? gSymTypes->CreatePointer(udt, true) : nullptr;
}

void ArgumentsFromDeclaration(CppName& record, vSymTypeFunctionSignature* functionType) {
    if (!functionType) return;
    const std::string& text = record.declaration;
    int open = ArgumentListOpen(text);
    if (open < 0) {
        // A declared count of -1 marks a declaration without an argument list.
        functionType->declaredCount = -1;
        return;
    }
    // A full declaration prints its own argument names, so needsArgNames is cleared.
    if (record.fullDeclaration) functionType->needsArgNames = 0;

    int own = MatchingClose(text, open);
    // When the parentheses do not balance, the last ')' ends the list; with no ')' after the open,
    // the list runs to the end of the text.
    size_t close = own >= 0 ? static_cast<size_t>(own) : text.rfind(')');
    size_t length = close == std::string::npos || close < static_cast<size_t>(open) ? std::string::npos
                                                                                     : close - static_cast<size_t>(open) - 1;
    std::string arguments = Trim(std::string_view(text).substr(static_cast<size_t>(open) + 1, length));
    int count = 0;
    // A list that is only "void" declares no arguments.
    if (!arguments.empty() && arguments != "void") {
        std::vector<std::string> pieces = SplitArguments(arguments);
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::string piece = TrimRight(pieces[i]);
            std::string argumentName = "arg" + std::to_string(i);
            std::string typeText = piece;
            if (record.fullDeclaration && IsNamedArgument(piece)) {
                if (piece.back() == ')') {
                    // A function pointer argument such as "int (__cdecl*cb)(int)" ends in ')', so
                    // its name is not cut out and the whole piece stays its type text.
                    argumentName = "funcPtr";  // a function pointer parameter
                } else {
                    size_t blank = piece.rfind(' ');
                    argumentName = piece.substr(blank + 1);
                    // A leading '*' or '&' in the last word is a declarator glued to the name:
                    // "char **argv" gives type "char **" and name "argv"; "int x" gives "int" and
                    // "x".
                    size_t declarators = argumentName.find_first_not_of("*&");
                    if (declarators == std::string::npos) declarators = argumentName.size();
                    typeText = piece.substr(0, declarators > 0 ? blank + 1 + declarators : blank);
                    argumentName.erase(0, declarators);
                }
                // A last word made only of declarators ("int **") leaves no name; the placeholder
                // returns and the prototype is printed from the signature.
                if (argumentName.empty()) {
                    argumentName = "arg" + std::to_string(i);
                    record.fullDeclaration = 0;  // the prototype is then printed from the signature
                }
            }
            // An ellipsis is skipped and never counted; only as the last piece does it mark the
            // function as variadic.
            if (typeText == "...") {
                if (i + 1 == pieces.size()) {
                    record.isVariadic = 1;
                    functionType->variadic = 1;
                }
                continue;
            }
            functionType->AddArgument(record.CreateTypeFromText(typeText), argumentName, true);
            ++count;
        }
    }
    functionType->declaredCount = count;
    functionType->SetFlag(kSymSizeKnown, true);
}

void ApplyPrintedArgumentNames(CppName& record, vSymTypeFunctionSignature* signature) {
    if (!signature || !gSymTypes) return;
    // The arguments are parsed into a throwaway signature, so the real one is changed only when
    // the two counts agree.
    vSymTypeFunctionSignature* scratch = gSymTypes->CreateFunctionType(kCallNone, -1, false, false);
    ArgumentsFromDeclaration(record, scratch);
    // If the counts differ, the printed list does not line up with the signature and nothing is
    // renamed.
    if (scratch->declaredCount == signature->declaredCount) {
        int count = std::min(scratch->arguments.Count(), signature->arguments.Count());
        for (int i = 0; i < count; ++i) signature->arguments[i]->name = scratch->arguments[i]->name;
        signature->needsArgNames = 0;
    }
    gSymTypes->DeleteObject(scratch);
}

void ApplyDebugSymbolName(CppName& record, vSymType* symbol) {
    record.name = symbol->GetName();
    // Everything through "_imp_" (5 characters) is cut: "__imp_GetFoo" becomes "GetFoo", and the
    // record is marked as an import.
    size_t import = record.name.find("_imp_");
    if (import != std::string::npos) {
        record.name.erase(0, import + 5);
        record.isImport = 1;
    }
    // A '?' name is decorated: it is kept as hostName, and the declaration is read from the host's
    // demangler at the symbol's address, with dllimport stripped before the split.
    if (text::StartsWith(record.name, "?")) {
        record.hostName = record.name;
        record.declaration = HostText().demangledName(symbol->GetAddress());
        RemoveAll(record.declaration, "__declspec(dllimport) ");
        record.SplitDeclaration();
    }
    record.name = NormaliseTypeName(record.name);
    record.hasPrototype = 1;
}

}  // namespace names
