/*
 * Answers and changes item boundaries in the current database, where each byte's state has a class
 * (unknown, tail, data or code) in the bits of kClassMask and, for data, a width code in the upper
 * four bits. An item is a head byte followed by tail bytes; queries walk tails back to the head or
 * forward to the next non-tail, never leaving the segment. ua_code and do_data create items only
 * over bytes all unknown and in one segment, and do_unknown turns a whole item back to unknown.
 */
#include "host/items.h"

#include "host/area.h"
#include "standin/database.h"
#include "standin/insn.h"

namespace host {
namespace {

using DB = Database;

uint8_t StateClass(uint8_t state) { return state & DB::kClassMask; }

// True when every byte of [ea, ea + size) lies in ea's segment and is unknown.
bool RangeIsUnknown(const Database& db, uint32_t ea, uint32_t size) {
    const int segment = db.SegmentIndex(ea);
    // An empty range or an address in no segment counts as not unknown.
    if (segment < 0 || size == 0) return false;
    const segment_t* s = db.segment(size_t(segment));
    // The 64-bit sum keeps a range near the top of the address space from wrapping.
    if (uint64_t(ea) + size > s->endEA) return false;
    for (uint32_t i = 0; i < size; ++i) {
        if (StateClass(db.ByteState(ea + i)) != DB::kByteUnknown) return false;
    }
    return true;
}

void MakeItem(Database& db, uint32_t ea, uint32_t size, uint8_t headState) {
    db.SetByteState(ea, headState);
    for (uint32_t i = 1; i < size; ++i) db.SetByteState(ea + i, DB::kByteTail);
}

}  // namespace

uint32_t get_flags_ex(uint32_t ea, int /*how*/) {
    Database* db = CurrentDatabase();
    if (db == nullptr || db->SegmentIndex(ea) < 0) return 0;
    const uint8_t state = db->ByteState(ea);
    // Each class value indexes this table, so the classes must be 0 to 3 in this order.
    static constexpr uint32_t kClassFlags[] = {FF_UNK, FF_TAIL, FF_DATA, FF_CODE};
    uint32_t flags = kClassFlags[StateClass(state)];
    if (StateClass(state) == DB::kByteData) flags |= uint32_t(state >> 4) << kDtypShift;
    uint32_t available = 0;
    // When the byte has a value, FF_IVL is set and the byte itself is ORed into the low eight
    // bits.
    if (const uint8_t* p = db->RawAt(ea, &available)) flags |= FF_IVL | *p;
    return flags;
}

uint32_t get_item_head(uint32_t ea) {
    Database* db = CurrentDatabase();
    if (db == nullptr) return ea;
    const int segment = db->SegmentIndex(ea);
    if (segment < 0) return ea;
    const uint32_t start = db->segment(size_t(segment))->startEA;
    while (ea > start && StateClass(db->ByteState(ea)) == DB::kByteTail) --ea;
    return ea;
}

uint32_t get_item_end(uint32_t ea) {
    Database* db = CurrentDatabase();
    if (db == nullptr) return ea + 1;
    const int segment = db->SegmentIndex(ea);
    if (segment < 0) return ea + 1;
    const uint32_t end = db->segment(size_t(segment))->endEA;
    uint32_t next = get_item_head(ea) + 1;
    // An unknown head makes a one-byte item. Example: a 3-byte code item at 0x1000 queried at
    // 0x1001 has head 0x1000 and walks tails 0x1001 and 0x1002, answering 0x1003.
    if (StateClass(db->ByteState(next - 1)) == DB::kByteUnknown) return ea + 1;
    while (next < end && StateClass(db->ByteState(next)) == DB::kByteTail) ++next;
    return next;
}

uint32_t get_item_size(uint32_t ea) { return get_item_end(ea) - get_item_head(ea); }

uint32_t next_head(uint32_t ea, uint32_t maxea) {
    Database* db = CurrentDatabase();
    if (db == nullptr || ea == BADADDR) return BADADDR;
    // The search starts at the byte after ea, so ea itself is never answered.
    return db->FirstHead(ea + 1, maxea);
}

uint32_t prev_head(uint32_t ea, uint32_t minea) {
    Database* db = CurrentDatabase();
    if (db == nullptr) return BADADDR;
    return db->LastHead(minea, ea);
}

// ua_ana0 fills cmd even when no item is made. An existing code item is accepted only when its
// extent equals the decoded length; otherwise every byte of the instruction must be unknown.
int ua_code(uint32_t ea) {
    Database* db = CurrentDatabase();
    const int length = ua_ana0(ea);
    if (db == nullptr || length == 0) return 0;
    const uint8_t state = db->ByteState(ea);
    if (StateClass(state) == DB::kByteCode) return get_item_end(ea) - ea == uint32_t(length) ? length : 0;
    if (!RangeIsUnknown(*db, ea, uint32_t(length))) return 0;
    MakeItem(*db, ea, uint32_t(length), DB::kByteCode);
    return length;
}

bool do_data(uint32_t ea, uint32_t size, uint8_t dtyp) {
    Database* db = CurrentDatabase();
    if (db == nullptr || !RangeIsUnknown(*db, ea, size)) return false;
    // Only the low four bits of dtyp are kept.
    MakeItem(*db, ea, size, uint8_t(DB::kByteData | ((dtyp & 0xF) << 4)));
    return true;
}

bool do_unknown(uint32_t ea, int /*flags*/) {
    Database* db = CurrentDatabase();
    if (db == nullptr || db->SegmentIndex(ea) < 0) return false;
    const uint32_t head = get_item_head(ea);
    const uint32_t end = get_item_end(head);
    // Clears the whole item holding ea, even when ea is a tail.
    for (uint32_t a = head; a < end; ++a) db->SetByteState(a, DB::kByteUnknown);
    return true;
}

bool do_unknown_range(uint32_t ea, uint32_t size, int flags) {
    bool any = false;
    // end is read before do_unknown, since a cleared item would look one byte long; falling back
    // to a + 1 keeps the loop advancing, and the 64-bit a keeps ea + size from wrapping.
    for (uint64_t a = ea; a < uint64_t(ea) + size;) {
        const uint32_t end = get_item_end(uint32_t(a));
        any = do_unknown(uint32_t(a), flags) || any;
        a = end > a ? end : a + 1;
    }
    return any;
}

}  // namespace host
