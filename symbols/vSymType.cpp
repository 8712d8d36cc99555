/*
 * Supplies the base class's default answers (empty, null or false) for subclasses to override. It
 * also holds the unqualified-name helper, the renaming of named objects, and the helpers that
 * compare types and reach a UDT through typedefs.
 */
#include "symbols/vSymType.h"

#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeBasic.h"
#include "symbols/vSymTypeUDT.h"

const char* vSymType::GetTagName() const { return "SymTagNull"; }

std::string vSymType::GetDeclaration(const std::string&, int) const { return {}; }

void vSymType::SetName(const std::string&) {}

void vSymType::SetType(vSymType*) {}

vSymType* vSymType::StripDeclarators(TypeDeclaratorList&) { return nullptr; }

// By default any two objects with the same tag count as equal; subclasses that carry a kind field
// narrow this.
bool vSymType::IsEqual(const vSymType* other) const { return other && other->tag == tag; }

vSymType* vSymType::GetChild(int) const { return nullptr; }

bool vSymType::IsBasicKind(uint32_t) const { return false; }

bool vSymType::IsPointerTo(uint32_t) const { return false; }

bool vSymType::IsReferenceTo(uint32_t) const { return false; }

void vSymType::Dump(host::qfile* file) const {
    host::qfputs(text::FormatBounded(256, "%s: ----------\n", GetTagName()).c_str(), file);
}

void vSymType::PrintDeclaration(host::qfile*, int, const std::string&) const {}

// Example: "ns::Foo" gives "Foo", while "ns::Vec<int>" is returned whole.
std::string ShortNameOf(const std::string& name) {
    if (name.find('<') != std::string::npos) return name;
    size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string vSymTypeHashTable::GetShortName() const { return ShortNameOf(name); }

void vSymTypeHashTable::SetName(const std::string& newName) {
    // Empty names and names without the leading '?' are ignored. Without a registry the field is
    // set directly; otherwise the registry's Rename makes the change.
    if (newName.empty() || newName[0] != '?') return;
    vMsSymType* registry = Owner();
    if (!registry) {
        name = newName;
        return;
    }
    registry->Rename(this, newName);
}

bool SameType(const vSymType* a, const vSymType* b) {
    if (a == b) return true;
    return a && b && a->IsEqual(b);
}

vSymTypeUDT* AsUDT(vSymType* type) {
    // At most 64 hops. A chain typedef -> typedef -> UDT ends on the third pass, while a longer
    // chain or a typedef cycle yields null.
    for (int hops = 0; type && hops < 64; ++hops) {
        if (type->tag == kTagUDT) return static_cast<vSymTypeUDT*>(type);
        if (type->tag != kTagTypedef) return nullptr;
        type = static_cast<vSymTypeTypedef*>(type)->underlying;
    }
    return nullptr;
}
