#include "operands/ResolveOperand.h"

#include <utility>

#include "host/bytes.h"
#include "host/segment.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "operands/GlobalOperand.h"
#include "operands/MemberPath.h"
#include "operands/Members.h"
#include "operands/OperandFacts.h"
#include "operands/OperandHooks.h"
#include "operands/TypeWalk.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeBasic.h"
#include "vars/DataWidth.h"
#include "vars/HostReal.h"
#include "vars/NumberFormat.h"
#include "vars/PostIncrement.h"

namespace operands {
namespace {

using host::op_t;


// A register's value: a copy of the chain it holds, or a leaf named after it
// when it holds nothing that prints (or is no emulated register).
Var RegisterValue(int32_t number) {
    Var value;
    if (Var* chain = RegisterChain(number)) value = *chain;
    bool empty = value.state == kVarEmpty ||
                 (value.IsSingle() && value.name.empty() && !value.IsConstant() && !value.phrase && !value.phraseSource);
    if (empty) value.SetName(RegisterName(number), kVarRegister);
    return value;
}

void MakeConstant(Var& target, uint32_t value, int32_t addressing, int32_t wholeObject) {
    uint8_t width = target.dataType;
    target.SetConstant(int32_t(value));
    target.dataType = width;
    target.addressing = addressing;
    target.wholeObject = wholeObject;
}

vSymType* PointerTo(vSymType* type) { return type && gSymTypes ? gSymTypes->CreatePointer(type, false) : nullptr; }

// --- registers and immediates ------------------------------------------------

void ResolveRegister(Var& target, const op_t& op, int32_t addressing, int32_t wholeObject) {
    int32_t number = int32_t(op.reg) + (op.reg < 8 && op.dtyp == host::dt_dword ? 8 : 0);
    target = RegisterValue(number);
    target.dataType = op.dtyp;
    if (addressing) target.addressing = addressing;
    if (wholeObject) target.wholeObject = 1;
}

void ResolveImmediate(Var& target, const op_t& op, int32_t addressing, int32_t wholeObject) {
    uint32_t value = op.value;
    CppName* record = IsDataAddress(value) || IsCodeAddress(value) ? GlobalAt(value) : nullptr;
    if (!record) {
        MakeConstant(target, value, addressing, wholeObject);
        return;
    }
    NameGlobal(target, *record, value);
    if (target.typeRef.index != 0) DescendToOffset(target, target.typeRef.index, 1, false);
    target.addressing = IsArrayType(target.Type()) ? kAddrElement : addressing;
    target.wholeObject = 1;
    if (!text::StartsWith(record->name, "std::")) RecordReference(value);
}

// --- memory at an address ----------------------------------------------------

// A floating constant of the runtime ("__real@..."): its value read from
// the image. False for a width that is no floating value.
bool ReadRealConstant(Var& target, uint32_t address) {
    const char* typeName = nullptr;
    std::string text;
    if (target.dataType == host::dt_float || target.dataType == host::dt_dword) {
        text = FormatFloatBits(host::get_long(address), 9);
        typeName = "float";
    } else if (target.dataType == host::dt_double || target.dataType == host::dt_qword) {
        text = HostRealText(host::get_long(address), host::get_long(address + 4));
        typeName = "double";
    }
    if (text.empty()) return false;
    uint8_t width = target.dataType;
    target.SetName(text, kVarFloat);
    target.dataType = width;
    target.typeRef.type = gSymTypes ? gSymTypes->FindType(kTagBaseType, typeName) : nullptr;
    return true;
}

// An import slot: the function or datum it imports, by address.
void ResolveImport(Var& target, CppName& record) {
    vSymType* type = record.kind == 1 ? static_cast<vSymType*>(record.Signature())
                                      : record.symbol ? record.symbol->GetType() : nullptr;
    target.wholeObject = 0;
    target.addressing = record.kind == 1 ? kAddrPointer : kAddrAddress;
    target.typeRef = TypeRef{PointerTo(type), nullptr, -1};
}

void ResolveAbsoluteAddress(Var& target, uint32_t address);

void ResolveMemory(Var& target, const op_t& op) {
    uint32_t address = op.addr;
    if (address == 0) return;  // an empty leaf
    CppName* record = host::getseg(address) ? GlobalAt(address) : nullptr;
    if (!record) {
        ResolveAbsoluteAddress(target, address);
        return;
    }
    NameGlobal(target, *record, address);
    if (record->isImport) {
        ResolveImport(target, *record);
        return;
    }
    if (record->isRealConstant && ReadRealConstant(target, address)) return;
    int64_t offset = target.typeRef.index;
    vSymType* before = target.Type();
    DescendToOffset(target, offset, AccessBytes(target), true);
    if (target.Type() != before) target.addressing = kAddrMemory;
    target.wholeObject = 0;
}

// --- memory indexed by a register --------------------------------------------

void ResolveIndexedMemory(Var& target, const op_t& op) {
    uint32_t address = op.addr;
    int32_t scale = IndexScale(op);
    Var index = RegisterValue(IndexRegister(op));
    CppName* record = IsDataAddress(address) || IsCodeAddress(address) ? GlobalAt(address) : nullptr;
    if (!record) {
        // A table outside the program's data and code, addressed by the register.
        uint8_t width = target.dataType;
        target = index;
        target.dataType = width;
        if (scale != 0) {
            if (int32_t(SizeOf(target.Type())) == scale) address /= uint32_t(scale);
            else target.Append(kOpMul, scale);
        }
        target.Append(kOpAdd, int32_t(address));
        return;
    }
    NameGlobal(target, *record, address);
    IndexAt(target, kOpDot, target.Type(), index, scale, target.typeRef.index, AccessBytes(target));
}

// --- memory through a base register ------------------------------------------

// The operator that joins a base of that type and what is read through it
// (kOpNone for address arithmetic).
int AccessorFor(vSymType* type) {
    type = WithoutTypedefs(type);
    if (!type) return kOpNone;
    if (type->tag == kTagPointerType) {
        bool structure = StructureOf(type->GetType()) != nullptr;
        if (type->IsReference()) return structure ? kOpDot : kOpIndex;
        return structure ? kOpArrow : kOpIndex;
    }
    if (type->tag == kTagArrayType) return kOpIndex;
    if (type->tag == kTagUDT) return kOpDot;
    if (IsVftableType(type)) return kOpArrow;
    return kOpNone;
}

struct BasedOperand {
    Var base;
    Var index;
    bool hasIndex = false;
    bool sameRegister = false;
    int32_t scale = 0;
    int64_t displacement = 0;
    int32_t width = 0;
};

// base + index * scale + displacement, dereferenced: the access is plain
// address arithmetic on a base that is a number (or of no usable type).
void AddressArithmetic(Var& target, const BasedOperand& o) {
    vSymType* baseType = o.base.Type();
    if (Compiling()) {
        if (!baseType && o.base.name == "__$VarStack" && !QuietResolution())
            gMessage.Message(kMsgWarn, "Var: oDispl without type!");
        else if (baseType && !baseType->IsBasic() && !baseType->IsEnum())
            gMessage.Message(kMsgWarn, "Var: oDispl exact var!");
    }
    uint8_t width = target.dataType;
    target = o.base;
    target.dataType = width;
    if (o.hasIndex) {
        if (o.sameRegister) {
            target.Append(kOpMul, o.scale ? o.scale + 1 : 2);
        } else {
            Var term = o.index;
            if (o.scale) term.Append(kOpMul, o.scale);
            target.Append(kOpAdd, term);
        }
    }
    if (o.displacement > 0) target.Append(kOpAdd, int32_t(o.displacement));
    if (o.displacement < 0) target.Append(kOpSub, int32_t(-o.displacement));
    if (IsPointerType(baseType) && baseType->IsVoidPointer()) return;

    // The base is used as a pointer to a datum of the access width; a
    // symbol it was read from that may be retyped learns that type.
    vSymType* datum = DefaultTypeOfWidth(target.dataType);
    vSymType* pointer = PointerTo(datum);
    const TypeRef& from = o.base.typeRef;
    if (from.owner && !from.owner->HasFlag(kSymFixed)) RetypeOwner(from, pointer, nullptr);
    target.typeRef.type = pointer;
    AppendIndex(target, Var(0));
    target.typeRef = TypeRef{datum, pointer, 0};
    target.kind = kVarStackIndex;
}

// The operand's `[base + index*scale + disp]` through a base of element type
// (a pointer, an array or a reference to a non-structure).
void ElementAccess(Var& target, const BasedOperand& o, bool isThis) {
    vSymType* sequence = WithoutTypedefs(target.Type());
    vSymType* element = sequence->GetType();
    int64_t size = SizeOf(element);
    if (size <= 0) {
        // No element size: no index, the access stays address arithmetic.
        AddressArithmetic(target, o);
        return;
    }
    int64_t d = o.displacement;
    if (isThis && d < 0) {
        AppendIndex(target, Var(int32_t(d)));
        target.typeRef = TypeRef{element, sequence, 0};
        return;
    }
    // Floor division: a negative displacement is a negative element and a
    // positive remainder.
    int64_t number = d / size;
    int64_t remainder = d % size;
    if (remainder < 0) {
        number -= 1;
        remainder += size;
    }
    if (o.hasIndex) {
        IndexBy(target, o.index, o.scale, number);
    } else {
        AppendIndex(target, Var(int32_t(number)));
        target.typeRef = TypeRef{element, sequence, 0};
    }
    DescendToOffset(target, remainder, o.width, true);
}

// `[base + disp]` through a structure or a pointer to one: the member at the
// displacement, joined by the accessor; with an index register the member
// is an array the register indexes.
void MemberAccess(Var& target, const BasedOperand& o, int accessor) {
    vSymType* type = WithoutTypedefs(target.Type());
    vSymType* structure = type && type->tag == kTagPointerType ? type->GetType() : type;
    if (o.hasIndex) {
        IndexAt(target, accessor, structure, o.index, o.scale, o.displacement, o.width);
        return;
    }
    TypeRef ref = target.typeRef;
    ref.type = structure;
    MemberLookup found;
    if (!FindReadMember(target, ref, o.displacement, o.width, &found)) {
        // No structure to search (a virtual table) or no class large enough.
        ref = TypeRef{DefaultTypeOfWidth(target.dataType), StructureOf(structure), int32_t(o.displacement)};
        found.name = SyntheticMemberName(o.displacement);
    }
    AppendMemberPath(target, accessor, found.name, ref);
}

void ResolveBased(Var& target, const op_t& op, int32_t addressing) {
    BasedOperand o;
    o.width = AccessBytes(target);
    int32_t baseNumber = BaseRegister(op);
    int32_t indexNumber = IndexRegister(op);
    o.base = RegisterValue(baseNumber);
    o.hasIndex = indexNumber >= 0;
    o.sameRegister = o.hasIndex && indexNumber == baseNumber;
    o.scale = IndexScale(op);
    if (o.hasIndex) o.index = RegisterValue(indexNumber);
    o.displacement = op.type == host::o_displ ? int64_t(int32_t(op.addr)) : 0;
    if (o.hasIndex && o.scale == 0 && (IsPointerType(o.index.Type()) || IsArrayType(o.index.Type())))
        std::swap(o.base, o.index);

    uint32_t address = uint32_t(o.displacement);
    CppName* record = op.type == host::o_displ && IsDataAddress(address) ? GlobalAt(address) : nullptr;
    if (record) {
        // A global indexed by the registers.
        NameGlobal(target, *record, address);
        if (!record->className.empty() && gSymTypes) {
            if (vSymType* owner = gSymTypes->FindType(kTagUDT, record->className)) target.typeRef.owner = owner;
        }
        target.state = kVarMovedFrom;
        IndexAt(target, kOpDot, target.Type(), o.hasIndex ? o.index : o.base, o.hasIndex ? o.scale : 0,
                target.typeRef.index, o.width);
    } else {
        int accessor = AccessorFor(o.base.Type());
        bool isThis = IsThis(o.base);
        uint8_t width = target.dataType;
        target = o.base;
        target.dataType = width;
        if (accessor == kOpNone && o.base.wholeObject && o.base.addressing == kAddrMemory && !o.hasIndex &&
            o.displacement == 0) {
            // The register holds the address of a member or element (an
            // addition to a typed pointer made it): the datum itself.
        } else if (accessor == kOpNone) {
            AddressArithmetic(target, o);
        } else if (accessor == kOpIndex) {
            if (!o.hasIndex && o.displacement == 0) {
                vSymType* sequence = WithoutTypedefs(target.Type());
                AppendIndex(target, Var(0));  // a plain dereference
                target.typeRef = TypeRef{sequence->GetType(), sequence, 0};
            } else {
                ElementAccess(target, o, isThis);
            }
        } else {
            MemberAccess(target, o, accessor);
        }
    }
    target.addressing = addressing ? addressing : kAddrMemory;
    target.wholeObject = 0;
    if (Compiling()) NotePendingDereference(target);
}

void ResolveAbsoluteAddress(Var& target, uint32_t address) {
    BasedOperand o;
    o.width = AccessBytes(target);
    o.base.SetConstant(int32_t(address));
    AddressArithmetic(target, o);
}

}  // namespace

void ResolveOperand(Var& target, const host::op_t& op, int32_t addressing, int32_t wholeObject) {
    target.Reset();
    target.dataType = op.dtyp;
    switch (op.type) {
        case host::o_reg:
            ResolveRegister(target, op, addressing, wholeObject);
            break;
        case host::o_imm:
            ResolveImmediate(target, op, addressing, wholeObject);
            break;
        case host::o_mem:
            if (IndexRegister(op) >= 0) ResolveIndexedMemory(target, op);
            else ResolveMemory(target, op);
            break;
        case host::o_phrase:
        case host::o_displ:
            ResolveBased(target, op, addressing);
            break;
        default:
            break;
    }
    target.dataType = op.dtyp;
}

}  // namespace operands
