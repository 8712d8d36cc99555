// Passes of group "c02" on the compiler's handling of allocations and
// temporaries: the null test after `operator new`, and the `if` that guards
// the destruction of a temporary.
#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "vars/Var.h"

namespace {

bool IsKeyword(vPhrase* phrase, int code) { return OperatorCode(phrase) == code; }

// `if(x)`: five phrases, "if" first and the variable x fourth; or the
// pointer test as the tracer writes it, `if(x != NULL)`: "if", "(", x,
// " != ", the constant 0, ")".
bool IsNullTest(const vPhraseList* phrases, const std::string& pointer) {
    if (!phrases || !IsKeyword(phrases->At(0), kCppIf)) return false;
    if (phrases->Count() == 5) {
        vCppVariable* tested = AsVariable(phrases->At(3));
        return tested && tested->Text() == pointer;
    }
    if (phrases->Count() != 6 || !IsKeyword(phrases->At(3), kCppNotEqual)) return false;
    vCppVariable* tested = AsVariable(phrases->At(2));
    vCppVariable* zero = AsVariable(phrases->At(4));
    return tested && zero && tested->Text() == pointer && zero->var.IsSingle() && zero->var.IsConstant() &&
           zero->var.value == 0;
}

bool IsReturn(LineIter line) { return line->phrases && line->phrases->HasOperator(kCppReturn); }

// The structured form of the same test, whose join the structuring copied
// into both arms: `if(x) { ...; y = v; return r; } y = 0; return r;`. The
// test, the null assignment and the copied return go; the body rises one
// level. All or nothing.
bool FoldNullTestBeforeReturn(StatementList& code, LineIter test) {
    LineList& lines = code.lines;
    LineIter nullAssign = BlockEndSame(lines, test);
    if (nullAssign == lines.end() || nullAssign->depth != test->depth || !nullAssign->phrases) return false;
    LineIter lastInBody = std::prev(nullAssign);
    if (lastInBody == test || !IsReturn(lastInBody) || lastInBody == std::next(test)) return false;
    LineIter assignInBody = std::prev(lastInBody);
    if (!IsVarOpConst(*nullAssign->phrases, 0) || !assignInBody->phrases) return false;
    std::string target = static_cast<vCppVariable*>(nullAssign->phrases->At(0))->Text();
    if (AssignmentPattern(*assignInBody->phrases, target, NameMatch::kExact).code != kUseAssign) return false;
    LineIter copiedReturn = std::next(nullAssign);
    const bool last = copiedReturn == lines.end();
    if (!last && (!IsReturn(copiedReturn) || copiedReturn->depth != test->depth ||
                  copiedReturn->phrases->Text() != lastInBody->phrases->Text()))
        return false;
    LiftBody(lines, test);
    RemoveLine(code, test);
    RemoveLine(code, nullAssign);
    if (!last) RemoveLine(code, copiedReturn);
    return true;
}

// `x = operator new(n); if(x) body else y = 0;`: the test, the else and the
// null assignment go, the body rises one level. All or nothing.
bool FoldNullTest(StatementList& code, LineIter test) {
    LineList& lines = code.lines;
    LineIter elseLine = BlockEndSame(lines, test);
    if (elseLine == lines.end() || !elseLine->phrases || !elseLine->phrases->HasOperator(kCppElse)) return false;
    LineIter nullAssign = std::next(elseLine);
    if (nullAssign == lines.end() || !nullAssign->phrases) return false;
    LineIter after = std::next(nullAssign);
    if (after == lines.end() || after->depth != nullAssign->depth - 1) return false;
    if (!IsVarOpConst(*nullAssign->phrases, 0)) return false;
    LiftBody(lines, test);
    RemoveLine(code, test);
    RemoveLine(code, elseLine);
    RemoveLine(code, nullAssign);
    return true;
}

// `y = c ? x : 0` reads `y = c`.
bool CutNullConditional(vPhraseList* phrases, const std::string& pointer) {
    vCppVariable* left = nullptr;
    vCppVariable* right = nullptr;
    if (!phrases || !phrases->IsVarOpVar(&left, &right)) return false;
    Var& head = right->var;
    if (head.Length() != 3 || head.op != kOpQuestion) return false;
    const Var* arm = head.next;
    const Var* zero = arm->next;
    if (arm->op != kOpColon || arm->LeafText(kOpQuestion) != pointer || !zero->IsConstant() || zero->value != 0)
        return false;
    head.RemoveLast();
    head.RemoveLast();
    head.op = kOpNone;
    right->buffer.clear();
    right->stale = 1;
    return true;
}

}  // namespace

bool FoldOperatorNew(RewriteFunction& function) {
    StatementList& code = function.code;
    LineList& lines = code.lines;
    bool changed = false;
    // Each round moves past the allocation it found, so the walk ends.
    for (LineIter from = lines.begin(); from != lines.end();) {
        LineIter allocation = FindLineWithCall(lines, from, "operator new");
        if (allocation == lines.end()) break;
        vCppVariable* pointer =
            allocation->phrases->Count() ? AsVariable(allocation->phrases->At(0)) : nullptr;
        LineIter next = std::next(allocation);
        if (!pointer) {
            from = next;
            continue;
        }
        if (next == lines.end()) {
            // A last line only calls.
            if (allocation->phrases->Count() >= 3) {
                StripAssignPrefix(*allocation->phrases);
                changed = true;
            }
            break;
        }
        const std::string name = pointer->Text();
        LineIter resume = std::next(next);
        if (IsNullTest(next->phrases, name)) {
            // The body's first line follows the allocation once the test goes.
            if (FoldNullTest(code, next) || FoldNullTestBeforeReturn(code, next)) {
                changed = true;
                resume = std::next(allocation);
            }
        } else if (CutNullConditional(next->phrases, name)) {
            changed = true;
        }
        from = resume;
    }
    return changed;
}

bool LiftTempDestructor(RewriteFunction& function) {
    StatementList& code = function.code;
    LineList& lines = code.lines;
    bool changed = false;
    for (LineIter line = lines.begin(); line != lines.end();) {
        LineIter body = std::next(line);
        if (body == lines.end()) break;
        LineIter after = std::next(body);
        std::string prefix = "__$";
        if (line->phrases && line->phrases->HasOperator(kCppIf) && body->phrases && after != lines.end() &&
            after->depth == line->depth &&
            AssignmentPattern(*body->phrases, prefix, NameMatch::kPrefix).code == kUseDestroy) {
            body->depth = line->depth;
            RemoveLine(code, line);
            changed = true;
            line = body;
        } else {
            ++line;
        }
    }
    return changed;
}

bool FoldTempConstruction(RewriteFunction& function) {
    StatementList& code = function.code;
    LineList& lines = code.lines;
    bool changed = false;
    for (LineIter line = lines.begin(); line != lines.end(); ++line) {
        if (!line->phrases) continue;
        std::string name;
        AssignmentShape shape = AssignmentPattern(*line->phrases, name, NameMatch::kPrefix);
        if (shape.code != kUseAssign || shape.constructor) continue;
        vCppVariable* right = AsVariable(line->phrases->At(AssignmentShape::kRightStart));
        vPhraseList* nested = right ? PhraseListOf(right->var) : nullptr;
        // `t = __$VarC.T(args)`: the temporary constructed in place.
        if (!nested || nested->Count() < 3) continue;
        vCppVariable* temporary = AsVariable(nested->At(0));
        if (!temporary || !IsKeyword(nested->At(1), kCppDot) || nested->At(2)->kind != kPhraseCall) continue;
        const std::string temporaryName = temporary->Text();
        if (temporaryName.rfind("__$", 0) != 0) continue;
        std::string object = temporaryName;
        if (AssignmentPattern(*nested, object, NameMatch::kExact).code != kUseAssign) continue;
        // Every later mention of the temporary in the block goes; each removal
        // shortens the list, so the loop ends.
        LineIter from = line;
        for (;;) {
            LineUse use = FindUse(lines, from, temporaryName, line->depth - 1);
            if (use.line == lines.end()) break;
            from = std::prev(use.line);
            RemoveLine(code, use.line);
        }
        StripAssignPrefix(*nested);
        right->buffer.clear();
        right->stale = 1;
        changed = true;
    }
    return changed;
}
