/*
 * Builds the one-line text of a node for the function log's dumps. DumpLine keeps the line within
 * the limits a fixed buffer would set: each Add writes its parts into a scratch piece through the
 * Put overloads, cuts the piece and appends only what still fits. NodeDumpLine writes the common
 * head, AddKindFields adds the fields of the node's kind after a dynamic_cast, and DumpNode sends
 * the result to a file.
 */
#include "ir/NodeDump.h"

#include <string_view>
#include <type_traits>

#include "ir/NodeLink.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"
#include "support/text.h"

namespace {

// The line is built as in a fixed buffer of 2048 bytes, each piece as in a
// scratch buffer of 256 bytes (a longer piece is cut to 255 bytes). Pieces are
// written without format strings: the dumps run after every structuring step.
constexpr size_t kLineBuffer = 2048;
constexpr size_t kPieceBuffer = 256;

// An address printed as "%08X".
struct Hex8 {
    uint32_t value;
};

// A null text prints "(null)" instead of being read.
void Put(std::string& out, const char* text) { out += text ? text : "(null)"; }
void Put(std::string& out, char c) { out += c; }
void Put(std::string& out, Hex8 hex) { text::AppendHex(out, hex.value, 8); }
// Integers as "%d" prints them once passed as int.
template <typename Integer>
    requires std::is_integral_v<Integer>
void Put(std::string& out, Integer value) {
    text::AppendDecimal(out, static_cast<int>(value));
}

class DumpLine {
public:
    DumpLine() {
        text_.reserve(kPieceBuffer);
        piece_.reserve(kPieceBuffer);
    }
    template <typename... Parts>
    void Add(Parts... parts) {
        piece_.clear();
        (Put(piece_, parts), ...);
        Append(std::string_view(piece_).substr(0, kPieceBuffer - 1));
    }
    void Append(std::string_view piece) {
        // One byte stays reserved as for a terminator: with 2040 characters written only 7 more
        // are taken, and none once the line holds 2047.
        size_t room = kLineBuffer - 1 - text_.size();
        text_.append(piece.substr(0, room));
    }
    void AppendTabs(int count) {
        if (count > 0) Append(std::string(static_cast<size_t>(count), '\t'));
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    std::string piece_;
};

// A missing link or node prints Start 0.
int LinkedStart(const NodeLink* link) { return link && link->Node ? link->Node->Start : 0; }

void AddKindFields(DumpLine& line, const vBlock& node) {
    // The Kind field chooses the fields; when the node's class does not match its kind, the cast
    // fails and nothing is added.
    switch (node.Kind) {
        case kNodeAssign:
            if (auto* assign = dynamic_cast<const vAssign*>(&node)) line.Add(", Type: ", AssignTypeName(assign->Type));
            return;
        case kNodeCall:
            if (auto* call = dynamic_cast<const vCall*>(&node))
                line.Add(", RetValue: ", call->RetValue, ", NumArg: ", call->NumArg(), ", NoPrint: ", call->NoPrint);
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
            // All branch-like kinds share vIfElse's fields; the bracket prints as its side, a dash
            // and its count, for example "(-2".
            if (auto* branch = dynamic_cast<const vIfElse*>(&node))
                line.Add(", Jmp: ", branch->Jmp, ", Logic: ", LogicName(branch->Logic),
                         ", Bracket: ", branch->Bracket.ClosingSide() ? ')' : '(', '-', branch->Bracket.Count());
            return;
        case kNodeDoWhile:
        case kNodeWhile:
        case kNodeFor:
            if (auto* loop = dynamic_cast<const vCycle*>(&node))
                line.Add(", Cycle: ", LinkedStart(loop->Cycle), ", Iterat: ", LinkedStart(loop->Iterat),
                         ", If: ", LinkedStart(loop->If), ", AssCnt: ", loop->AssCnt, ", IterCnt: ", loop->IterCnt);
            return;
        case kNodeTail:
            if (auto* tail = dynamic_cast<const vTail*>(&node))
                line.Add(", StartCode: ", tail->StartCode, ", EndCode: ", tail->EndCode);
            return;
        case kNodeHardSwitch:
            if (auto* hard = dynamic_cast<const vSwitch*>(&node)) {
                line.Add(", Type: ", SwitchTypeName(hard->Type), ", Default: ", hard->DefaultTarget, " # ",
                         hard->DefaultSecond, ", Cases: ");
                for (int i = 0; i < hard->Cases.Count(); ++i) {
                    // Cases print as "target # second" with ", " between them, for example "10 #
                    // 0, 14 # 1".
                    if (i > 0) line.Append(", ");
                    line.Add(hard->Cases[i].target, " # ", hard->Cases[i].second);
                }
            }
            return;
        case kNodeCatch:
            if (auto* handler = dynamic_cast<const vCatch*>(&node)) line.Add(", Type: ", CatchTypeName(handler->Type));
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
    // Start indexes the instruction table; a negative or too large Start prints the address
    // FFFFFFFF.
    uint32_t address = node.Start >= 0 && static_cast<size_t>(node.Start) < instructions.size()
                           ? instructions[static_cast<size_t>(node.Start)].ea()
                           : 0xFFFFFFFFu;
    line.Add(NodeKindName(node.Kind), ": (", Hex8{address}, ") ");
    line.Add("Start: ", node.Start, ", End: ", node.End, ", Adjust: ", AdjustName(node.Adjust));
    AddKindFields(line, node);
    // The line feed is subject to the same 2047-character cap, so a full line ends without it.
    line.Append("\n");
    return line.Text();
}

void DumpNode(int depth, const NodeLink* link, const std::vector<Instruction>& instructions, host::qfile* file) {
    host::qfputs(NodeDumpLine(depth, link, instructions).c_str(), file);
}
