#include "ir/NodeDump.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"

namespace {

// The line is built as in a fixed buffer of 2048 bytes, each piece formatted
// into a scratch buffer of 256 bytes (a longer piece is cut to 255 bytes).
constexpr size_t kLineBuffer = 2048;
constexpr size_t kPieceBuffer = 256;

class DumpLine {
public:
    DumpLine() { text_.reserve(kPieceBuffer); }
    template <typename... Args>
    void Add(const char* format, Args... args) {
        char piece[kPieceBuffer];
        int length = std::snprintf(piece, sizeof piece, format, args...);
        if (length <= 0) return;
        Append(std::string_view(piece, std::min(static_cast<size_t>(length), sizeof piece - 1)));
    }
    void Append(std::string_view piece) {
        size_t room = kLineBuffer - 1 - text_.size();
        text_.append(piece.substr(0, room));
    }
    void AppendTabs(int count) {
        if (count > 0) Append(std::string(static_cast<size_t>(count), '\t'));
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

int LinkedStart(const NodeLink* link) { return link && link->Node ? link->Node->Start : 0; }

void AddKindFields(DumpLine& line, const vBlock& node) {
    switch (node.Kind) {
        case kNodeAssign:
            if (auto* assign = dynamic_cast<const vAssign*>(&node)) line.Add(", Type: %s", AssignTypeName(assign->Type));
            return;
        case kNodeCall:
            if (auto* call = dynamic_cast<const vCall*>(&node))
                line.Add(", RetValue: %d, NumArg: %d, NoPrint: %d", call->RetValue, call->NumArg(), call->NoPrint);
            return;
        case kNodeIfElse:
        case kNodeTernary:
        case kNodeSwitch:
        case kNodeIf:
        case kNodeElse:
        case kNodeJmp:
        case kNodeCase:
        case kNodeBreak:
        case kNodeContinue:
        case kNodeGoto:
            if (auto* branch = dynamic_cast<const vIfElse*>(&node))
                line.Add(", Jmp: %d, Logic: %s, Bracket: %c-%d", branch->Jmp, LogicName(branch->Logic),
                         branch->Bracket.ClosingSide() ? ')' : '(', branch->Bracket.Count());
            return;
        case kNodeDoWhile:
        case kNodeWhile:
        case kNodeFor:
            if (auto* loop = dynamic_cast<const vCycle*>(&node))
                line.Add(", Cycle: %d, Iterat: %d, If: %d, AssCnt: %d, IterCnt: %d", LinkedStart(loop->Cycle),
                         LinkedStart(loop->Iterat), LinkedStart(loop->If), loop->AssCnt, loop->IterCnt);
            return;
        case kNodeTail:
            if (auto* tail = dynamic_cast<const vTail*>(&node))
                line.Add(", StartCode: %d, EndCode: %d", tail->StartCode, tail->EndCode);
            return;
        case kNodeHardSwitch:
            if (auto* hard = dynamic_cast<const vSwitch*>(&node)) {
                line.Add(", Type: %s, Default: %d # %d, Cases: ", SwitchTypeName(hard->Type), hard->DefaultTarget,
                         hard->DefaultSecond);
                for (int i = 0; i < hard->Cases.Count(); ++i) {
                    if (i > 0) line.Append(", ");
                    line.Add("%d # %d", hard->Cases[i].target, hard->Cases[i].second);
                }
            }
            return;
        case kNodeCatch:
            if (auto* handler = dynamic_cast<const vCatch*>(&node)) line.Add(", Type: %s", CatchTypeName(handler->Type));
            return;
        default:
            return;
    }
}

}  // namespace

std::string NodeDumpLine(int depth, const NodeLink* link, const std::vector<Instruction>& instructions) {
    DumpLine line;
    line.AppendTabs(depth);
    if (!link || !link->Node) {
        line.Append("\n");
        return line.Text();
    }
    const vBlock& node = *link->Node;
    uint32_t address = node.Start >= 0 && static_cast<size_t>(node.Start) < instructions.size()
                           ? instructions[static_cast<size_t>(node.Start)].ea()
                           : 0xFFFFFFFFu;
    line.Add("%s: (%08X) ", NodeKindName(node.Kind), address);
    line.Add("Start: %d, End: %d, Adjust: %s", node.Start, node.End, AdjustName(node.Adjust));
    AddKindFields(line, node);
    line.Append("\n");
    return line.Text();
}

void DumpNode(int depth, const NodeLink* link, const std::vector<Instruction>& instructions, host::qfile* file) {
    host::qfputs(NodeDumpLine(depth, link, instructions).c_str(), file);
}
