#include "symbols/vSymTypeData.h"

#include <iterator>

#include "support/text.h"
#include "symbols/vSymTypeCompiland.h"

const char* DataKindName(uint32_t kind) {
    static const char* const kNames[] = {"Unknown", "Local",  "StaticLocal", "Param",    "ObjectPtr", "FileStatic",
                                         "Global",  "Member", "StaticMember", "Constant", "BaseMember"};
    return kind < std::size(kNames) ? kNames[kind] : "";
}

uint32_t vSymTypeData::GetAddress() const {
    return dataKind == kDataFileStatic || dataKind == kDataGlobal ? location[2] : 0;
}

uint32_t vSymTypeData::GetSize() const {
    if (dataKind == kDataMember) return BitLength();
    SymDepthGuard guard;
    if (guard.Exceeded()) return 0;
    return SizeOf(type);
}

// Members and static members keep the access their field list gave them.
uint32_t vSymTypeData::GetAccess() const {
    bool member = dataKind == kDataMember || dataKind == kDataStaticMember;
    return member && StoredAccess() != 0 ? StoredAccess() : kAccessPublic;
}

void vSymTypeData::Detach() {
    if (parent && parent->tag == kTagCompiland) static_cast<vSymTypeCompiland*>(parent)->RemoveChild(this);
}

// "[address ]SymTagData: Name: n, Kind: k, Type: t" then the value of a
// constant, or the offset (when there is no address) and the size.
std::string vSymTypeData::DumpLine() const {
    std::string line;
    uint32_t address = GetAddress();
    if (address) line = text::Format("%08X ", address);
    line += text::Format("%s: Name: %s, Kind: %s, Type: %s", GetTagName(), name.c_str(), DataKindName(dataKind),
                         type ? type->GetTagName() : "NULL");
    if (dataKind == kDataConstant) {
        line += text::Format(", Value: %08X", Value());
    } else {
        if (!address) {
            uint32_t offset = 0;
            if (dataKind == kDataLocal || dataKind == kDataParam) offset = location[2];
            else if (dataKind == kDataMember || dataKind == kDataBaseMember) offset = BitOffset();
            line += text::Format(", Offset: %08X", offset);
        }
        line += text::Format(", Size: %d", static_cast<int>(GetSize()));
    }
    line += "\n";
    constexpr size_t kLineBuffer = 2048;  // the shared line buffer of the original dump
    if (line.size() > kLineBuffer - 1) line.resize(kLineBuffer - 1);
    return line;
}

void vSymTypeData::Dump(host::qfile* file) const { host::qfputs(DumpLine().c_str(), file); }
