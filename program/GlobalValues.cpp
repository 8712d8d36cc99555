/*
 * Renders a global's initial value as a flat sequence of constant phrases by walking its type
 * recursively over the analysed program's bytes. Render dispatches on the type with typedefs
 * stripped. Arrays repeat over their elements or become one string literal, structures visit their
 * members, and pointers, enums and basic types each read a single scalar. Every recursive call
 * narrows `end` to the part being rendered, so a member never reads past its own bytes; bytes
 * beyond `end` simply yield no constant. Depth counts nested arrays and structures and is capped
 * by kMaxValueDepth.
 */
#include "program/GlobalValues.h"

#include <algorithm>
#include <string>

#include "cpp/Phrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "host/bytes.h"
#include "messages/zMessage.h"
#include "operands/TypeWalk.h"
#include "program/ModuleEntities.h"
#include "support/text.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypePointer.h"
#include "symbols/vSymTypeUDT.h"
#include "vars/HostReal.h"
#include "vars/StringLiteral.h"

namespace {

// Addresses are computed in 64 bits: an element or member far beyond the
// image never wraps round to an address that can be read.
class ValueRenderer {
public:
    // Holds the entity by reference, so the entity must outlive the renderer; the renderer only
    // appends to its initial values.
    explicit ValueRenderer(vCppData& entity) : entity_(entity) {}

    int Render(vSymType* type, uint64_t address, uint64_t end, int depth) {
        // A returned 0 makes every caller up the recursion return 0 as well, while the constants
        // already appended stay.
        if (!type) {
            gMessage.Message(kMsgWarn, text::Format("CppData: (0x%08X) Values without type!", Low(address)));
            return 0;
        }
        // A depth beyond the cap returns 0 without a warning.
        if (depth > kMaxValueDepth) return 0;
        vSymType* plain = operands::WithoutTypedefs(type);
        if (plain && plain->tag == kTagArrayType)
            return RenderArray(static_cast<vSymTypeArray&>(*plain), address, end, depth);
        // The scalar renderers receive the original type, typedefs included, so each constant
        // keeps the typedef; only the dispatch uses the stripped type.
        if (plain && plain->IsPointer()) return RenderPointer(type, address, end);
        if (plain && plain->IsEnum()) return RenderNumber(type, address, end, 4, false);
        if (plain && plain->tag == kTagBaseType) return RenderBasic(type, address, end);
        if (plain && plain->tag == kTagUDT) return RenderStructure(static_cast<vSymTypeUDT&>(*plain), address, end, depth);
        gMessage.Message(kMsgWarn, text::Format("CppData: %s (0x%08X) Unhandled type values!",
                                                (plain ? plain : type)->GetTagName(), Low(address)));
        return 0;
    }

private:
    // Truncation to 32 bits happens only when bytes are read or printed; every range check uses
    // the full 64-bit value.
    static uint32_t Low(uint64_t address) { return static_cast<uint32_t>(address); }

    // Every constant goes through here, so the call order is the order of the initial values.
    void Append(vPhrase* phrase) { entity_.initialValues.push_back(phrase); }

    // The n bytes at the address end in their only zero byte.
    static bool IsExactString(uint32_t address, uint32_t n) {
        // For example, n = 4 over "abc\0" passes, while "ab\0\0" fails because byte 2 is zero too;
        // n = 0 is never a string.
        if (n == 0 || host::get_byte(address + n - 1) != 0) return false;
        for (uint32_t i = 0; i + 1 < n; ++i)
            if (host::get_byte(address + i) == 0) return false;
        return true;
    }

    int RenderArray(vSymTypeArray& array, uint64_t address, uint64_t end, int depth) {
        vSymType* element = array.element;
        // A negative count is treated as zero, so such an array renders nothing and succeeds.
        const uint64_t count = array.count > 0 ? static_cast<uint64_t>(array.count) : 0;
        vSymType* elementPlain = operands::WithoutTypedefs(element);
        // The literal is used only when the whole array lies below `end` and its bytes are an
        // exact string; otherwise the chars are rendered one by one as numbers.
        if (elementPlain && elementPlain->IsBasicKind(kBasicChar) && count > 0 && address + count <= end &&
            IsExactString(Low(address), static_cast<uint32_t>(count))) {
            Append(new vCppVariable(ReadLiteralText(Low(address), false), kVarString));
            return 1;
        }
        // With no element type, Render is called with null so that it warns and returns 0.
        if (!element) return Render(nullptr, address, end, depth + 1);
        const uint64_t size = element->GetSize();
        // A zero-sized element would never advance the address, so nothing is rendered and the
        // array counts as success.
        if (size == 0) return 1;
        for (uint64_t i = 0; i < count; ++i) {
            // For example, 3 elements of 4 bytes at 0x1000 with end 0x1008: the elements at 0x1000
            // and 0x1004 render, and the third would reach 0x100C, so the loop stops there.
            const uint64_t at = address + i * size;
            if (at + size > end) break;  // the rest of the array is not in the image's data
            if (!Render(element, at, at + size, depth + 1)) return 0;
        }
        return 1;
    }

    // One constant of `bytes` bytes, shown as `type` shows it; `signExtend`
    // for the signed types narrower than the constant.
    int RenderNumber(vSymType* type, uint64_t address, uint64_t end, uint32_t bytes, bool signExtend) {
        // Any width other than 1 or 2 reads 4 bytes.
        if (address + bytes > end) return 1;  // not in the image's data: left out
        const uint32_t at = Low(address);
        int32_t value = 0;
        switch (bytes) {
        // Without sign extension the byte widens with zero bits: 0xFF gives 255 for unsigned char
        // and -1 for a signed char.
        case 1: value = signExtend ? int8_t(host::get_byte(at)) : host::get_byte(at); break;
        case 2: value = signExtend ? int16_t(host::get_word(at)) : host::get_word(at); break;
        // A float also reaches this case: its 32 bits are kept as an integer, paired with the
        // float type.
        default: value = static_cast<int32_t>(host::get_long(at)); break;
        }
        Append(new vCppVariable(value, TypeRef{type}));
        return 1;
    }

    // 0 prints as NULL; an address as a constant cast to the pointer type
    // (a function pointer's type has no cast text: the address alone).
    int RenderPointer(vSymType* type, uint64_t address, uint64_t end) {
        // Fewer than 4 bytes before `end` appends nothing and still succeeds.
        if (address + 4 > end) return 1;
        const uint32_t value = host::get_long(Low(address));
        // Zero goes through RenderNumber and so carries the pointer type; a non-zero value becomes
        // a constant with no type of its own.
        if (value == 0) return RenderNumber(type, address, end, 4, false);
        auto* constant = new vCppVariable(static_cast<int32_t>(value));
        vSymType* pointee = operands::WithoutTypedefs(operands::PointeeOf(operands::WithoutTypedefs(type)));
        // No cast prefix is attached when the pointee is a function type or cannot be found.
        if (pointee && pointee->tag != kTagFunctionType) {
            constant->prefix = new vPhraseList;
            // The cast is built from the declared pointer type, typedef included.
            constant->prefix->Append(new vCppDeclare(type, 1));
        }
        Append(constant);
        return 1;
    }

    int RenderBasic(vSymType* type, uint64_t address, uint64_t end) {
        auto& basic = static_cast<vSymTypeBasic&>(*operands::WithoutTypedefs(type));
        // The signedness of char is decided by the type's name text, so a kBasicChar named
        // "unsigned char" is zero-extended.
        const bool isUnsigned = text::StartsWith(basic.name, "unsigned");
        switch (basic.basicKind) {
        case kBasicChar: return RenderNumber(type, address, end, 1, !isUnsigned);
        case kBasicBool: return RenderNumber(type, address, end, 1, false);
        case kBasicShort: return RenderNumber(type, address, end, 2, true);
        case kBasicUShort: return RenderNumber(type, address, end, 2, false);
        case kBasicInt:
        case kBasicLong:
        // These kinds read all 32 bits, so no sign extension is needed.
        case kBasicFloat: return RenderNumber(type, address, end, 4, false);
        case kBasicUInt:
        case kBasicULong: {
            if (address + 4 > end) return 1;
            // Decimal text would show the top bit as a minus sign.
            const uint32_t value = host::get_long(Low(address));
            // For example, 0x7FFFFFFF stays decimal, while 0x80000000 becomes the untyped name
            // text "0x80000000".
            if (value < 0x80000000u) return RenderNumber(type, address, end, 4, false);
            Append(new vCppVariable(text::Format("0x%08X", value), kVarName, TypeRef{}));
            return 1;
        }
        case kBasicDouble: {
            if (address + 8 > end) return 1;
            // The two 32-bit words, the lower address first, go to HostRealText; when it returns
            // empty text, "0.0" is used.
            std::string text = HostRealText(host::get_long(Low(address)), host::get_long(Low(address) + 4));
            Append(new vCppVariable(text.empty() ? std::string("0.0") : text, kVarFloat));
            return 1;
        }
        default:
            // Any other basic kind warns and stops the walk with 0.
            gMessage.Message(kMsgWarn, text::Format("CppData: %s (0x%08X) Unhandled type values!", basic.GetTagName(),
                                                    Low(address)));
            return 0;
        }
    }

    // A signed integer type: its bit-field values are sign-extended.
    static bool IsSignedInteger(vSymType* type) {
        vSymType* plain = operands::WithoutTypedefs(type);
        if (!plain) return false;
        // Enums count as signed here, so an enum bit field with its top bit set comes out
        // negative.
        if (plain->IsEnum()) return true;
        if (plain->tag != kTagBaseType) return false;
        auto& basic = static_cast<vSymTypeBasic&>(*plain);
        switch (basic.basicKind) {
        case kBasicChar: return !text::StartsWith(basic.name, "unsigned");
        case kBasicShort:
        case kBasicInt:
        case kBasicLong: return true;
        default: return false;
        }
    }

    // A member narrower than its type: the bits it holds, from the bytes
    // that cover them.
    static bool IsBitField(const vSymTypeData& member, vSymType* type) {
        // For example, a 3-bit member of a 4-byte int is a bit field, while a 32-bit member of an
        // int is not (its length equals the width) and renders as a whole value.
        const uint64_t length = member.BitLength();
        vSymType* plain = operands::WithoutTypedefs(type);
        return member.dataKind == kDataMember && plain && (plain->tag == kTagBaseType || plain->IsEnum()) &&
               length > 0 && length <= 32 && length < uint64_t{SizeOf(type)} * 8;
    }

    void RenderBitField(vSymType* type, uint64_t address, uint64_t end, uint64_t bitOffset, uint32_t length) {
        // Example: bitOffset 13 and length 5 give first = address + 1, shift 5 and bytes = (5 + 5
        // + 7) / 8 = 2. The two bytes are assembled with the lower address in the low bits,
        // shifted right 5 and masked to 5 bits.
        const uint64_t first = address + bitOffset / 8;
        const uint32_t shift = static_cast<uint32_t>(bitOffset % 8);
        const uint32_t bytes = (shift + length + 7) / 8;
        // When the field's bytes pass `end`, nothing is appended.
        if (first + bytes > end) return;  // not in the image's data: left out
        uint64_t raw = 0;
        for (uint32_t i = 0; i < bytes; ++i) raw |= uint64_t{host::get_byte(Low(first + i))} << (8 * i);
        const uint64_t mask = (uint64_t{1} << length) - 1;
        uint64_t value = (raw >> shift) & mask;
        // Sign extension sets every bit above the field: a 3-bit field holding 0b101 becomes -3
        // for a signed type and stays 5 otherwise.
        if (IsSignedInteger(type) && (value >> (length - 1)) != 0) value |= ~mask;
        Append(new vCppVariable(static_cast<int32_t>(value), TypeRef{type}));
    }

    // The members in offset order (a union's in the order they were
    // declared); one that starts inside a member already rendered is skipped.
    // A bit field is its own value, not the whole word that holds it.
    int RenderStructure(vSymTypeUDT& udt, uint64_t address, uint64_t end, int depth) {
        const int32_t size = static_cast<int32_t>(udt.size);
        // A size that is zero or negative as int32 renders nothing and succeeds.
        if (size <= 0) return 1;
        // The structure's end, clipped to the caller's end, bounds every member.
        const uint64_t limit = std::min(end, address + static_cast<uint64_t>(size));
        uint64_t doneBits = 0;
        for (vSymTypeData* member : udt.members) {
            if (!member) continue;
            const uint64_t startBits = member->BitOffset();
            // doneBits is the bit just past the last rendered member, so members overlapping it
            // are skipped. For example, in a union of int and char at offset 0, the int sets
            // doneBits to 32 and the char at bit 0 is skipped.
            if (startBits < doneBits) continue;
            const uint64_t start = startBits / 8;
            // The first member at or beyond the structure's size or the readable limit ends the
            // loop, so later members are not examined.
            if (start >= static_cast<uint64_t>(size) || address + start >= limit) break;
            vSymType* type = member->type;
            // A base-class member is rendered through the type that its symbol's GetType returns.
            if (member->dataKind == kDataBaseMember) type = type ? type->GetType() : nullptr;
            if (IsBitField(*member, type)) {
                RenderBitField(type, address, limit, startBits, member->BitLength());
                // A bit field advances doneBits only by its own bits, so the next field in the
                // same word still renders.
                doneBits = startBits + member->BitLength();
                continue;
            }
            const uint64_t at = address + start;
            const uint64_t memberSize = SizeOf(type);
            // The member's range is clipped to the structure's limit.
            if (!Render(type, at, std::min(limit, at + memberSize), depth + 1)) return 0;
            // After a whole member, doneBits moves to its byte end; for example, a 4-byte member
            // at offset 8 sets it to 96.
            doneBits = (start + memberSize) * 8;
        }
        return 1;
    }

    vCppData& entity_;
};

}  // namespace

int RenderValue(vCppData& entity, vSymType* type, uint32_t address, uint32_t end) {
    // A fresh renderer is made for each call, starting at depth 0, so the cap counts only the
    // nesting below this value.
    return ValueRenderer(entity).Render(type, address, end, 0);
}
