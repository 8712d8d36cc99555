// Member search over the structures of real compiler output: every data
// member of every structure in the program databases of the test programs
// and of the Visual C++ corpus is found by its own offset and width, and a
// damaged database is walked without a hang or a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <random>

#include "debuginfo/CvTypeLeaves.h"
#include "debuginfo/vCVInfo.h"
#include "operands/MemberPath.h"
#include "tests/debuginfo/PdbTestSupport.h"

namespace {

using namespace operands;
namespace fs = std::filesystem;

std::vector<std::string> Databases() {
    std::vector<std::string> paths;
    for (const char* folder : {"programs", "corpus/msvc"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(QUARNIX_TEST_DATA) / folder))
            if (entry.path().extension() == ".pdb") paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::unique_ptr<vCVInfo> LoadDatabase(const std::string& path) {
    auto info = std::make_unique<vCVInfo>();
    PdbRequest request;
    request.name = path;
    request.kind = kPdbKindGuid;
    info->LoadPdb(request);
    return info;
}

// The named structures of a registry with a layout (no forward references).
std::vector<vSymTypeUDT*> Structures(const vMsSymType& registry) {
    std::vector<vSymTypeUDT*> udts;
    registry.ForEachType([&](vSymType* object) {
        if (object->tag != kTagUDT) return;
        auto* udt = static_cast<vSymTypeUDT*>(object);
        if (!udt->name.empty() && !(udt->property & kPropertyForwardRef) && udt->size > 0) udts.push_back(udt);
    });
    return udts;
}

// A data member as the debug information lists it: the members of anonymous
// unions and structures count as members of the structure around them.
struct Field {
    std::string name;
    uint64_t bitOffset;
    uint64_t bits;
    vSymType* type;
    bool inUnion;  // overlaid by other members
};

// A length of 0 or -1 is unknown: the type's size stands in.
uint64_t BitsOf(const vSymTypeData* member) {
    uint32_t bits = member->BitLength();
    return bits == 0 || bits == 0xFFFFFFFFu ? uint64_t{SizeOf(member->type)} * 8 : bits;
}

void Flatten(const vSymTypeUDT* udt, uint64_t base, bool inUnion, std::vector<Field>& fields, int depth = 0) {
    inUnion = inUnion || udt->IsUnion();
    for (const vSymTypeData* member : udt->members) {
        if (member->dataKind != kDataMember) continue;
        const vSymTypeUDT* inner = AsUDT(member->type);
        if (member->name.empty() && inner && inner->name.empty() && depth < 16) {
            Flatten(inner, base + member->BitOffset(), inUnion, fields, depth + 1);
            continue;
        }
        fields.push_back({member->name, base + member->BitOffset(), BitsOf(member), member->type, inUnion});
    }
}

std::string Join(const std::string& outer, const std::string& inner) {
    return outer.empty() ? inner : inner.empty() ? outer : outer + "." + inner;
}

// Every path of member names that starts at `bit` inside `udt`, through
// bases, anonymous and named structure members and array elements.
void PathsAt(const vSymTypeUDT* udt, uint64_t bit, const std::string& prefix, std::set<std::string>& paths,
             int depth = 0) {
    if (depth > 16) return;
    for (const vSymTypeData* member : udt->members) {
        const uint64_t start = member->BitOffset();
        if (bit < start) continue;
        if (member->dataKind == kDataBaseMember) {
            const vSymTypeUDT* base = static_cast<vSymTypeBaseClass*>(member->type)->base;
            if (base && bit < start + uint64_t{base->size} * 8) PathsAt(base, bit - start, prefix, paths, depth + 1);
            continue;
        }
        const std::string path = Join(prefix, member->name);
        if (bit == start && !member->name.empty()) paths.insert(path);
        if (const vSymTypeUDT* inner = AsUDT(member->type)) {
            if (bit < start + uint64_t{inner->size} * 8) PathsAt(inner, bit - start, path, paths, depth + 1);
        } else if (member->type && member->type->tag == kTagArrayType && bit < start + BitsOf(member)) {
            const vSymType* element = static_cast<vSymTypeArray*>(member->type)->element;
            const uint64_t elementBits = uint64_t{SizeOf(element)} * 8;
            const vSymTypeUDT* elementUdt = AsUDT(const_cast<vSymType*>(element));
            if (elementBits == 0) continue;
            const std::string indexed = path + "[" + std::to_string((bit - start) / elementBits) + "]";
            if ((bit - start) % elementBits == 0) paths.insert(indexed);
            else if (elementUdt) PathsAt(elementUdt, (bit - start) % elementBits, indexed, paths, depth + 1);
        }
    }
}

// The access a field is read with: its own bytes, or for a bit field the
// width of its declared type.
int32_t WidthOf(const Field& field) {
    return field.bits % 8 == 0 ? static_cast<int32_t>(field.bits / 8) : static_cast<int32_t>(SizeOf(field.type));
}

int AnswerFor(const Field& field, int32_t width) {
    return field.bits >= uint64_t(width) * 8 ? kPathFound : kPathNarrower;
}

// Mode 1 at a field's offset and width names that field: exactly, where no
// other member shares its offset. Where members overlap (an anonymous union
// or a union), the search names the first one there in the union's order,
// which may be another field at that offset or a part of a structure member
// of the union: it must be a path that starts at the offset. A bit field
// that starts on a byte is found by its byte and declared width (narrower:
// answer 3); one that starts inside a byte is reached by the bit-field search
// only, and its byte answers what starts there or 2 inside another bit field.
void CheckStructure(vSymTypeUDT* udt, int* checked) {
    std::vector<Field> fields;
    Flatten(udt, 0, false, fields);
    std::multimap<uint64_t, const Field*> byOffset;
    for (const Field& field : fields) byOffset.emplace(field.bitOffset, &field);

    for (const Field& field : fields) {
        const int64_t offset = static_cast<int64_t>(field.bitOffset / 8);
        if (offset >= int64_t{udt->size}) continue;  // a flexible array at the end lies outside the structure
        const int32_t width = WidthOf(field);
        std::string name;
        vSymType* type = nullptr;
        int answer = FindMemberPath(udt, &name, &type, static_cast<int32_t>(offset), width, 1);
        SCOPED_TRACE(udt->name + "::" + field.name + " at " + std::to_string(offset) + " width " +
                     std::to_string(width) + ": answer " + std::to_string(answer) + " " + name);
        const uint64_t bit = uint64_t(offset) * 8;
        std::set<std::string> paths;
        PathsAt(udt, bit, "", paths);
        if (field.bitOffset % 8 != 0) {
            EXPECT_NE(answer, kPathNone);
            if (answer == kPathFound || answer == kPathNarrower) {
                EXPECT_TRUE(paths.count(name));
            }
            continue;
        }
        ++*checked;
        ASSERT_TRUE(answer == kPathFound || answer == kPathNarrower);
        if (byOffset.count(bit) == 1 && !field.inUnion) {
            EXPECT_EQ(name, field.name);
            EXPECT_EQ(type, field.type);
            EXPECT_EQ(answer, AnswerFor(field, width));
        } else {
            EXPECT_TRUE(paths.count(name));
            auto [first, last] = byOffset.equal_range(bit);
            for (auto it = first; it != last; ++it) {
                if (it->second->name == name) {
                    EXPECT_EQ(answer, AnswerFor(*it->second, width));
                }
            }
        }

        FindMemberPath(udt, &name, &type, static_cast<int32_t>(offset), width, 0);  // runs to an end
        vSymType* member = MemberAtOffset(udt, static_cast<int32_t>(offset));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->tag, kTagData);
    }
    std::string name;
    vSymType* type = nullptr;
    EXPECT_EQ(FindMemberPath(udt, &name, &type, static_cast<int32_t>(udt->size), 1, 1), kPathNone) << udt->name;
    EXPECT_EQ(MemberAtOffset(udt, static_cast<int32_t>(udt->size)), nullptr);
}

TEST(MemberPathPdb, EveryDataMemberIsFoundAtItsOffset) {
    const std::vector<std::string> databases = Databases();
    ASSERT_GE(databases.size(), 10u);
    int checked = 0;
    for (const std::string& path : databases) {
        SCOPED_TRACE(path);
        std::unique_ptr<vCVInfo> info = LoadDatabase(path);
        for (vSymTypeUDT* udt : Structures(*info)) CheckStructure(udt, &checked);
    }
    EXPECT_GT(checked, 1000);
    RecordProperty("members", checked);
}

// Searches every structure of a registry at every member and around it; all
// must end with one of the answers. Answers the number of searches.
int WalkEveryStructure(const vMsSymType& registry) {
    int searches = 0;
    registry.ForEachType([&](vSymType* object) {
        if (object->tag != kTagUDT) return;
        auto* udt = static_cast<vSymTypeUDT*>(object);
        std::vector<int64_t> offsets = {0, 1, 4, udt->size / 2, int64_t{udt->size} - 1, udt->size, -1};
        for (const vSymTypeData* member : udt->members) {
            int64_t start = member->BitOffset() / 8;
            offsets.insert(offsets.end(), {start - 1, start, start + 1, start + member->BitLength() / 8});
        }
        for (int64_t offset : offsets) {
            const auto at = static_cast<int32_t>(offset);
            for (int mode : {0, 1}) {
                for (int32_t width : {1, 4}) {
                    std::string name;
                    vSymType* type = nullptr;
                    int answer = FindMemberPath(udt, &name, &type, at, width, mode);
                    EXPECT_TRUE(answer >= kPathNone && answer <= kPathNarrower);
                    ++searches;
                }
            }
            MemberAtOffset(udt, at);
        }
    });
    return searches;
}

// A database damaged by a fuzzer is refused whole (its directory runs past
// the end of the file); searching what it leaves ends cleanly.
TEST(MemberPathPdb, FuzzedDatabaseIsWalkedWithoutHarm) {
    MessageCapture messages;
    std::unique_ptr<vCVInfo> info = LoadDatabase(std::string(QUARNIX_TEST_DATA) + "/corpus/malformed/pdb_fuzzed.pdb");
    WalkEveryStructure(*info);
    EXPECT_FALSE(messages.Lines().empty());
}

// Where the type stream of a database refers to types from a field list
// (base classes and data members: the index 4 bytes into the entry), and
// which records are complete structures, classes or unions.
struct TypeStreamMap {
    std::vector<size_t> references;
    std::vector<uint32_t> structures;
};

TypeStreamMap MapTypeStream(const Bytes& types) {
    ByteView view = ViewOf(types);
    TypeStreamMap map;
    uint32_t index = view.U32(8);
    for (size_t p = view.U32(4); p + 4 <= types.size(); p += view.U16(p) + 2u, ++index) {
        const uint16_t kind = view.U16(p + 2);
        const bool complete = !(view.U16(p + 6) & kPropertyForwardRef);
        if (kind >= cvtype::kClassZ && kind <= cvtype::kUnionZ && complete) map.structures.push_back(index);
        // Field-list entries are padded to 4 bytes: every aligned kind word is a candidate.
        for (size_t q = p + 4; q + 8 <= p + 2 + view.U16(p) && q + 8 <= types.size(); q += 4) {
            if (view.U16(q) == cvtype::kBaseClass || view.U16(q) == cvtype::kMemberZ) map.references.push_back(q + 4);
        }
    }
    return map;
}

// Bases and member types of a real database redirected at random to its
// structures (a class becomes its own base or member, or one of a cycle):
// every structure that loads is searched without a hang or a crash.
TEST(MemberPathPdb, RedirectedTypeReferencesAreWalkedWithoutHarm) {
    MessageCapture messages;
    const std::vector<MsfStream> streams =
        ExtractMsf700(ReadFileBytes(std::string(QUARNIX_TEST_DATA) + "/corpus/msvc/xcpt4.pdb"));
    const TypeStreamMap map = MapTypeStream(streams.at(2).bytes);
    ASSERT_GT(map.references.size(), 100u);
    ASSERT_GT(map.structures.size(), 10u);
    std::mt19937 random(16);
    int searches = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        std::vector<MsfStream> damaged = streams;
        for (int hit = 0; hit < 32; ++hit) {
            size_t at = map.references[random() % map.references.size()];
            SetU32(damaged[2].bytes, at, map.structures[random() % map.structures.size()]);
        }
        Bytes file = WriteMsf700(damaged);
        vCVInfo info;
        PdbRequest request;
        request.name = "damaged.pdb";
        request.kind = kPdbKindGuid;
        info.LoadPdbBytes(ViewOf(file), request);
        searches += WalkEveryStructure(info);
    }
    EXPECT_GT(searches, 10000);
}

}  // namespace
