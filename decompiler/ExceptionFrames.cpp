#include "decompiler/ExceptionFrames.h"

#include <algorithm>

#include "decompiler/CatchInfo.h"
#include "decompiler/JumpMap.h"
#include "decompiler/Registers.h"
#include "decompiler/vFunction.h"
#include "host/bytes.h"
#include "host/insn.h"
#include "host/segment.h"
#include "ir/Instruction.h"
#include "ir/NodeLink.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "messages/zMessage.h"
#include "symbols/vSymTypeFunction.h"

namespace {

constexpr uint32_t kFuncInfoMagic = 0x19930520u;
constexpr uint32_t kNoImmediate = 0xFEEEFEEEu;
constexpr uint32_t kFuncInfoSize = 28;
constexpr uint32_t kUnwindEntrySize = 8;
constexpr uint32_t kTryBlockEntrySize = 20;
constexpr uint32_t kHandlerEntrySize = 16;
// The counts come from the image: none is trusted beyond what its table's
// section holds, nor beyond these caps.
constexpr uint32_t kMaxTableEntries = 1024;
constexpr int kMaxCatchHandlers = 1024;
// A handler stub that does not start with the load: how far to look for it.
constexpr int kMaxStubInstructions = 32;

// How many entries of `size` bytes the table at `address` may have: the
// count the image gives, bounded by the room left in the table's section.
uint32_t BoundedCount(uint32_t address, uint32_t count, uint32_t size) {
    const host::segment_t* segment = host::getseg(address);
    if (!segment || segment->endEA <= address) return 0;
    uint32_t room = (segment->endEA - address) / size;
    return std::min({count, room, kMaxTableEntries});
}

bool Decode(uint32_t address, Instruction* out) {
    if (host::ua_ana0(address) == 0) return false;
    *out = Instruction::FromHost(host::cmd);
    return true;
}

bool HasMagic(uint32_t address) { return address != kNoImmediate && host::get_long(address) == kFuncInfoMagic; }

// The later versions of the record, which the compilers that write the
// longer stubs emit, begin with the same 28 bytes.
bool HasLaterMagic(uint32_t address) {
    uint32_t magic = host::get_long(address);
    return HasMagic(address) || magic == kFuncInfoMagic + 1 || magic == kFuncInfoMagic + 2;
}

// The address of the function information the stub loads: its first
// instruction, a mov, loads it. Newer compilers open the stub with nops or
// a security-cookie check instead; then the last `mov eax, imm` before the
// stub's jump loads it (a later version of the record). 0 when neither form
// names the information.
uint32_t FuncInfoAddress(uint32_t stub) {
    const host::insn_t savedCommand = host::cmd;  // decoding here must not disturb the host's last decode
    Instruction in;
    uint32_t found = 0;
    bool loadsFirst = false;  // the first instruction loads an immediate: its answer stands
    if (Decode(stub, &in) && in.itype() == host::I_mov) {
        loadsFirst = in.OperandType(1) == host::o_imm;
        uint32_t loaded = loadsFirst ? uint32_t(in.ops[1].value) : kNoImmediate;
        if (HasMagic(loaded)) found = loaded;
    }
    // The longer form runs up to its jump; a return or no decode ends it too.
    uint32_t address = stub, lastLoad = 0;
    for (int i = 0; !found && !loadsFirst && i < kMaxStubInstructions && Decode(address, &in); ++i) {
        if (in.IsJump()) {
            if (lastLoad && HasLaterMagic(lastLoad)) found = lastLoad;
            break;
        }
        if (in.itype() == host::I_retn || in.itype() == host::I_retf) break;
        if (in.itype() == host::I_mov && in.opCount > 1 && RegisterNumber(in.ops[0]) == kRegEax) {
            lastLoad = in.ops[1].type == host::o_imm ? uint32_t(in.ops[1].value) : 0;
        }
        address = in.end();
    }
    host::cmd = savedCommand;
    return found;
}

// The instruction index of the second and later line records below `limit`:
// the last one, or 0 when the first of them is not below it; -1 without
// usable line records.
int32_t LastLineBefore(const vFunction& function, int32_t limit) {
    const vSymTypeFunction* symbol = function.debugSymbol;
    if (!symbol || !symbol->linesConverted || symbol->lines.Count() < 2) return -1;
    int32_t last = 0;
    for (int i = 1; i < symbol->lines.Count(); ++i) {
        const LineRecord& line = symbol->lines[i];
        if (line.flags & kLineFile) continue;
        if (int32_t(line.address) < 0 || int32_t(line.address) >= limit) break;
        last = int32_t(line.address);
    }
    return last;
}

int32_t ReturnAfter(const vFunction& function, int32_t c) {
    for (size_t i = size_t(c) + 1; i < function.instructions.size(); ++i) {
        uint16_t kind = function.instructions[i].itype();
        if (kind == host::I_retn || kind == host::I_retf) return int32_t(i);
    }
    return -1;
}

void MarkSavePoint(JumpRecord& record) {
    if (record.kind == kJumpOrdinary) record.kind = kJumpSavePoint;
    ++record.saves;
}

}  // namespace

void ReadFuncInfo(vProlog& prolog) {
    uint32_t info = FuncInfoAddress(prolog.FrameData);
    if (!info || BoundedCount(info, 1, kFuncInfoSize) == 0) return;
    uint32_t unwindMap = host::get_long(info + 8);
    uint32_t unwindCount = BoundedCount(unwindMap, host::get_long(info + 4), kUnwindEntrySize);
    for (uint32_t i = 0; i < unwindCount; ++i) {
        uint32_t action = host::get_long(unwindMap + i * kUnwindEntrySize + 4);
        if (action) prolog.UnwindActions.Add(action);
    }
    uint32_t tryMap = host::get_long(info + 16);
    uint32_t tryCount = BoundedCount(tryMap, host::get_long(info + 12), kTryBlockEntrySize);
    for (uint32_t t = 0; t < tryCount; ++t) {
        uint32_t entry = tryMap + t * kTryBlockEntrySize;
        uint32_t handlers = host::get_long(entry + 16);
        uint32_t handlerCount = BoundedCount(handlers, host::get_long(entry + 12), kHandlerEntrySize);
        for (uint32_t h = 0; h < handlerCount; ++h) {
            if (prolog.CatchHandlers.Count() >= kMaxCatchHandlers) return;
            uint32_t block = host::get_long(handlers + h * kHandlerEntrySize + 12);
            if (block) prolog.CatchHandlers.Add(block);
        }
    }
}

int ParseCatch(vFunction& function) {
    const vProlog* prolog = function.ehProlog;
    if (!prolog || prolog->CatchHandlers.Empty()) return 1;
    const int32_t current = gCurrentInstruction;
    // Every catch block first: an error leaves the jump map as it was.
    auto info = std::make_unique<CatchInfo>();
    for (int i = 0; i < prolog->CatchHandlers.Count(); ++i) {
        int32_t c = InstructionIndexAt(function.instructions, prolog->CatchHandlers[i]);
        if (c < 0) {
            gMessage.Message(kMsgError, "ParseCatch: Required correction function!");
            return 0;
        }
        info->catches.emplace_back(c, ReturnAfter(function, c));
    }
    // A catch block inside the prolog, or one without a return, cannot be
    // traced as a branch of the try: the function goes on without markers.
    for (const auto& [first, ret] : info->catches) {
        if (first <= current || ret < 0) return 1;
    }
    int32_t lastLine = LastLineBefore(function, info->catches.front().first);
    info->tryPoint = lastLine >= 0 ? lastLine : current;
    info->resumeAt = info->catches.back().second + 1;

    // The marks stay in the jump map for the function's life: a later
    // iteration of node creation finds them made.
    std::vector<JumpRecord>& map = function.jumpMap;
    if (size_t(info->resumeAt) >= map.size()) return 1;
    if (!function.catchMarksMade) {
        for (const auto& entry : info->catches) {
            map[size_t(entry.first)].kind = kJumpRestorePoint;
            MarkSavePoint(map[size_t(info->tryPoint)]);
        }
        // Once more for the continuation after the last catch block.
        MarkSavePoint(map[size_t(info->tryPoint)]);
        map[size_t(info->resumeAt)].kind = kJumpRestorePoint;
        function.catchMarksMade = true;
    }
    function.catchInfo = std::move(info);
    return 1;
}

int PlaceCatchNodes(vFunction& function) {
    const CatchInfo& info = *function.catchInfo;
    PlaceCatchNode(function, new vCatch(kCatchTry), info.tryPoint);
    for (const auto& entry : info.catches) PlaceCatchNode(function, new vCatch(kCatchCatch), entry.first);
    PlaceCatchNode(function, new vCatch(kCatchEnd), info.resumeAt);
    return 1;
}

void PlaceCatchNode(vFunction& function, vCatch* node, int32_t n) {
    node->Start = node->End = n;
    NodeLink* insertPoint = nullptr;
    NodeLink* link = FindContaining(&function.nodes, n, &insertPoint);
    if (!link) {
        // No node covers n: in order among the others.
        if (insertPoint) InsertBefore(node, insertPoint);
        else Append(&function.nodes, node);
        return;
    }
    NodeLink* before = link->Prev;
    if (before && before->Node && before->Node->Kind == kNodeJmp) {
        // The jump that leaves the try body or a catch block: the marker takes its place.
        node->Start = before->Node->Start;
        node->End = before->Node->End;
        InsertAfter(node, before);
        Remove(before);
        return;
    }
    vBlock* covering = link->Node;
    if (covering->Kind != kNodeDummy) {
        if (covering->Start < n) {
            // A catch block's return makes no node, so the end of the
            // previous block joins the node of the next one: the marker
            // takes those instructions, as it takes a leaving jump.
            node->Start = covering->Start;
            node->End = n - 1;
            covering->Start = n;
        } else if (covering->End > covering->Start) {
            ++covering->Start;
        }
        InsertBefore(node, link);
        return;
    }
    node->End = covering->End;
    InsertAfter(node, link);
    if (node->Start == covering->Start) Remove(link);
    else covering->End = n - 1;
}
