// Questions about a record's name: its parts, what kind of member it is,
// whether it is printed, and what its class says about it.
#include <cstdlib>

#include "names/CppName.h"
#include "names/DeclarationText.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"

// The start skips the class name and the two characters of "::". For example, className "A::B" and
// name "A::B::f" give start 6 and "f". A name no longer than that gives an empty result.
std::string CppName::UnqualifiedName() const {
    if (className.empty()) return name;
    size_t start = className.size() + 2;
    return start < name.size() ? name.substr(start) : std::string();
}

bool CppName::IsDestructor() const { return isMember && text::StartsWith(UnqualifiedName(), "~"); }

// Compares the unqualified name with the text after the last ':' of the class name. For example,
// "ns::C::C" with className "ns::C" compares "C" with "C" and is a constructor.
bool CppName::IsConstructor() const {
    if (!isMember) return false;
    int after = names::LastSeparator(className, static_cast<int>(className.size()), ':');
    return UnqualifiedName() == className.substr(static_cast<size_t>(after));
}

bool CppName::IsInStandardLibrary() const { return kind == 1 && text::StartsWith(name, "std::"); }

// A datum is hidden by its name "__LINE__" or by a symbol typed as a special type of kind 3. A
// function is hidden when its unqualified name is wrapped in a backquote and an apostrophe, or
// when it belongs to the standard library.
bool CppName::IsHidden() const {
    if (kind != 1) {
        if (name == "__LINE__") return true;
        vSymType* type = symbol ? symbol->GetType() : nullptr;
        return type && type->tag == kTagSpecialType && static_cast<vSymTypeSpecial*>(type)->specialKind == 3;
    }
    std::string unqualified = UnqualifiedName();
    if (text::StartsWith(unqualified, "`") && text::EndsWith(unqualified, "'")) return true;
    return IsInStandardLibrary();
}

bool CppName::IsOrdinaryFunction() const { return kind == 1 && (isMember || !text::StartsWith(name, "$E")); }

// The class is looked up in the registry on every call, not cached; a qualifier the registry does
// not know as a class gives false.
bool CppName::IsVirtual() const {
    if (!gSymTypes || className.empty()) return false;
    auto* udt = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, className));
    return udt && udt->IsVirtualMethod(UnqualifiedName());
}

bool CppName::IsStatic() const {
    if (!gSymTypes || className.empty()) return false;
    auto* udt = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, className));
    return udt && udt->IsStaticMethod(UnqualifiedName());
}

// Reads only the digits right after the first '@', nine at most, so the value fits a long. "_f@12"
// gives 12 bytes and 3 words; "_f@" or "_f@x" gives -1.
int CppName::StackArgumentWords() const {
    size_t at = hostName.find('@');
    if (at == std::string::npos) return -1;
    size_t digits = at + 1;
    long bytes = 0;
    size_t i = digits;
    for (; i < hostName.size() && hostName[i] >= '0' && hostName[i] <= '9' && i - digits < 9; ++i)
        bytes = bytes * 10 + (hostName[i] - '0');
    if (i == digits) return -1;
    return static_cast<int>(bytes / 4);
}

// A found class keeps a known size; only an unflagged or kCppNoSize size takes the given one.
// Without a size nothing is changed.
vSymTypeUDT* CppName::ClassType(uint32_t size) const {
    if (!gSymTypes || className.empty()) return nullptr;
    const bool sizeGiven = size != kCppNoSize;
    auto* udt = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, className));
    if (!udt) return gSymTypes->CreateUDT(className, size, kUdtClass, 0, sizeGiven);
    if (sizeGiven && (!udt->HasFlag(kSymSizeKnown) || udt->size == kCppNoSize)) {
        udt->size = size;
        udt->SetFlag(kSymSizeKnown, true);
    }
    return udt;
}
