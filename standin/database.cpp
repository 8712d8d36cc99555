/*
 * Builds the current database from a PE image. Each section with a nonzero memory size becomes a
 * segment, and segments are kept in address order. When no section is named ".idata", the import
 * address table is carved out as its own ".idata" segment. Each segment records where its file
 * bytes lie. Byte classes are kept per segment in 4096-byte pages that are allocated on first
 * write, so the head searches can skip unwritten pages whole. Lookups go through Find, which tries
 * the last segment hit before a binary search. OpenDatabase installs the global database,
 * registers its segments with segs and marks the import slots as data.
 */
#include "standin/database.h"

#include <algorithm>
#include <cstring>

#include "host/items.h"

namespace host {
namespace {

// The single current database: replaced by OpenDatabase and freed by CloseDatabase.
std::unique_ptr<Database> gDatabase;

// Rounds up to a multiple of alignment, which must be nonzero: 0x1234 with 0x1000 gives 0x2000,
// and a value that is already a multiple stays.
uint64_t AlignUp(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Marks the import slots as 32-bit data, as the loader of a disassembler does.
void MarkImportSlots(const PeImage& image) {
    for (const PeImportedModule& module : image.imports()) {
        for (const PeImportedFunction& fn : module.functions) do_data(fn.slotAddress, 4, 2);
    }
}

}  // namespace

// Private, so Database::Create is the only way to build one, and every instance has its segments
// already set up.
Database::Database(std::unique_ptr<PeImage> image) : image_(std::move(image)) {}
Database::~Database() = default;

std::unique_ptr<Database> Database::Create(std::unique_ptr<PeImage> image, std::string* error) {
    std::unique_ptr<Database> db(new Database(std::move(image)));
    const PeImage& pe = *db->image_;
    const uint32_t base = pe.imageBase();
    const uint32_t alignment = pe.optionalHeader().sectionAlignment;

    // A section already named ".idata" turns off the carving of the import address table below.
    bool hasIdata = false;
    for (const PeSection& s : pe.sections()) hasIdata = hasIdata || s.name == ".idata";

    // Sections in address order (the image reader has refused overlaps).
    std::vector<size_t> order;
    for (size_t i = 0; i < pe.sections().size(); ++i) {
        if (pe.sections()[i].MemorySize() != 0) order.push_back(i);
    }
    // stable_sort keeps header order for equal addresses, and the address order of segments_ is
    // what the binary search in SegmentIndex relies on.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return pe.sections()[a].virtualAddress < pe.sections()[b].virtualAddress;
    });

    for (size_t i : order) {
        const PeSection& s = pe.sections()[i];
        const uint32_t start = base + s.virtualAddress;
        // The segment spans the memory size rounded up to the section alignment: start 0x401000
        // with size 0x1234 and alignment 0x1000 gives end 0x403000.
        const uint32_t end = uint32_t(start + AlignUp(s.MemorySize(), alignment));
        // The table bounds are 64-bit, so adding the image base cannot wrap before the containment
        // test.
        const uint64_t iatStart = uint64_t(base) + pe.iatStart(), iatEnd = uint64_t(base) + pe.iatEnd();
        // The table is carved only when it is nonempty and lies wholly inside this section's
        // aligned range.
        const bool carve = !hasIdata && pe.iatEnd() > pe.iatStart() && iatStart >= start && iatEnd <= end;
        if (!carve) {
            db->AddSegment(s.name, int(i), start, end);
            continue;
        }
        // Splits the section into up to three segments and skips empty parts. A section at
        // 0x402000-0x404000 with the table at 0x402000-0x402100 gives ".idata" 0x402000-0x402100,
        // then the section's name for 0x402100-0x404000. All parts keep the section index.
        if (iatStart > start) db->AddSegment(s.name, int(i), start, uint32_t(iatStart));
        db->AddSegment(".idata", int(i), uint32_t(iatStart), uint32_t(iatEnd));
        if (iatEnd < end) db->AddSegment(s.name, int(i), uint32_t(iatEnd), end);
    }
    // Reached when every section has a zero memory size.
    if (db->segments_.empty()) {
        if (error != nullptr) *error = "Database: The image has no section to load";
        return nullptr;
    }
    return db;
}

// skip is how far the segment begins past its section's start. File bytes are attached only when
// skip falls inside the mapped raw size, and they are capped at the segment length. A carved part
// at skip 0x100 of a 0x800-byte mapping gets pointerToRawData+0x100 and at most 0x700 bytes.
void Database::AddSegment(const std::string& name, int sectionIndex, uint32_t start, uint32_t end) {
    const PeSection& s = image_->sections()[size_t(sectionIndex)];
    auto seg = std::make_unique<segment_t>();
    seg->startEA = start;
    seg->endEA = end;
    seg->name = name;
    seg->sectionIndex = sectionIndex;
    seg->characteristics = s.characteristics;
    const uint32_t sectionStart = image_->imageBase() + s.virtualAddress;
    const uint32_t skip = start - sectionStart;
    const uint32_t mapped = s.MappedRawSize();
    if (skip < mapped) {
        seg->rawOffset = s.pointerToRawData + skip;
        seg->rawSize = std::min(mapped - skip, end - start);
    }
    SegmentData data;
    data.segment = std::move(seg);
    // One page slot per 4096 bytes, rounded up in 64 bits; each slot stays null until a state is
    // written.
    data.pages.resize((uint64_t(end - start) + kPageSize - 1) >> kPageBits);
    segments_.push_back(std::move(data));
}

// lastHit_ is mutable, so const lookups can update it; repeated lookups inside one segment skip
// the search. Only a hit changes it.
const Database::SegmentData* Database::Find(uint32_t ea) const {
    if (lastHit_ < segments_.size() && segments_[lastHit_].segment->contains(ea)) return &segments_[lastHit_];
    int i = SegmentIndex(ea);
    if (i < 0) return nullptr;
    lastHit_ = size_t(i);
    return &segments_[lastHit_];
}

// upper_bound finds the first segment starting after ea, so the one before it is the only
// candidate. contains then rejects addresses in gaps between segments.
int Database::SegmentIndex(uint32_t ea) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), ea,
                               [](uint32_t value, const SegmentData& d) { return value < d.segment->startEA; });
    if (it == segments_.begin()) return -1;
    --it;
    return it->segment->contains(ea) ? int(it - segments_.begin()) : -1;
}

// Addresses in the part of a segment with no file bytes give null; *available is written only when
// a pointer is returned.
const uint8_t* Database::RawAt(uint32_t ea, uint32_t* available) const {
    const SegmentData* d = Find(ea);
    if (d == nullptr) return nullptr;
    const uint32_t offset = ea - d->segment->startEA;
    if (offset >= d->segment->rawSize) return nullptr;
    *available = d->segment->rawSize - offset;
    return image_->file().data() + d->segment->rawOffset + offset;
}

// The length is capped by max and by the segment end. Bytes fully backed by the file are returned
// in place; otherwise they are copied into scratch and zero-padded. For example, rawSize 0x10,
// offset 8 and 0x20 bytes wanted give 8 copied bytes and 0x18 zeros.
const uint8_t* Database::BytesFrom(uint32_t ea, uint8_t* scratch, uint32_t max, uint32_t* length) const {
    *length = 0;
    const SegmentData* d = Find(ea);
    if (d == nullptr) return nullptr;
    const segment_t& seg = *d->segment;
    const uint32_t offset = ea - seg.startEA;
    const uint32_t inSegment = std::min(max, seg.endEA - ea);
    *length = inSegment;
    if (offset < seg.rawSize && seg.rawSize - offset >= inSegment) {
        return image_->file().data() + seg.rawOffset + offset;
    }
    std::memset(scratch, 0, inSegment);
    if (offset < seg.rawSize) std::memcpy(scratch, image_->file().data() + seg.rawOffset + offset, seg.rawSize - offset);
    return scratch;
}

// A page never written reads as unknown throughout.
uint8_t Database::ByteState(uint32_t ea) const {
    const SegmentData* d = Find(ea);
    if (d == nullptr) return kByteUnknown;
    const uint32_t offset = ea - d->segment->startEA;
    const auto& page = d->pages[offset >> kPageBits];
    return page ? page[offset & (kPageSize - 1)] : kByteUnknown;
}

// Writing unknown into an unallocated page allocates nothing, since that page already reads as
// unknown. The const_cast is needed because Find answers a const pointer.
bool Database::SetByteState(uint32_t ea, uint8_t state) {
    const SegmentData* d = Find(ea);
    if (d == nullptr) return false;
    const uint32_t offset = ea - d->segment->startEA;
    auto& page = const_cast<SegmentData*>(d)->pages[offset >> kPageBits];
    if (!page) {
        if (state == kByteUnknown) return true;
        page = std::make_unique<uint8_t[]>(kPageSize);
    }
    page[offset & (kPageSize - 1)] = state;
    return true;
}

// Scans segments in address order for a byte whose class is data or code; tails and unknown bytes
// are passed over. The bounds are 64-bit, so a range ending at the top of the address space cannot
// wrap.
uint32_t Database::FirstHead(uint32_t from, uint32_t to) const {
    for (const SegmentData& d : segments_) {
        const segment_t& s = *d.segment;
        const uint64_t begin = std::max<uint64_t>(from, s.startEA);
        const uint64_t end = std::min<uint64_t>(to, s.endEA);
        for (uint64_t a = begin; a < end;) {
            const uint32_t offset = uint32_t(a - s.startEA);
            const auto& page = d.pages[offset >> kPageBits];
            if (!page) {
                // Jumps to the next page boundary, counted from the segment start: offset 0x1234
                // in a null page moves a to startEA+0x2000.
                a = (uint64_t(offset >> kPageBits) + 1) * kPageSize + s.startEA;
                continue;
            }
            if ((page[offset & (kPageSize - 1)] & kClassMask) >= kByteData) return uint32_t(a);
            ++a;
        }
    }
    return BADADDR;
}

// Scans backwards. a is one past the byte being tested, so a null page sets a to that page's
// start, and the next test falls on the last byte of the page before.
uint32_t Database::LastHead(uint32_t from, uint32_t to) const {
    for (size_t i = segments_.size(); i-- > 0;) {
        const SegmentData& d = segments_[i];
        const segment_t& s = *d.segment;
        const uint64_t begin = std::max<uint64_t>(from, s.startEA);
        for (uint64_t a = std::min<uint64_t>(to, s.endEA); a > begin;) {
            const uint32_t offset = uint32_t(a - 1 - s.startEA);
            const auto& page = d.pages[offset >> kPageBits];
            if (!page) {
                a = uint64_t(offset >> kPageBits) * kPageSize + s.startEA;
                continue;
            }
            --a;
            if ((page[offset & (kPageSize - 1)] & kClassMask) >= kByteData) return uint32_t(a);
        }
    }
    return BADADDR;
}

// The old database is closed first, so a failure leaves no database current.
bool OpenDatabase(std::unique_ptr<PeImage> image, std::string* error) {
    CloseDatabase();
    if (image == nullptr) {
        if (error != nullptr) *error = "Database: No image";
        return false;
    }
    std::unique_ptr<Database> db = Database::Create(std::move(image), error);
    if (db == nullptr) return false;
    gDatabase = std::move(db);
    for (size_t i = 0; i < gDatabase->segmentCount(); ++i) segs.add(gDatabase->segment(i));
    // The host operations work on the current database, so the import slots are marked only after
    // gDatabase is set and its segments are registered.
    MarkImportSlots(gDatabase->image());
    return true;
}

bool OpenDatabase(const char* path, std::string* error) {
    CloseDatabase();
    // A null path is passed to PeImage::Load as an empty path.
    std::unique_ptr<PeImage> image = PeImage::Load(path != nullptr ? path : "", error);
    if (image == nullptr) return false;
    return OpenDatabase(std::move(image), error);
}

// segs is cleared before the database that owns the registered segments is freed.
void CloseDatabase() {
    segs.clear();
    gDatabase.reset();
}

Database* CurrentDatabase() { return gDatabase.get(); }

}  // namespace host
