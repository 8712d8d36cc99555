// Undecoration of Visual C++ decorated names, as the host's demangler and the
// system's symbol undecorator give it: the full declaration with access,
// `virtual`/`static`, return type, calling convention, qualified name,
// argument types and the method's `const`.
//
// The text is produced by LLVM's Microsoft demangler and then rewritten into
// the form the system undecorator prints (see NormaliseUndecoratedText), which
// is the form the decompiler's name reader expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/imagehlp.h"

namespace host {

// The declaration of a decorated name ("?..." or "__imp_?..."), or nothing
// when the name is not decorated or cannot be demangled.
std::optional<std::string> UndecorateName(std::string_view decorated);

// The demangled form of any name: the declaration for a decorated name, the
// name itself when it is plain or cannot be demangled (then it still begins
// with "?").
std::string DemangleOrKeep(std::string_view name);

// Rewrites the text of LLVM's demangler into the system undecorator's form.
// `decorated` is the name the text came from (some rules depend on its kind).
std::string NormaliseUndecoratedText(std::string_view decorated, std::string_view llvmText);

}  // namespace host
