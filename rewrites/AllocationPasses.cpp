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

vCppVariable* AsVariable(vPhrase* phrase) {
    return phrase && phrase->kind == kPhraseVariable ? static_cast<vCppVariable*>(phrase) : nullptr;
}

bool IsKeyword(vPhrase* phrase, int code) {
    return phrase && phrase->kind == kPhraseOperator && static_cast<vCppOperator*>(phrase)->code == code;
}

// `if(x)`: five phrases, "if" first and the variable x fourth.
bool IsNullTest(const vPhraseList* phrases, const std::string& pointer) {
    if (!phrases || phrases->Count() != 5 || !IsKeyword(phrases->At(0), kCppIf)) return false;
    vCppVariable* tested = AsVariable(phrases->At(3));
    return tested && tested->Text() == pointer;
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
            if (FoldNullTest(code, next)) {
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
