// The signature of a record and the questions about its arguments, return
// value and calling convention.
#include <algorithm>

#include "messages/zMessage.h"
#include "names/CppName.h"
#include "names/DeclarationText.h"
#include "symbols/vMsSymType.h"

namespace {

// Bounds every walk over typedef chains, member nesting and array descent, so a cyclic or very
// deep type ends instead of looping.
constexpr int kMaxTypeWalk = 32;

// At most kMaxTypeWalk levels are stripped; a deeper chain returns a typedef still.
vSymType* WithoutTypedefs(vSymType* type) {
    for (int i = 0; type && type->tag == kTagTypedef && i < kMaxTypeWalk; ++i)
        type = static_cast<vSymTypeTypedef*>(type)->underlying;
    return type;
}

bool IsPointerToFunction(vSymType* type) {
    return type && type->tag == kTagPointerType && type->IsPointer() &&
           static_cast<vSymTypePointer*>(type)->pointee &&
           static_cast<vSymTypePointer*>(type)->pointee->tag == kTagFunctionType;
}

// The data member that starts at `offset` inside `udt`, descending into base
// classes and structure members that cover it; null for a virtual-table
// pointer or when no member starts there.
vSymTypeData* MemberAtOffset(vSymTypeUDT* udt, uint32_t offset) {
    for (int depth = 0; udt && depth < kMaxTypeWalk; ++depth) {
        if (offset >= udt->size) return nullptr;
        // In a class with a virtual-table shape, offset 0 and any offset GetVTableAt maps are
        // table pointers, not members.
        if (udt->VTableShape() && (offset == 0 || udt->GetVTableAt(offset) != 0xFFFFFFFFu)) return nullptr;
        // Members report their start in bits, so the byte offset is compared as bits.
        const uint64_t bit = uint64_t{offset} * 8;
        vSymTypeUDT* inner = nullptr;
        for (vSymTypeData* member : udt->members) {
            const uint64_t start = member->BitOffset();
            vSymTypeUDT* covering = nullptr;
            // A base class is not returned itself; the search descends into it. A base that starts
            // exactly here and has its own table puts a table pointer here.
            if (member->dataKind == kDataBaseMember && member->type && member->type->tag == kTagBaseClass) {
                covering = static_cast<vSymTypeBaseClass*>(member->type)->base;
                if (covering && bit == start && covering->VTableShape()) return nullptr;
            } else if (bit == start) {
                return member;
            } else {
                covering = AsUDT(member->type);
            }
            // The first member that covers the offset wins and the offset is rebased into it. For
            // example, a member at byte 8 of size 16 and offset 12 continue at offset 4. Without a
            // cover, inner stays null and the walk ends with null.
            if (covering && start <= bit && bit < start + uint64_t{covering->size} * 8) {
                inner = covering;
                offset = static_cast<uint32_t>((bit - start) / 8);
                break;
            }
        }
        udt = inner;
    }
    return nullptr;
}

// The function type that a datum of `type` holds at `offset`: a function
// pointer reached through structure members and array elements. `path`, when
// given, receives the member and element path.
vSymTypeFunctionSignature* SignatureInData(vSymType* type, uint32_t offset, std::string* path) {
    for (int depth = 0; depth < kMaxTypeWalk; ++depth) {
        type = WithoutTypedefs(type);
        if (!type) return nullptr;
        if (type->tag == kTagFunctionType) return static_cast<vSymTypeFunctionSignature*>(type);
        if (IsPointerToFunction(type))
            return static_cast<vSymTypeFunctionSignature*>(static_cast<vSymTypePointer*>(type)->pointee);
        // The member starts exactly at the offset, so the search goes on in its type at offset 0.
        if (type->tag == kTagUDT) {
            vSymTypeData* member = MemberAtOffset(static_cast<vSymTypeUDT*>(type), offset);
            if (!member) return nullptr;
            if (path) *path += "." + member->name;
            type = member->type;
            offset = 0;
        } else if (type->tag == kTagArrayType) {
            auto* array = static_cast<vSymTypeArray*>(type);
            uint32_t elementSize = SizeOf(array->element);
            if (elementSize == 0 || elementSize == kCppNoSize) return nullptr;
            if (path) {
                *path += '[';
                *path += std::to_string(offset / elementSize);
                *path += ']';
            }
            offset %= elementSize;
            type = array->element;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace

// A function symbol without a type is given a new function type whose convention is read from the
// declaration text. That type persists on the symbol, so later calls see it.
vSymTypeFunctionSignature* CppName::Signature(bool withPath) {
    if (!symbol) return nullptr;
    vSymType* type = symbol->GetType();
    if (symbol->tag == kTagFunction) {
        if (type) return type->tag == kTagFunctionType ? static_cast<vSymTypeFunctionSignature*>(type) : nullptr;
        if (!gSymTypes) return nullptr;
        auto* created = gSymTypes->CreateFunctionType(static_cast<uint32_t>(CallingConvention(false)), -1, false, false);
        symbol->SetType(created);
        return created;
    }
    if (symbol->tag != kTagData) return nullptr;
    uint32_t start = symbol->GetAddress();
    // The record's address minus the symbol's start; a record without address, or one not past the
    // start, uses offset 0.
    uint32_t offset = address != 0xFFFFFFFFu && address > start ? address - start : 0;
    std::string path;
    vSymTypeFunctionSignature* signature = SignatureInData(type, offset, withPath ? &path : nullptr);
    if (signature && withPath) name += path;
    return signature;
}

namespace {

// Bounded by both the declared count and the stored argument list, which may differ.
vSymTypeFunctionArg* ArgumentAt(vSymTypeFunctionSignature* signature, int i) {
    if (!signature || i < 0 || i >= signature->declaredCount || i >= signature->arguments.Count()) return nullptr;
    return signature->arguments[i];
}

}  // namespace

int CppName::ArgumentCount() {
    vSymTypeFunctionSignature* signature = Signature();
    return signature ? signature->declaredCount : -1;
}

std::string CppName::ArgumentName(int i) {
    vSymTypeFunctionArg* argument = ArgumentAt(Signature(), i);
    return argument ? argument->name : "arg" + std::to_string(i);
}

void CppName::SetArgumentName(int i, const std::string& argumentName) {
    if (vSymTypeFunctionArg* argument = ArgumentAt(Signature(), i)) argument->name = argumentName;
}

// Only names shift, within the shorter of the declared and stored counts; types stay where they
// are.
void CppName::InsertArgumentName(int i, const std::string& argumentName) {
    vSymTypeFunctionSignature* signature = Signature();
    if (!ArgumentAt(signature, i)) return;
    int last = std::min(signature->declaredCount, signature->arguments.Count()) - 1;
    for (int j = last; j > i; --j) signature->arguments[j]->name = signature->arguments[j - 1]->name;
    signature->arguments[i]->name = argumentName;
}

// -1 when the argument, its type or the return type is missing.
int CppName::ArgumentSize(int i) {
    vSymType* type = nullptr;
    if (i == -1) {
        type = ReturnType();
    } else {
        vSymTypeFunctionArg* argument = ArgumentAt(Signature(), i);
        if (!argument) return -1;
        type = argument->type;
    }
    return type ? static_cast<int>(type->GetSize()) : -1;
}

vSymType* CppName::ArgumentType(int i) {
    if (i == -1) return ReturnType();
    vSymTypeFunctionArg* argument = ArgumentAt(Signature(), i);
    return argument ? argument->type : nullptr;
}

// For -1 the type is set on the signature itself.
void CppName::SetArgumentType(int i, vSymType* type) {
    vSymTypeFunctionSignature* signature = Signature();
    if (i == -1 && signature) signature->SetType(type);
    else if (vSymTypeFunctionArg* argument = ArgumentAt(signature, i)) argument->SetType(type);
}

int CppName::ArgumentFixed(int i) {
    vSymTypeFunctionArg* argument = ArgumentAt(Signature(), i);
    return argument && argument->HasFlag(kSymFixed) ? 1 : 0;
}

// A datum answers with its own type; a function with its signature's return type.
vSymType* CppName::ReturnType() {
    if (kind != 1 && symbol && symbol->tag == kTagData) return symbol->GetType();
    vSymTypeFunctionSignature* signature = Signature();
    return signature ? signature->returnType : nullptr;
}

// Reference is tested before pointer, so a type answering both counts as a reference.
int CppName::PassingCode(int i) {
    vSymType* type = WithoutTypedefs(ArgumentType(i));
    if (!type) return kPassNone;
    if (type->IsReference()) return kPassReference;
    if (type->IsPointer()) return kPassPointer;
    return kPassValue;
}

// An argument without type has size -1 and so counts as fitting. An unknown count of -1 skips the
// loop and leaves i at -1.
std::string CppName::NextRegisterArgument(int& i) {
    int count = ArgumentCount();
    for (int j = i < 0 ? 0 : i; j < count; ++j) {
        vSymType* type = ArgumentType(j);
        if (ArgumentSize(j) < 5 && !(type && type->IsBasicKind(kBasicFloat))) {
            i = j;
            return ArgumentName(j);
        }
    }
    i = -1;
    return {};
}

// A constructor counts as returning a value whatever its signature says.
int CppName::HasReturnValue() {
    if (IsConstructor()) return 1;
    vSymTypeFunctionSignature* signature = Signature();
    vSymType* type = signature ? WithoutTypedefs(signature->returnType) : nullptr;
    if (!type) return -1;
    return type->IsBasicKind(kBasicVoid) ? 0 : 1;
}

// Checked in order: the signature when preferred (Signature may create one), the declaration's own
// convention, a keyword before the argument list, variadic as stdcall, and otherwise a warning.
int CppName::CallingConvention(bool preferSignature) {
    if (!hasPrototype) return -1;
    if (preferSignature) {
        if (vSymTypeFunctionSignature* signature = Signature())
            return static_cast<int32_t>(signature->callingConvention);
    }
    int open = names::ArgumentListOpen(declaration);
    int code = -1;
    if (names::OwnConventionPosition(declaration, open, &code) >= 0) return code;
    std::string beforeArguments = open < 0 ? declaration : declaration.substr(0, static_cast<size_t>(open));
    code = names::FindCallingConvention(beforeArguments);
    if (code >= 0) return code;
    if (isVariadic) return kCallStdcall;
    gMessage.Message(kMsgWarn, "CppName: " + beforeArguments + " - unknown type calling convention!");
    return -1;
}

// The same text search as CallingConvention, without the signature or variadic fallback; the
// position comes from the keyword search's out-parameter.
int CppName::CallingConventionPosition() const {
    if (!hasPrototype) return -1;
    int open = names::ArgumentListOpen(declaration);
    int code = -1;
    int position = names::OwnConventionPosition(declaration, open, &code);
    if (position >= 0) return position;
    names::FindCallingConvention(open < 0 ? std::string_view(declaration)
                                          : std::string_view(declaration).substr(0, static_cast<size_t>(open)),
                                 &position);
    return position;
}
