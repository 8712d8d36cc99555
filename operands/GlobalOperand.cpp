#include "operands/GlobalOperand.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "host/functions.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "names/CurrentFunction.h"
#include "operands/MemberPath.h"
#include "operands/Members.h"
#include "operands/OperandFacts.h"
#include "operands/OperandHooks.h"
#include "operands/TypeWalk.h"
#include "symbols/vMsSymType.h"

namespace operands {
namespace {

constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

// The start of the record's symbol (the record's own address for a symbol
// made without one).
uint32_t SymbolStart(const CppName* record) {
    uint32_t start = record->symbol ? record->symbol->GetAddress() : 0;
    return start != 0 ? start : record->address;
}

// Whether the function being decompiled is a method of `className` or of a
// class derived from it.
bool InMethodOf(const std::string& className) {
    if (className.empty()) return false;
    std::string current = names::CurrentFunctionClassName();
    if (current.empty()) return false;
    if (current == className) return true;
    vSymTypeUDT* udt = gSymTypes ? AsUDT(gSymTypes->FindType(kTagUDT, current)) : nullptr;
    return udt && udt->IsDerivedFrom(className);
}

// The element number written inside the first brackets of a member path.
int64_t BracketNumber(const std::string& path, size_t open, size_t close) {
    return std::strtoll(path.substr(open + 1, close - open - 1).c_str(), nullptr, 10);
}

// The name record of the global at `address`. In the code only the start of
// a function has one: a record asked for elsewhere (a jump table inside a
// function) would make a function there.
CppName* GlobalRecord(uint32_t address) {
    bool code = IsCodeAddress(address);
    if (code) {
        const host::func_t* function = host::get_func(address);
        if (!function || function->startEA != address) return nullptr;
    }
    CppName* record = GetCppName(address, code ? 1 : 0, 0);
    return record && !record->name.empty() ? record : nullptr;
}

}  // namespace

CppName* GlobalAt(uint32_t address) {
    CppName* record = GlobalRecord(address);
    if (!record) return nullptr;
    uint32_t start = SymbolStart(record);
    if (address == start) return record;
    if (!record->symbol || address < start || record->kind == 1 || record->symbol->tag == kTagFunction) return nullptr;
    uint32_t size = record->symbol->GetSize();
    return size != 0 && size != kUnknownSize && address - start < size ? record : nullptr;
}

void NameGlobal(Var& target, CppName& record, uint32_t address) {
    uint8_t width = target.dataType;
    target.SetName(InMethodOf(record.className) ? record.UnqualifiedName() : record.name, kVarName);
    target.dataType = width;
    target.entity = &record;
    vSymType* symbol = record.symbol;
    vSymType* type = symbol ? symbol->GetType() : nullptr;
    if (record.kind == 1 && !type) type = record.Signature();
    target.typeRef = TypeRef{type, symbol, int32_t(address - SymbolStart(&record))};
}

bool DescendToOffset(Var& target, int64_t offset, int32_t width, bool fitWidth) {
    for (int depth = 0; depth < kMaxTypeDepth; ++depth) {
        vSymType* type = WithoutTypedefs(target.Type());
        if (!type) return true;
        bool fits = !fitWidth || int64_t(SizeOf(type)) == width;
        if (type->tag == kTagArrayType) {
            int64_t size = SizeOf(type->GetType());
            // An element size of 0 gives no index: the access stays at the array.
            if ((offset == 0 && fits) || size <= 0 || offset < 0) return true;
            AppendIndex(target, Var(int32_t(offset / size)));
            target.typeRef = TypeRef{type->GetType(), type, 0};
            target.addressing = kAddrElement;
            offset %= size;
            continue;
        }
        if (!StructureOf(type) || (offset == 0 && fits)) return true;
        TypeRef ref = target.typeRef;
        ref.type = type;
        MemberLookup found;
        if (!FindReadMember(target, ref, offset, width, &found)) return false;
        AppendMemberPath(target, kOpDot, found.name, ref);
        if (found.answer == kPathNone) return false;
        if (found.answer == kPathNarrower) return true;
        // Inside an element without parts the walk goes on in the element.
        offset = found.answer == kPathUnnamed && !MemberSearchResult().empty() ? MemberSearchResult().back().index : 0;
    }
    return true;
}

void IndexAt(Var& target, int accessor, vSymType* type, const Var& index, int32_t scale, int64_t offset,
             int32_t width) {
    type = WithoutTypedefs(type);
    int64_t element = 0;    // the element number the offset adds to the index
    int64_t remainder = 0;  // bytes left inside the element
    std::string rest;       // members inside the element named by the path
    TypeRef restRef;
    if (StructureOf(type)) {
        TypeRef ref = target.typeRef;
        ref.type = type;
        MemberLookup found;
        FindMember(target, ref, offset, 1, 1, &found);
        std::vector<TypeRef> steps = MemberSearchResult();
        size_t open = found.name.find('[');
        size_t close = open == std::string::npos ? open : found.name.find(']', open);
        if (found.answer != kPathNone && close != std::string::npos && !steps.empty()) {
            // "a.b[k].c": the array a.b, element k, then the members c.
            vSymType* array = steps.front().owner;
            element = BracketNumber(found.name, open, close);
            remainder = steps.front().index;
            rest = found.name.substr(close + 1);
            restRef = ref;
            int64_t arrayStart = found.offset - element * int64_t(SizeOf(array ? array->GetType() : nullptr)) - remainder;
            AppendMemberPath(target, accessor, found.name.substr(0, open),
                             TypeRef{array, found.structure, int32_t(arrayStart)});
        } else {
            AppendMemberPath(target, accessor, found.name, ref);
        }
    } else if (type && type->tag == kTagArrayType) {
        int64_t size = SizeOf(type->GetType());
        if (size > 0 && offset > 0) {
            element = offset / size;
            remainder = offset % size;
        }
    }
    IndexBy(target, index, scale, element);
    if (!rest.empty() && rest[0] == '.') {
        AppendMemberPath(target, kOpDot, rest.substr(1), restRef);
    } else if (!DescendToOffset(target, remainder, width, true) && Compiling()) {
        gMessage.Message(kMsgWarn, "Var: oMem (Sib) - not found correct array type!");
    }
    target.addressing = kAddrMemory;
    target.wholeObject = 0;
}

}  // namespace operands
