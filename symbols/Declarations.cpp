/*
 * Renders symbol types as C++ source text: enum and class bodies, member and method lines, and
 * declarators for pointers to functions and arrays. ClassDefinition drives the class path: base
 * list, friends (classes only), data members through AppendDataMembers, which calls back into
 * ClassDefinition for anonymous member types, then methods and static members through
 * AppendOtherChildren. One AccessTracker is shared by these steps, so a label appears only where
 * access changes. CppDeclaration builds a declarator from the inside out by wrapping the name and
 * recursing into the pointee, element or return type. ColumnForLength and AlignDeclaration align
 * names on 4-character stops.
 */
#include "symbols/Declarations.h"

#include <algorithm>

#include "support/text.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeEnum.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypePointer.h"
#include "symbols/vSymTypeUDT.h"

namespace {

const char* AccessWord(uint32_t access) {
    switch (access) {
        case kAccessPrivate: return "private";
        case kAccessProtected: return "protected";
        case kAccessPublic: return "public";
        // An unknown access value gives an empty word, which prints as a bare ":" label or a base
        // without a keyword.
        default: return "";
    }
}

const char* UdtKeyword(uint32_t kind) {
    switch (kind) {
        case kUdtClass: return "class ";
        case kUdtUnion: return "union ";
        // Every kind other than class and union prints as struct.
        default: return "struct ";
    }
}

// A member needs a ":bits" suffix when it does not fill whole bytes or does
// not start on a byte.
bool IsBitField(const vSymTypeData& member) {
    int32_t length = static_cast<int32_t>(member.BitLength());
    // A length of 0 means an ordinary member. For example, 16 bits at offset 8 is no bit-field,
    // while 12 bits, or 8 bits at offset 4, is one.
    return length != 0 && (length < 8 || length % 8 != 0 || member.BitOffset() % 8 != 0);
}

// Writes "<access>:" lines in a class whenever the access of the next printed
// member changes.
class AccessTracker {
public:
    AccessTracker(const vSymTypeUDT& udt, const std::string& indent)
        : active_(udt.udtKind == kUdtClass), current_(active_ ? kAccessPrivate : kAccessPublic), indent_(indent) {}

    void Before(uint32_t access, std::string& text) {
        if (!active_ || access == current_) return;
        current_ = access;
        text += indent_ + AccessWord(access) + ":\n";
    }

private:
    bool active_;
    uint32_t current_;
    const std::string& indent_;
};

std::string FriendLine(const vSymTypeFriend& friendObject) {
    // A friend that is not a function names a class.
    if (!friendObject.isFunction) return "friend class " + NameOf(friendObject.friendType);
    if (!friendObject.friendType) return "friend " + friendObject.name;
    return "friend " + friendObject.friendType->GetDeclaration(friendObject.name, 0);
}

std::string BaseList(const vSymTypeUDT& udt) {
    std::string bases;
    for (const vSymTypeData* member : udt.members) {
        // Only base-member entries whose type is a base-class record contribute, in declaration
        // order.
        if (member->dataKind != kDataBaseMember || !member->type || member->type->tag != kTagBaseClass) continue;
        auto* baseClass = static_cast<const vSymTypeBaseClass*>(member->type);
        // The first base opens the list and later ones are comma-separated, giving " : public A,
        // private B".
        bases += bases.empty() ? " : " : ", ";
        bases += std::string(AccessWord(baseClass->GetAccess())) + " " + NameOf(baseClass->base);
    }
    return bases;
}

void AppendDataMembers(const vSymTypeUDT& udt, int indent, const std::string& tabs, AccessTracker& access,
                       std::string& text) {
    // The widest short type name among the data members sets one column, shared by every line in
    // this body.
    int longest = 0;
    for (const vSymTypeData* member : udt.members) {
        if (member->dataKind == kDataBaseMember || !member->type) continue;
        longest = std::max(longest, member->type->GetShortNameLength());
    }
    const int column = ColumnForLength(longest);
    for (const vSymTypeData* member : udt.members) {
        if (member->dataKind == kDataBaseMember) continue;
        access.Before(member->GetAccess(), text);
        vSymType* type = member->type;
        // A member of unnamed UDT type is written as a nested definition one level deeper, with
        // the member name after its closing brace.
        if (type && type->tag == kTagUDT && static_cast<vSymTypeUDT*>(type)->name.empty()) {
            text += ClassDefinition(*static_cast<vSymTypeUDT*>(type), indent + 1, member->name);
            continue;
        }
        text += tabs + "\t" + MemberDeclaration(*member, column);
        // The bit length follows the name, as in "flags:3".
        if (IsBitField(*member)) {
            text += ':';
            text += std::to_string(static_cast<int32_t>(member->BitLength()));
        }
        text += ";\n";
    }
}

// Methods and static members; friends, nested types and vtables are not printed here.
void AppendOtherChildren(const vSymTypeUDT& udt, const std::string& tabs, AccessTracker& access, std::string& text) {
    // The column is measured on the data members, so static members line up with the data lines
    // printed above them.
    int longest = 0;
    for (const vSymTypeData* member : udt.members)
        if (member->dataKind != kDataBaseMember && member->type)
            longest = std::max(longest, member->type->GetShortNameLength());
    const int column = ColumnForLength(longest);
    const std::string className = udt.GetShortName();
    for (const vSymType* child : udt.otherChildren) {
        switch (child->tag) {
            case kTagFriend:
            case kTagNested:
            case kTagVTable: continue;
            case kTagMethod: {
                auto* method = static_cast<const vSymTypeMethod*>(child);
                if (method->IsSpecialMethod(className)) continue;
                access.Before(method->GetAccess(), text);
                text += tabs + "\t";
                // A virtual method never also gets the static keyword.
                if (method->IsVirtual()) text += "virtual ";
                else if (method->property == kMethodStatic) text += "static ";
                text += MethodPrototype(*method, className);
                if (method->IsPureVirtual()) text += " = 0";
                text += ";\n";
                continue;
            }
            case kTagData: {
                auto* data = static_cast<const vSymTypeData*>(child);
                // Data that is not a static member breaks out to the "Unknown data" line below.
                if (data->dataKind != kDataStaticMember) break;
                access.Before(data->GetAccess(), text);
                text += tabs + "\tstatic " + MemberDeclaration(*data, column) + ";\n";
                continue;
            }
            default: break;
        }
        // Any child not handled above is still written out, as a line naming its tag.
        text += tabs + "\tUnknown data " + child->GetTagName() + "\n";
    }
}

std::string Closing(const std::string& tabs, int indent, const std::string& varName) {
    std::string text = tabs + "}" + (varName.empty() ? "" : " " + varName) + ";\n";
    // Each top-level definition is followed by a blank line.
    if (indent == 0) text += "\n";
    return text;
}

}  // namespace

std::string QualifierWords(uint16_t qualifiers) {
    std::string words;
    // Both flags give "const volatile".
    if (qualifiers & kModConst) words = "const";
    if (qualifiers & kModVolatile) words += words.empty() ? "volatile" : " volatile";
    return words;
}

std::string QualifiedTypeText(const vSymType* type, const std::string& typeText, uint16_t qualifiers) {
    std::string words = QualifierWords(qualifiers);
    if (words.empty()) return typeText;
    // A qualifier of a pointer follows it ("int* const"); any other type gets it in front ("const
    // int").
    if (type && type->tag == kTagPointerType) return typeText + " " + words;
    return words + " " + typeText;
}

namespace {

// A pointer (to a pointer ...) to a function type or an array: its
// declaration wraps the declared name.
bool HasDeclaratorInside(const vSymType* type) {
    // The walk is capped at 64 levels. It answers true only when at least one pointer leads to a
    // function or array type.
    for (int depth = 0; type && depth < 64; ++depth) {
        if (type->tag == kTagFunctionType || type->tag == kTagArrayType) return depth > 0;
        if (type->tag != kTagPointerType) return false;
        type = static_cast<const vSymTypePointer*>(type)->pointee;
    }
    return false;
}

}  // namespace

std::string CppDeclaration(const vSymType* type, const std::string& inner, uint16_t qualifiers) {
    // The guard bounds the recursion depth; past the limit only the name built so far is returned.
    SymDepthGuard guard;
    if (guard.Exceeded()) return inner;
    if (!type) return " " + inner;
    if (type->tag == kTagPointerType && HasDeclaratorInside(type)) {
        auto* pointer = static_cast<const vSymTypePointer*>(type);
        std::string words = QualifierWords(qualifiers);
        // The declarator is the pointer's sigil, then any qualifier words, then the inner name.
        std::string declarator = pointer->Sigil() + (words.empty() ? "" : " " + words + (inner.empty() ? "" : " ")) + inner;
        const vSymType* pointee = pointer->pointee;
        if (pointee->tag == kTagFunctionType) {
            auto* function = static_cast<const vSymTypeFunctionSignature*>(pointee);
            std::string convention = CallingConventionName(function->callingConvention);
            if (!convention.empty()) convention += " ";
            // The convention and the declarator go in parentheses before the argument list, and
            // the return type is then placed in front by the recursion.
            return CppDeclaration(function->returnType, "(" + convention + declarator + ")" + ArgumentTypeList(*function), 0);
        }
        if (pointee->tag == kTagArrayType) return CppDeclaration(pointee, "(" + declarator + ")", 0);
        // Pointer to pointer: the pointee's own qualifiers go down with it.
        return CppDeclaration(pointee, declarator, pointer->pointeeModifiers);
    }
    if (type->tag == kTagArrayType) {
        auto* array = static_cast<const vSymTypeArray*>(type);
        // Dimensions are appended outward: "a" with 2 arrays of 3 ints becomes "a[2]", then
        // "a[2][3]", then "int a[2][3]".
        return CppDeclaration(array->element, inner + "[" + std::to_string(array->count) + "]",
                              qualifiers | array->elementModifiers);
    }
    if (type->tag == kTagFunctionType) {
        auto* function = static_cast<const vSymTypeFunctionSignature*>(type);
        return CppDeclaration(function->returnType, inner + ArgumentTypeList(*function), 0);
    }
    // Base case: a named type, qualified, followed by the name when there is one.
    std::string text = QualifiedTypeText(type, NameOf(type), qualifiers);
    return inner.empty() ? text : text + " " + inner;
}

std::string ArgumentTypeList(const vSymTypeFunctionSignature& function) {
    const int count = function.arguments.Count();
    // A single argument with no type marks an unprototyped function.
    if (count == 1 && !function.arguments[0]->type) return "()";  // unprototyped
    std::string text = "(";
    bool endsVariadic = false;
    for (int i = 0; i < count; ++i) {
        const vSymTypeFunctionArg* argument = function.arguments[i];
        if (i) text += ", ";
        text += argument->type ? CppDeclaration(argument->type, "", argument->modifiers) : "...";
        // Remembers whether the last argument was already printed as "...", so the variadic flag
        // does not add a second one.
        endsVariadic = !argument->type;
    }
    if (function.variadic && !endsVariadic) text += count > 0 ? ", ..." : "...";
    return text + ")";
}

std::string AlignDeclaration(const std::string& typeText, int column, const std::string& varName) {
    // A column of 0 or less means no alignment, just one space.
    if (column <= 0) return typeText + " " + varName;
    // Example: "int" (0 stops) at column 2 gets 3 tabs. A type wider than column stops, e.g. 12
    // characters at column 2, is joined to the name with no separator.
    int stops = static_cast<int>(typeText.size() / 4);
    if (stops > column) return typeText + varName;
    return typeText + std::string(static_cast<size_t>(column - stops + 1), '\t') + varName;
}

// Rounds up to 4-character stops: 9 gives 3, and 0 gives 0, which turns off alignment.
int ColumnForLength(int longest) { return (std::max(longest, 0) + 3) / 4; }

std::string EnumDefinition(const vSymTypeEnum& enumType, int indent, const std::string& varName) {
    const std::string tabs(static_cast<size_t>(std::max(indent, 0)), '\t');
    int longest = 0;
    bool showValues = false;
    for (int i = 0; i < enumType.enumerators.Count(); ++i) {
        const vSymTypeData* e = enumType.enumerators[i];
        longest = std::max(longest, static_cast<int>(e->name.size()));
        // Values are printed only when some enumerator differs from its position: 0,1,2 print as
        // bare names, while 0,1,4 print "= value" on every line.
        if (static_cast<int32_t>(e->Value()) != i) showValues = true;
    }
    const int column = ColumnForLength(longest);
    std::string text = tabs + "enum " + enumType.GetShortName() + "\n" + tabs + "{\n";
    for (const vSymTypeData* e : enumType.enumerators) {
        text += tabs + "\t";
        if (showValues) text += AlignDeclaration(e->name, column, "= " + std::to_string(static_cast<int32_t>(e->Value())));
        else text += e->name;
        text += ",\n";
    }
    return text + Closing(tabs, indent, varName);
}

std::string ClassDefinition(const vSymTypeUDT& udt, int indent, const std::string& varName) {
    SymDepthGuard guard;
    if (guard.Exceeded()) return {};
    const std::string shortName = udt.GetShortName();
    // Standard library classes produce no text at all.
    if (text::StartsWith(shortName, "stlp_std::") || text::StartsWith(shortName, "std::")) return {};

    const std::string tabs(static_cast<size_t>(std::max(indent, 0)), '\t');
    std::string text = tabs + UdtKeyword(udt.udtKind) + shortName + BaseList(udt) + "\n" + tabs + "{\n";
    AccessTracker access(udt, tabs);
    if (udt.udtKind == kUdtClass) {
        // Friends come first, inside the class's initial private part and before any access label.
        for (const vSymType* child : udt.otherChildren)
            if (child->tag == kTagFriend)
                text += tabs + "\t" + FriendLine(*static_cast<const vSymTypeFriend*>(child)) + ";\n";
    }
    AppendDataMembers(udt, indent, tabs, access, text);
    // A union prints only its data members.
    if (!udt.IsUnion()) AppendOtherChildren(udt, tabs, access, text);
    return text + Closing(tabs, indent, varName);
}

std::string MemberDeclaration(const vSymTypeData& member, int column) {
    // A member with no type is printed with the type "__unk__".
    if (!member.type) return AlignDeclaration("__unk__", column, member.name);
    return member.type->GetDeclaration(member.name, column);
}

// Constructors and destructors have no return type.
std::string MethodPrototype(const vSymTypeMethod& method, const std::string& className) {
    const vSymTypeFunctionSignature* signature = nullptr;
    if (method.functionType && method.functionType->tag == kTagFunctionType)
        signature = static_cast<const vSymTypeFunctionSignature*>(method.functionType);
    const std::string shortName = method.GetShortName();
    // The constructor name is the class name after its last ':'; for "ns::Foo" that is "Foo".
    const size_t colon = className.rfind(':');
    const bool special = text::StartsWith(shortName, "~") ||
                         shortName == (colon == std::string::npos ? className : className.substr(colon + 1));
    // Constructors and destructors get no return type; without a signature the line starts with a
    // space.
    std::string text = special ? shortName + "(" : (signature ? NameOf(signature->returnType) : std::string()) + " " + shortName + "(";
    bool endsVariadic = false;
    if (signature) {
        for (int i = 0; i < signature->arguments.Count(); ++i) {
            const vSymTypeFunctionArg* arg = signature->arguments[i];
            if (i) text += ", ";
            // Unlike ArgumentTypeList, each argument keeps its name here.
            text += arg->type ? arg->type->GetDeclaration(arg->name, 0) : "...";
            endsVariadic = !arg->type;
        }
        if (signature->variadic && !endsVariadic) text += signature->arguments.Empty() ? "..." : ", ...";
    }
    return text + ")";
}
