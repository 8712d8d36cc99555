/*
 * Functions own a list of children, and each nested block owns its own list. The Add methods
 * create a symbol, register it with the owner when there is one, and append it to the enclosing
 * block or else to the function. Blocks and locals point back to that same enclosing block or
 * function. AddLine builds the line table as a stream of file and line records. MarkLineBounds
 * flags the first and last records once the table is complete. Hierarchy points derive their
 * address from their parent's address.
 */
#include "symbols/vSymTypeFunction.h"

#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeData.h"

// An index out of range, negative included, gives nullptr.
vSymType* vSymTypeFunction::GetChild(int index) const {
    return index >= 0 && index < children.Count() ? children[index] : nullptr;
}

void vSymTypeFunction::Detach() {
    if (parent) parent->RemoveChild(this);
}

// The address prints as eight hex digits and the length as a signed int, so an unknown length of
// 0xFFFFFFFF prints as -1. The whole line is bounded to 256 characters.
void vSymTypeFunction::Dump(host::qfile* file) const {
    host::qfputs(text::FormatBounded(256, "%08X %s: Name: %s, Size: %d\n", address, GetTagName(), name.c_str(),
                                        static_cast<int>(length))
                        .c_str(),
                    file);
}

vSymTypeBlock* vSymTypeFunction::AddBlock(vSymTypeBlock* enclosing, uint32_t blockAddress, uint32_t blockLength,
                                          bool sizeKnown) {
    // With no enclosing block, the function itself becomes the parent and the new block goes into
    // the function's own children.
    vSymType* blockParent = enclosing ? static_cast<vSymType*>(enclosing) : this;
    auto* block = new vSymTypeBlock(Owner(), blockAddress, blockLength, blockParent);
    block->flags = sizeKnown ? kSymSizeKnown : 0;
    if (Owner()) Owner()->Adopt(block);
    (enclosing ? enclosing->children : children).Add(block);
    return block;
}

// The kSymSizeKnown flag is always set. Only three location words are copied, so the fourth word
// keeps its zero.
vSymTypeData* vSymTypeFunction::AddLocal(uint32_t dataKind, const LocationWords& location, vSymTypeBlock* enclosing,
                                         vSymType* type, const std::string& localName, bool fixed) {
    vSymType* localParent = enclosing ? static_cast<vSymType*>(enclosing) : this;
    auto* local = new vSymTypeData(Owner(), localName, dataKind, localParent, type);
    local->flags = kSymSizeKnown | (fixed ? kSymFixed : 0);
    for (int i = 0; i < 3; ++i) local->location[i] = location[i];
    if (Owner()) Owner()->Adopt(local);
    (enclosing ? enclosing->children : children).Add(local);
    return local;
}

vSymTypeHierarchyPoint* vSymTypeFunction::AddHierarchyPoint(uint32_t pointTag, const LocationWords& location,
                                                            const std::string& pointName) {
    // A point's parent is always this function, and the point always goes into the function's own
    // children, never into a block.
    auto* point = new vSymTypeHierarchyPoint(Owner(), pointTag, pointName, this, location);
    point->flags = kSymSizeKnown | kSymFixed;
    if (Owner()) Owner()->Adopt(point);
    children.Add(point);
    return point;
}

// The method scans backwards for the most recent file record. If there is none, or it names
// another file, only a file record is appended and this line number is not recorded. Otherwise a
// line record gets the absolute address. For example, (2, 10, 0) first appends {4,0,2}, and then
// (2, 11, 5) appends {0,11,address+5}.
void vSymTypeFunction::AddLine(uint32_t file, uint32_t line, uint32_t offset) {
    const LineRecord* lastFile = nullptr;
    for (int i = lines.Count() - 1; i >= 0; --i) {
        if (lines[i].flags & kLineFile) {
            lastFile = &lines[i];
            break;
        }
    }
    if (!lastFile || lastFile->address != file) lines.Add({kLineFile, 0, file});
    else lines.Add({0, line, address + offset});
}

// Call this after the last AddLine. An empty table is left as it is, and a single record receives
// both bits.
void vSymTypeFunction::MarkLineBounds() {
    if (lines.Empty()) return;
    lines[0].flags |= kLineFirst;
    lines.Last().flags |= kLineLast;
}

vSymType* vSymTypeBlock::GetChild(int index) const {
    return index >= 0 && index < children.Count() ? children[index] : nullptr;
}

const char* vSymTypeHierarchyPoint::GetTagName() const {
    switch (tag) {
        case kTagLabel: return "SymTagLabel";
        case kTagFuncDebugStart: return "SymTagFuncDebugStart,";
        case kTagFuncDebugEnd: return "SymTagFuncDebugEnd";
        default: return "";
    }
}

// With no parent, the offset alone is the address. With a parent at 0x401000 and an offset of
// 0x10, the result is 0x401010.
uint32_t vSymTypeHierarchyPoint::GetAddress() const { return (parent ? parent->GetAddress() : 0) + offset; }

void vSymTypeHierarchyPoint::Detach() {
    if (parent && parent->tag == kTagCompiland) static_cast<vSymTypeCompiland*>(parent)->RemoveChild(this);
}

void vSymTypeHierarchyPoint::Dump(host::qfile* file) const {
    host::qfputs(text::FormatBounded(256, "%08X %s: Name: %s\n", GetAddress(), GetTagName(), name.c_str()).c_str(),
                    file);
}
