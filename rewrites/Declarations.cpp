// The declarations of a function's locals, placed where the text first
// mentions them, and the destructor calls that a declared object or a
// by-value argument no longer needs in the text.
#include <cstdint>
#include <iterator>
#include <string>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "names/CppName.h"
#include "rewrites/DeclarationRewrites.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "symbols/vSymType.h"
#include "symbols/vSymTypeUDT.h"
#include "vars/Var.h"

namespace {

bool HasKeyword(const StatementLine& line, int code) { return line.phrases && line.phrases->HasOperator(code); }

bool IsAsmLine(const StatementLine& line) { return line.phrases && line.phrases->lineMark == kLineAsm; }

vCppForEntry* ForEntryOf(const StatementLine& line) {
    if (!line.phrases || line.phrases->Count() == 0 || line.phrases->At(0)->kind != kPhraseForEntry) return nullptr;
    return static_cast<vCppForEntry*>(line.phrases->At(0));
}

// The marker line of the `for` header that `line` is a part of, with the
// part's position in the header; lines.end() when it is no header part.
// The parts follow the marker one level deeper, as many as it counts.
LineIter HeaderOf(LineList& lines, LineIter line, int32_t* part = nullptr) {
    int32_t before = 0;
    for (LineIter at = line; at != lines.begin();) {
        --at;
        if (at->depth == line->depth) {
            ++before;
            continue;
        }
        vCppForEntry* entry = ForEntryOf(*at);
        if (!entry || at->depth != line->depth - 1) break;
        if (before >= entry->inits + entry->hasCondition + entry->iterations) break;
        if (part) *part = before;
        return at;
    }
    return lines.end();
}

// Whether the case or default line that governs `line` (the nearest earlier
// line at the depth of the case labels) is another one than `caseLine`.
bool UnderAnotherCase(LineList& lines, LineIter line, LineIter caseLine) {
    for (LineIter at = line; at != lines.begin();) {
        --at;
        if (at->depth == -1 || at->depth > caseLine->depth) continue;
        if (at->depth < caseLine->depth) return false;
        return at != caseLine && (HasKeyword(*at, kCppCase) || HasKeyword(*at, kCppDefault));
    }
    return false;
}

// Whether a later mention of `name` inside the switch around `caseLine`
// assigns it under another case label: the variable lives across cases.
bool AssignedUnderAnotherCase(LineList& lines, LineIter from, LineIter caseLine, const std::string& name) {
    LineIter at = from;
    for (size_t guard = 0; guard <= lines.size(); ++guard) {
        LineUse use = FindUse(lines, at, name, caseLine->depth);
        if (use.line == lines.end()) return false;
        if (use.code == kUseAssign && UnderAnotherCase(lines, use.line, caseLine)) return true;
        at = use.line;
    }
    return false;
}

// The `if` line that an `else` line belongs to: the nearest earlier line at
// its depth; the `else` line itself when there is none.
LineIter IfOfElse(LineList& lines, LineIter elseLine) {
    for (LineIter at = elseLine; at != lines.begin();) {
        --at;
        if (at->depth == -1 || at->depth > elseLine->depth) continue;
        return at->depth == elseLine->depth ? at : elseLine;
    }
    return elseLine;
}

// The nearest line at or before `line` whose depth is at most `depth` and
// that is no inline-assembler line; the first line when there is none. A
// line put before an `else` would part it from its `if`: the walk goes on
// to the `if`.
LineIter WalkBack(LineList& lines, LineIter line, int32_t depth) {
    LineIter at = line;
    for (;; --at) {
        if (at->depth != -1 && at->depth <= depth && !IsAsmLine(*at)) break;
        if (at == lines.begin()) return at;
    }
    for (size_t guard = 0; guard <= lines.size() && HasKeyword(*at, kCppElse); ++guard) {
        LineIter opening = IfOfElse(lines, at);
        if (opening == at) break;
        at = opening;
    }
    return at;
}

// The nearest line at or before `line` whose depth differs from `depth`.
LineIter OpeningLine(LineList& lines, LineIter line, int32_t depth) {
    for (LineIter at = line;; --at) {
        if (at->depth != depth) return at;
        if (at == lines.begin()) return at;
    }
}

bool IsRegisterArgument(RewriteFunction& function, const std::string& name) {
    if (!function.prototype) return false;
    for (int32_t index : {function.regArg1, function.regArg2})
        if (index >= 0 && function.prototype->ArgumentName(index) == name) return true;
    return false;
}

// Removes the lines after `from` (the head: lines.end()), up to the end of
// its block, that destroy `name`; answers whether there was one.
bool RemoveDestructions(RewriteFunction& function, LineIter from, const std::string& name) {
    LineList& lines = function.code.lines;
    const int32_t depth = from == lines.end() ? 0 : from->depth;
    bool removed = false;
    LineIter at = from;
    for (size_t guard = 0; guard <= lines.size(); ++guard) {
        LineUse use = FindUse(lines, at, name, depth);
        if (use.line == lines.end()) break;
        if (use.code != kUseDestroy) {
            at = use.line;
            continue;
        }
        at = use.line == lines.begin() ? lines.end() : std::prev(use.line);
        RemoveLine(function.code, use.line);
        removed = true;
    }
    return removed;
}

}  // namespace

bool PlaceDeclarations(RewriteFunction& function, const RewriteVariable& variable) {
    if (!variable.var) return false;
    const std::string name = variable.var->name;
    vSymType* type = variable.var->Type();
    if (name.empty() || name == "this" || IsRegisterArgument(function, name)) return false;
    LineList& lines = function.code.lines;

    // The scope: the whole function, or the block that begins at the scope's
    // first instruction.
    const int32_t scopeStart = variable.scopeFirst;
    int32_t scopeDepth = 0;
    LineIter start = lines.end();
    LineIter scopeLine = lines.end();
    if (scopeStart != 0) {
        scopeLine = FindLineByStart(lines, scopeStart);
        if (scopeLine != lines.end()) {
            scopeDepth = scopeLine->depth;
            start = scopeLine == lines.begin() ? lines.end() : std::prev(scopeLine);
        }
    }

    // The first mention not yet declared: a block whose mention carries a
    // declaration already belongs to an earlier entry of the same name.
    LineUse use = FindUse(lines, start, name, scopeDepth);
    for (size_t guard = 0; use.line != lines.end() && use.var && use.var->declaredHere; ++guard) {
        if (guard > lines.size()) return false;
        LineIter end = BlockEnd(lines, use.line, use.line->depth);
        use = FindUse(lines, std::prev(end), name, scopeDepth);
    }
    if (use.line == lines.end() || !use.var) return false;
    use.var->declaredHere = 1;

    const LineIter first = use.line;
    int code = use.code;
    int32_t depth = first->depth;
    LineIter place = first;
    bool separate = false;
    bool walkBack = false;

    if (depth > scopeDepth && scopeStart == 0) {
        // A whole-function variable first met inside a nested block.
        LineIter caseLine = EnclosingCase(lines, first);
        bool multiCase = caseLine != lines.end() && AssignedUnderAnotherCase(lines, first, caseLine, name);
        LineIter blockEnd = BlockEnd(lines, first, depth);
        int32_t smallest = 0;
        int later = blockEnd == lines.end() ? kUseNone : LaterUse(lines, blockEnd, name, &smallest);
        if (later != kUseNone) depth = smallest;
        if (multiCase && (later == kUseNone || smallest >= caseLine->depth)) depth = caseLine->depth - 1;
        else if (!InForHeader(lines, first)) depth = 0;
        walkBack = later != kUseNone || multiCase || depth == 0;
    }
    if (!walkBack && IsAsmLine(*first)) walkBack = true;
    if (!walkBack) {
        if (code == kUseRead && InForHeader(lines, first)) {
            place = OpeningLine(lines, first, depth);
            separate = true;
        } else if (scopeStart != 0 && scopeDepth != 0 && scopeDepth < depth && scopeLine != lines.end() &&
                   !HasKeyword(*scopeLine, kCppCase) && !HasKeyword(*scopeLine, kCppDefault) &&
                   !HasKeyword(*scopeLine, kCppElse)) {
            LineIter forEnd = BlockEnd(lines, first, depth);
            bool ownFor = depth == scopeDepth + 1 && InForHeader(lines, first) &&
                          (forEnd == lines.end() || LaterUse(lines, forEnd, name, nullptr) == kUseNone);
            if (!ownFor) {
                place = scopeLine;
                code = kUseNone;
            }
        }
    } else {
        place = WalkBack(lines, first, depth);
        separate = true;
    }

    if (!type) return false;
    // A line inserted before a part of a `for` header would split the
    // header: it goes before the header's marker instead. A header with
    // several initialisers cannot declare one of them.
    int32_t part = 0;
    LineIter header = HeaderOf(lines, place, &part);
    bool inHeader = header != lines.end();
    std::string exact = name;
    AssignmentShape shape =
        first->phrases ? AssignmentPattern(*first->phrases, exact, NameMatch::kExact) : AssignmentShape{};
    const bool singleTarget = shape.target && shape.target->var.IsSingle();
    const bool ownInit = !inHeader || (part == 0 && ForEntryOf(*header)->inits == 1);
    if (!separate && code == kUseAssign && singleTarget && ownInit && !type->IsArray() &&
        !type->IsPointerTo(kTagFunctionType)) {
        MakeDeclaration(*first->phrases, type);
    } else {
        if (inHeader) place = header;
        auto* phrases = new vPhraseList;
        phrases->Append(new vCppDeclare(type, name));
        phrases->semicolon = 1;
        lines.insert(place, StatementLine{place->depth, place->start, place->end, phrases});
    }

    // A declared object is destroyed where its scope ends, without a call.
    vSymTypeUDT* udt = AsUDT(type);
    if (udt && udt->HasDestructor()) RemoveDestructions(function, place, name);
    return true;
}

bool RemoveArgDestructors(RewriteFunction& function, const std::string& argument) {
    return RemoveDestructions(function, function.code.lines.end(), argument);
}
