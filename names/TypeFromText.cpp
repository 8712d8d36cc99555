// Building registry types from type texts: declarator levels around a base
// name, function pointer types, and the virtual-function table type with the
// class it belongs to.
#include <algorithm>
#include <vector>

#include "messages/zMessage.h"
#include "names/CppName.h"
#include "names/CurrentFunction.h"
#include "names/DeclarationText.h"
#include "names/TypeText.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeBasic.h"

namespace {

using names::DeclaratorLevel;

constexpr uint32_t kPointerConst = 1u << 10;
constexpr uint32_t kPointerReference = 1u << 5;  // pointer mode 1 in bits 5-7
constexpr uint32_t kPointerToMember = 2u << 5;   // pointer mode 2: to a data member
constexpr uint32_t kPointerToMethod = 3u << 5;   // pointer mode 3: to a member function
constexpr int kMaxNesting = 32;                    // function types inside function types

// Guards the recursion through function pointer types of a hostile text.
class NestingGuard {
public:
    NestingGuard() { ++depth_; }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool Exceeded() const { return depth_ > kMaxNesting; }

private:
    static inline int depth_ = 0;
};

void CannotCreate(const std::string& typeName) {
    gMessage.Message(kMsgWarn, "CppName: Can't create type - " + typeName);
}

// "int (*)" and "int (&)": a declarator group left empty by the name's
// removal becomes plain pointer or reference levels ("int *"); answers how
// many it unwrapped (0 when the text ends in no such group).
int UnwrapEmptyDeclaratorGroup(std::string& text) {
    std::string trimmed = names::TrimRight(text);
    if (trimmed.empty() || trimmed.back() != ')') return 0;
    int open = names::MatchingOpen(trimmed, static_cast<int>(trimmed.size()) - 1);
    if (open < 0) return 0;
    std::string inside = trimmed.substr(static_cast<size_t>(open) + 1, trimmed.size() - static_cast<size_t>(open) - 2);
    if (inside.empty() || inside.find_first_not_of("*& ") != std::string::npos) return 0;
    text = trimmed.substr(0, static_cast<size_t>(open)) + inside;
    return static_cast<int>(inside.size() - static_cast<size_t>(std::count(inside.begin(), inside.end(), ' ')));
}

// The class of a virtual-function table, created (class kind, size unknown)
// when missing; the creation is reported as a type to declare.
vSymTypeUDT* TableClass(CppName& record, const std::string& className) {
    if (className.empty()) return nullptr;
    if (auto* udt = static_cast<vSymTypeUDT*>(gSymTypes->FindType(kTagUDT, className))) return udt;
    names::ReportEmptyType(className, false);
    record.typeCreated = 1;
    return gSymTypes->CreateUDT(className, kCppNoSize, kUdtClass, 0, false);
}

// The byte offset of `base` among the bases of `udt`; false when it is not one.
bool BaseOffset(const vSymTypeUDT* udt, const vSymTypeUDT* base, uint32_t* offset) {
    for (const vSymTypeData* member : udt->members) {
        if (member->dataKind != kDataBaseMember || !member->type || member->type->tag != kTagBaseClass) continue;
        if (static_cast<const vSymTypeBaseClass*>(member->type)->base == base) {
            *offset = member->BitOffset() / 8;
            return true;
        }
    }
    return false;
}

// Records the table at the record's address in its class (for the base named
// in "{for `B'}" when the table is emitted for a base).
void RegisterVirtualTable(CppName& record) {
    vSymTypeUDT* udt = TableClass(record, record.className.substr(0, record.className.find('<')));
    if (!udt) return;
    uint32_t offset = 0;
    bool known = true;
    if (record.vftableForBase) {
        size_t brace = record.name.rfind('{');
        size_t open = brace == std::string::npos ? std::string::npos : record.name.find('`', brace);
        size_t close = open == std::string::npos ? std::string::npos : record.name.find('\'', open);
        std::string baseName = close == std::string::npos ? std::string() : record.name.substr(open + 1, close - open - 1);
        vSymTypeUDT* base = TableClass(record, baseName);
        known = base && BaseOffset(udt, base, &offset);
    }
    if (known && record.address != 0xFFFFFFFFu) udt->AddVfptr(offset, record.address);
    if (!udt->vtableShape) udt->vtableShape = gSymTypes->CreateVTableShape(0, false);
}

// "`string'", the literal of a pool name: "??_C@_1" names a wide literal,
// "??_C@_0" a narrow one, and each kind has its own special type.
vSymType* PoolStringType(const CppName& record) {
    const uint32_t kind = text::StartsWith(record.hostName, "??_C@_1") ? 1 : 0;
    if (vSymType* found = gSymTypes->FindSpecial("`string'", kind)) return found;
    return gSymTypes->CreateSpecial("`string'", kind);
}

// The type of the innermost (base) level when the registry does not know its name.
vSymType* CreateBaseType(CppName& record, const DeclaratorLevel& level, const std::string& baseText) {
    switch (level.level) {
        case names::kLevelFunction:
            return FunctionTypeFromText(&record, baseText);
        case names::kLevelEnum:
            return gSymTypes->CreateEnum(baseText, gSymTypes->FindType(0, "int"), 0, true, true);
        case names::kLevelStruct:
            return gSymTypes->CreateUDT(baseText, kCppNoSize, kUdtStruct, 0, false);
        case names::kLevelClass:
            return gSymTypes->CreateUDT(baseText, kCppNoSize, kUdtClass, 0, false);
        case names::kLevelUnion:
            return gSymTypes->CreateUDT(baseText, kCppNoSize, kUdtUnion, 0, false);
        case names::kLevelQuoted:
        case names::kLevelString:
        case names::kLevelVftable:
        case names::kLevelRttiDescriptor:
            return gSymTypes->CreateSpecial(baseText, static_cast<uint32_t>(level.level - 8));
        default: {
            // A handle type: its structure is declared as the name followed by "__".
            vSymType* handle = gSymTypes->FindType(0, baseText + "__");
            if (handle) return gSymTypes->CreatePointer(handle, true, kPointerConst);
            CannotCreate(baseText);
            return nullptr;
        }
    }
}

// The class of a pointer to a member, created (class kind, size unknown) when
// the registry does not know it, as a named structure level is.
vSymType* MemberClassType(const std::string& className) {
    if (vSymType* udt = gSymTypes->FindType(kTagUDT, className)) return udt;
    return gSymTypes->CreateUDT(className, kCppNoSize, kUdtClass, 0, false);
}

// A pointer to `pointee`; a pointer to a member of `className` when that is
// not empty.
vSymTypePointer* PointerTo(vSymType* pointee, const std::string& className) {
    if (className.empty()) return gSymTypes->CreatePointer(pointee, true);
    const bool method = pointee && pointee->tag == kTagFunctionType;
    vSymTypePointer* pointer = gSymTypes->CreatePointer(pointee, true, method ? kPointerToMethod : kPointerToMember);
    pointer->memberClass = MemberClassType(className);
    return pointer;
}

vSymType* CreateArrayOf(const CppName& record, vSymType* element, int count) {
    uint32_t elementSize = element->GetSize();
    if (count == 0) {
        count = 1;
        uint32_t next = record.nextData ? record.nextData->GetAddress() : 0;
        if (next > record.address && elementSize > 0 && elementSize != kCppNoSize)
            count = static_cast<int>(std::max<uint32_t>((next - record.address) / elementSize, 1));
    }
    uint64_t total = uint64_t{elementSize} * static_cast<uint64_t>(count);
    return gSymTypes->CreateArray(count, element, DefaultTypeForSize(4),
                                  static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu)), true, true);
}

}  // namespace

vSymType* DefaultTypeForSize(int size) {
    const char* typeName = size == 1 ? "char" : size == 2 ? "word" : size == 4 ? "int" : nullptr;
    if (!typeName) {
        gMessage.Message(kMsgWarn, "CppName: Can't create default type for size " + std::to_string(size));
        return nullptr;
    }
    return gSymTypes ? gSymTypes->FindType(0, typeName) : nullptr;
}

vSymType* CppName::CreateTypeFromText(const std::string& typeText) {
    if (!gSymTypes) return nullptr;
    NestingGuard guard;
    if (guard.Exceeded()) {
        CannotCreate(typeText);
        return DefaultTypeForSize(4);
    }

    // Declarator levels from the outermost inwards; the base level comes last.
    // The text is read from the right. Brackets bind before the '*' and '&'
    // on their left ("int *[4]" is an array of four pointers); a run of
    // brackets is outermost at its left ("char [2][3]" holds two arrays of
    // three); the levels of a declarator group enclose the brackets after it
    // ("int (*)[4]" points to an array of four).
    std::vector<DeclaratorLevel> levels;
    std::string rest = typeText;
    size_t arrayRun = 0;  // where the run of bracket levels read last begins
    int groupLevels = 0;  // levels of an unwrapped group still to be read
    size_t groupAt = 0;
    int previous = -1;
    while (true) {
        if (int unwrapped = UnwrapEmptyDeclaratorGroup(rest)) {
            groupLevels = unwrapped;
            groupAt = 0;
        }
        DeclaratorLevel level = names::ClassifyTypeText(rest, vftableForBase != 0);
        if (groupLevels > 0 && names::IsWrappingLevel(level.level)) {
            levels.insert(levels.begin() + static_cast<std::ptrdiff_t>(groupAt++), level);
            --groupLevels;
        } else if (level.level == names::kLevelArray && previous == names::kLevelArray) {
            levels.insert(levels.begin() + static_cast<std::ptrdiff_t>(arrayRun), level);
        } else {
            if (level.level == names::kLevelArray) arrayRun = levels.size();
            levels.push_back(level);
        }
        previous = level.level;
        if (!names::IsWrappingLevel(level.level)) break;
    }

    vSymType* type = levels.back().level == names::kLevelString ? PoolStringType(*this) : gSymTypes->FindType(0, rest);
    if (type && levels.size() == 1) {
        if (IsVftableType(type)) RegisterVirtualTable(*this);
        return type;
    }
    if (!type) type = CreateBaseType(*this, levels.back(), rest);
    // A text that names no type the registry can build is taken as a datum
    // of the default width: its declarators still apply ("Mystery *" is a pointer).
    if (!type) type = DefaultTypeForSize(4);
    for (int i = static_cast<int>(levels.size()) - 2; i >= 0 && type; --i) {
        const DeclaratorLevel& level = levels[static_cast<size_t>(i)];
        // "char const *": the qualifiers of a pointer level qualify what it points to.
        if (level.level == names::kLevelPointer || level.level == names::kLevelReference) {
            vSymTypePointer* pointer = level.level == names::kLevelReference
                                           ? gSymTypes->CreatePointer(type, true, kPointerReference)
                                           : PointerTo(type, level.memberClass);
            pointer->pointeeModifiers =
                static_cast<uint16_t>((level.isConst ? kModConst : 0) | (level.isVolatile ? kModVolatile : 0));
            type = pointer;
        } else {
            type = CreateArrayOf(*this, type, level.count);
        }
    }
    if (IsVftableType(type)) RegisterVirtualTable(*this);
    return type;
}

void CppName::SetTypeWithSymbol(vSymType* type) {
    if (!gSymTypes) return;
    if (!symbol) {
        if (kind == 1) symbol = gSymTypes->CreateFunction(nullptr, name, 0, kCppNoSize, nullptr, false, false);
        else symbol = gSymTypes->CreateGlobalData(nullptr, name, 0, 0, nullptr, false);
        hasPrototype = 1;
    }
    symbol->SetType(type);
}

vSymType* FunctionTypeFromText(CppName* record, const std::string& typeText) {
    if (!record || !gSymTypes) return nullptr;
    size_t open = typeText.find('(');
    if (open == std::string::npos) {
        CannotCreate(typeText);
        return nullptr;
    }
    vSymType* returnType = record->CreateTypeFromText(names::TrimRight(std::string_view(typeText).substr(0, open)));

    size_t close = typeText.find(')', open);
    std::string declarator = typeText.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    int convention = names::FindCallingConvention(declarator);
    int pointerLevels = std::max<int>(1, static_cast<int>(std::count(declarator.begin(), declarator.end(), '*')));
    // "__thiscall Pt::*": the level next to the function points to a member function of Pt.
    std::string beforeStar = declarator.substr(0, declarator.find('*'));
    std::string memberClass = names::RemoveMemberClass(beforeStar);

    // The argument list is the parenthesised group that ends the text.
    std::vector<std::string> pieces;
    size_t lastClose = typeText.rfind(')');
    int argumentsOpen = lastClose == std::string::npos ? -1 : names::MatchingOpen(typeText, static_cast<int>(lastClose));
    if (argumentsOpen > static_cast<int>(open)) {
        std::string arguments = names::Trim(typeText.substr(argumentsOpen + 1, lastClose - argumentsOpen - 1));
        if (!arguments.empty() && arguments != "void") pieces = names::SplitArguments(arguments);
    }
    bool variadic = !pieces.empty() && names::Trim(pieces.back()) == "...";
    if (variadic) pieces.pop_back();

    auto* function = gSymTypes->CreateFunctionType(static_cast<uint32_t>(convention),
                                                   static_cast<int32_t>(pieces.size()), true, true);
    function->SetType(returnType);
    function->variadic = variadic ? 1 : 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        function->AddArgument(record->CreateTypeFromText(names::Trim(pieces[i])), "arg" + std::to_string(i), true);

    vSymType* pointer = PointerTo(function, memberClass);
    for (int i = 1; i < pointerLevels; ++i) pointer = gSymTypes->CreatePointer(pointer, true);
    return pointer;
}
