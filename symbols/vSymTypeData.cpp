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
// Written without format strings: the dump covers every data symbol.
std::string vSymTypeData::DumpLine() const {
    auto put = [](std::string& out, const char* text) { out += text ? text : "(null)"; };
    std::string line;
    uint32_t address = GetAddress();
    if (address) {
        text::AppendHex(line, address, 8);
        line += ' ';
    }
    put(line, GetTagName());
    line += ": Name: ";
    put(line, name.c_str());
    line += ", Kind: ";
    put(line, DataKindName(dataKind));
    line += ", Type: ";
    put(line, type ? type->GetTagName() : "NULL");
    if (dataKind == kDataConstant) {
        line += ", Value: ";
        text::AppendHex(line, Value(), 8);
    } else {
        if (!address) {
            uint32_t offset = 0;
            if (dataKind == kDataLocal || dataKind == kDataParam) offset = location[2];
            else if (dataKind == kDataMember || dataKind == kDataBaseMember) offset = BitOffset();
            line += ", Offset: ";
            text::AppendHex(line, offset, 8);
        }
        line += ", Size: ";
        text::AppendDecimal(line, static_cast<int>(GetSize()));
    }
    line += "\n";
    constexpr size_t kLineBuffer = 2048;  // the shared line buffer of the original dump
    if (line.size() > kLineBuffer - 1) line.resize(kLineBuffer - 1);
    return line;
}

void vSymTypeData::Dump(host::qfile* file) const { host::qfputs(DumpLine().c_str(), file); }
