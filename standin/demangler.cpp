#include "standin/demangler.h"

#include <cstdlib>
#include <cstring>

#include <llvm/Demangle/Demangle.h>

#include "support/text.h"

namespace host {
namespace {

// LLVM's text and the system undecorator's text differ in a few places. Each
// rule below rewrites one difference; together they give the form that the
// decompiler's declaration reader was written for.
//
//   LLVM text                                  system undecorator text
//   -----------------------------------------  ------------------------------------------
//   "Hello World\n"  (a string literal,        `string'
//     name beginning "??_C@_")
//   `scalar deleting dtor', `vbase dtor',      `scalar deleting destructor', `vbase
//     `default ctor closure', `vector ctor       destructor', `default constructor closure',
//     iterator', ... (words "ctor"/"dtor" in     `vector constructor iterator', ...
//     compiler-made names)
//   f(int, char *), X<int, 1>,                 f(int,char *), X<int,1>,
//     `... at (0, -1, 0, 64)'                    `... at (0,-1,0,64)'  (", " becomes ",")
//   X<Y<int>>                                  X<Y<int> >  (operator>> is left alone)
//   void (__cdecl *)(int)                      void (__cdecl*)(int)  (calling convention
//                                                and star of a function pointer joined)
//   int __thiscall C::f(void) const            int __thiscall C::f(void)const
//     (also volatile, const volatile)            (qualifier joined to the list, one blank after)
//   "__imp_" + decorated name: not demangled   __declspec(dllimport) + the declaration
//     by LLVM 14
//   `extern "C" f'::`2'::x  (a local static    `f'::`2'::x  (the linkage is not shown,
//     of a C function), a leading extern "C"     neither inside the quotes nor in front)
//   [thunk]: public: ...                       [thunk]:public: ...
//
// Kept as LLVM writes it: C::f`adjustor{4}'(int) of a thunk. The system
// undecorator puts a blank before "(", but the decompiler reads a function's
// name backwards from the first "(" up to a blank, and would find none.

using text::IsIdentifierChar;

// "ctor" and "dtor" as whole words inside `...' compiler-made names, up to the
// first apostrophe (a quoted user name such as 'x' inside the name is kept).
std::string ExpandSpecialNameWords(std::string_view in) {
    std::string out;
    out.reserve(in.size() + 16);
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] != '`') {
            out += in[i++];
            continue;
        }
        size_t close = in.find_first_of("'`", i + 1);
        if (close == std::string_view::npos) close = in.size();
        out += '`';
        size_t j = i + 1;
        while (j < close) {
            if (!IsIdentifierChar(in[j])) {
                out += in[j++];
                continue;
            }
            size_t k = j;
            while (k < close && IsIdentifierChar(in[k])) ++k;
            std::string_view word = in.substr(j, k - j);
            if (word == "ctor") out += "constructor";
            else if (word == "dtor") out += "destructor";
            else out += word;
            j = k;
        }
        i = close;
    }
    return out;
}

// ", " becomes "," and a ">" that closes a template list right after another
// closing ">" gets a blank before it. Operator names are copied as they are.
std::string JoinLists(std::string_view in) {
    static constexpr std::string_view kOperator = "operator";
    static constexpr std::string_view kOperatorChars = "<>=!+-*/%&|^~,";
    std::string out;
    out.reserve(in.size());
    bool lastWasCloser = false;
    size_t i = 0;
    while (i < in.size()) {
        if (in.substr(i, kOperator.size()) == kOperator && (i == 0 || !IsIdentifierChar(in[i - 1])) &&
            (i + kOperator.size() >= in.size() || !IsIdentifierChar(in[i + kOperator.size()]))) {
            size_t j = i + kOperator.size();
            if (in.substr(j, 2) == "()" || in.substr(j, 2) == "[]") j += 2;
            else while (j < in.size() && kOperatorChars.find(in[j]) != std::string_view::npos) ++j;
            out.append(in.substr(i, j - i));
            lastWasCloser = false;
            i = j;
            continue;
        }
        char c = in[i];
        if (c == ',' && i + 1 < in.size() && in[i + 1] == ' ') {
            out += ',';
            i += 2;
            lastWasCloser = false;
            continue;
        }
        if (c == '>') {
            if (lastWasCloser) out += ' ';
            out += '>';
            lastWasCloser = true;
            ++i;
            continue;
        }
        out += c;
        lastWasCloser = false;
        ++i;
    }
    return out;
}

// "(__cdecl *" becomes "(__cdecl*" for every calling convention.
std::string TightenPointerDeclarators(std::string s) {
    static constexpr const char* kConventions[] = {"__cdecl", "__stdcall", "__thiscall", "__fastcall",
                                                   "__pascal", "__clrcall", "__vectorcall", "__eabi"};
    for (const char* cc : kConventions) {
        std::string from = std::string("(") + cc + " *";
        std::string to = std::string("(") + cc + "*";
        s = text::ReplaceAll(s, from, to);
    }
    return s;
}

// ") const" at the end of a method becomes ")const " (also volatile).
std::string JoinMethodQualifiers(std::string s) {
    static constexpr std::string_view kQualifiers[] = {") const volatile", ") const", ") volatile"};
    for (std::string_view q : kQualifiers) {
        if (text::EndsWith(s, q)) {
            s.erase(s.size() - q.size() + 1, 1);  // the blank after ')'
            s += ' ';
            break;
        }
    }
    return s;
}

std::optional<std::string> DemangleWithLlvm(const std::string& decorated) {
    int status = 0;
    size_t read = 0;
    char* raw = llvm::microsoftDemangle(decorated.c_str(), &read, nullptr, nullptr, &status);
    std::optional<std::string> result;
    if (raw && status == llvm::demangle_success) result = raw;
    std::free(raw);
    return result;
}

// Drops the C linkage that LLVM shows for the function around a local static.
std::string DropCLinkage(std::string_view in) {
    static constexpr std::string_view kLinkage = "extern \"C\" ";
    std::string s(in);
    while (text::StartsWith(s, kLinkage)) s.erase(0, kLinkage.size());
    return text::ReplaceAll(s, "`" + std::string(kLinkage), "`");
}

}  // namespace

std::string NormaliseUndecoratedText(std::string_view decorated, std::string_view llvmText) {
    if (text::StartsWith(decorated, "??_C@_")) return "`string'";
    std::string s = DropCLinkage(llvmText);
    s = ExpandSpecialNameWords(s);
    s = JoinLists(s);
    s = TightenPointerDeclarators(std::move(s));
    if (text::StartsWith(s, "[thunk]: ")) s.erase(8, 1);
    return JoinMethodQualifiers(std::move(s));
}

std::optional<std::string> UndecorateName(std::string_view decorated) {
    static constexpr std::string_view kImport = "__imp_";
    if (text::StartsWith(decorated, kImport)) {
        auto inner = UndecorateName(decorated.substr(kImport.size()));
        if (!inner) return std::nullopt;
        return "__declspec(dllimport) " + *inner;
    }
    if (!text::StartsWith(decorated, "?")) return std::nullopt;
    std::string name(decorated);
    auto demangled = DemangleWithLlvm(name);
    if (!demangled || demangled->empty()) return std::nullopt;
    return NormaliseUndecoratedText(decorated, *demangled);
}

std::string DemangleOrKeep(std::string_view name) {
    auto declaration = UndecorateName(name);
    return declaration ? *declaration : std::string(name);
}

uint32_t UnDecorateSymbolName(const char* name, char* out, uint32_t size, uint32_t /*flags*/) {
    if (!name || !out || size == 0) return 0;
    std::string result;
    if (name[0] == '?') {
        auto declaration = UndecorateName(name);
        if (!declaration) return 0;
        result = *declaration;
    } else {
        result = name;
    }
    size_t length = std::min<size_t>(result.size(), size - 1);
    std::memcpy(out, result.data(), length);
    out[length] = '\0';
    return static_cast<uint32_t>(length);
}

}  // namespace host
