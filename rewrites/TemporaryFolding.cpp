// Group "c03": the stack temporaries through which the compiler passed
// intermediate values. A temporary that is read gives its value to every
// read; one that only ever receives constants (a state counter) goes with
// all its lines; one that is never read goes too, except that the call that
// made an object in it stays as a statement.
#include <string>
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/LineQueries.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "rewrites/TemporaryRewrites.h"
#include "symbols/vMsSymType.h"
#include "vars/DataWidth.h"
#include "vars/HostReal.h"
#include "vars/Var.h"

namespace {

// The hexadecimal number after the first six characters of a temporary's
// name ("__$Var1C" gives 0x1C); false when there is none.
bool TemporaryOffset(const std::string& name, uint32_t* offset) {
    if (name.size() <= 6 || name.size() > 14) return false;
    uint32_t value = 0;
    for (size_t i = 6; i < name.size(); ++i) {
        const char c = name[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F') digit = uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f') digit = uint32_t(c - 'a' + 10);
        else return false;
        if (value > 0x0FFFFFFFu) return false;
        value = value << 4 | digit;
    }
    *offset = value;
    return true;
}

// `name = k`: three phrases, the value a constant; its name and value.
bool ConstantStore(vPhraseList* phrases, std::string* name, int32_t* value) {
    vCppVariable* target = nullptr;
    vCppVariable* source = nullptr;
    if (!phrases || !phrases->IsVarOpVar(&target, &source) || !source->var.IsConstant()) return false;
    *name = target->Text();
    *value = source->var.value;
    return true;
}

// Whether a phrase list shows a call that makes an object: a constructor or
// a function that returns a structure by value, or `o.T(args)` constructing o.
bool ListMakesObject(vPhraseList& phrases) {
    std::string object;
    AssignmentShape shape = AssignmentPattern(phrases, object, NameMatch::kPrefix);
    if (shape.code == kUseAssign && shape.constructor) return true;
    for (vPhrase* phrase : phrases.phrases)
        if (vCppFunctionCall* call = CallPhrase(phrase); call && MakesObject(*call)) return true;
    return false;
}

// A never-read temporary that holds an object a call made: `T = v` where v
// holds such a call, `T = o.f(a)`-like lines whose fifth phrase is one, or
// `T = f(a)` and `T.C(a)` whose third phrase is one (`constructed`: the
// line is known to construct T).
bool IsTemporaryCopy(vPhraseList& phrases, bool constructed) {
    const int count = phrases.Count();
    if (constructed) return count == 3;
    if (count == 3) {
        if (vCppFunctionCall* call = CallPhrase(phrases.At(2))) return MakesObject(*call);
        if (vCppVariable* value = VariablePhrase(phrases.At(2)))
            if (vPhraseList* nested = NestedList(value->var)) return ListMakesObject(*nested);
        return false;
    }
    if (count >= 5) {
        vCppFunctionCall* call = CallPhrase(phrases.At(4));
        return call && MakesObject(*call);
    }
    return false;
}

class TemporaryFolder {
public:
    explicit TemporaryFolder(StatementList& code) : code_(code), lines_(code.lines) {}

    bool Run() {
        // Each step moves on by one line or removes lines, so the line
        // count bounds the walk; the bound is checked all the same.
        size_t steps = lines_.size() + 1;
        for (LineIter line = lines_.begin(); line != lines_.end() && steps > 0; --steps) line = Fold(line);
        FinishRecorded();
        return changed_;
    }

private:
    struct Recorded {
        LineIter line;
        std::string name;
        bool constructed;
    };

    void Remove(LineIter line) {
        for (size_t i = 0; i < recorded_.size();) {
            if (recorded_[i].line == line) recorded_.erase(recorded_.begin() + long(i));
            else ++i;
        }
        RemoveLine(code_, line);
        changed_ = true;
    }

    LineIter Before(LineIter line) { return line == lines_.begin() ? lines_.end() : std::prev(line); }

    // Folds the temporary that `line` assigns, if it does; answers the line
    // to go on with.
    LineIter Fold(LineIter line) {
        if (!line->phrases) return std::next(line);
        std::string name = "__$";
        AssignmentShape shape = AssignmentPattern(*line->phrases, name, NameMatch::kPrefix);
        // A member of a temporary (`__$ReturnUdt->x`, `__$Var8.y`) is no
        // slot of its own: its reads cannot be told apart by name.
        if (shape.code != kUseAssign || !shape.target->var.IsSingle()) return std::next(line);

        // The value, in a list of its own: the line goes once it is used.
        vPhraseList value;
        for (int i = AssignmentShape::kRightStart; i < line->phrases->Count(); ++i) {
            vPhrase* phrase = line->phrases->At(i);
            phrase->AddRef();
            value.Append(phrase);
        }
        vCppVariable* single = value.Count() == 1 ? VariablePhrase(value.At(0)) : nullptr;
        const bool constantValue = single && single->var.kind == kVarConstant;
        Var* selfMention = nullptr;
        const bool valueMentionsName = value.FindVariable(name, &selfMention);

        bool consumed = false;
        std::vector<LineIter> collected;
        WalkUses(line, name, shape.constructor, constantValue, valueMentionsName, value, &consumed, &collected);

        const int32_t depth = line->depth;
        const LineIter before = Before(line);
        bool removed = false;
        vCppVariable* first = VariablePhrase(value.At(0));
        if (consumed || (!shape.constructor && first && first->Text() == "__$VarStack")) {
            removed = true;
        } else if (!collected.empty()) {
            for (LineIter other : collected) Remove(other);
            removed = true;
        } else if (MergeDoubleConstant(line)) {
            removed = true;
        } else {
            recorded_.push_back({line, name, shape.constructor});
        }
        if (removed) {
            Remove(line);
            changed_ = true;
        }
        LineIter from = removed ? before : line;
        RemoveDestructors(from, name, depth - 1);
        return removed ? NextLine(lines_, before) : std::next(line);
    }

    // The mentions of the temporary after its assignment, in its block.
    void WalkUses(LineIter line, const std::string& name, bool constructed, bool constantValue,
                  bool valueMentionsName, vPhraseList& value, bool* consumed, std::vector<LineIter>* collected) {
        // A line is searched again after a read was replaced (it may read
        // the temporary twice); every other step moves on or removes a line.
        size_t steps = 2 * lines_.size() + 8;
        LineIter from = line;
        for (; steps > 0; --steps) {
            LineUse use = FindUse(lines_, from, name, line->depth);
            if (use.line == lines_.end()) return;
            switch (use.code) {
                case kUseAssign:
                case kUseUpdate:
                    if (constantValue) {
                        collected->push_back(use.line);
                    } else if (use.var) {
                        SubstituteInto(value, *use.var);
                        MarkListStale(*use.line->phrases);
                        *consumed = true;
                    }
                    from = use.line;
                    break;
                case kUseDestroy:
                    from = Before(use.line);
                    Remove(use.line);
                    break;
                default:  // a read
                    if (!collected->empty()) {
                        collected->push_back(use.line);
                        from = use.line;
                        break;
                    }
                    if (!constructed)
                        PostIncrementFold(code_, line, value, use.line, [this](LineIter gone) { Forget(gone); });
                    if (use.var) SubstituteInto(value, *use.var);
                    MarkListStale(*use.line->phrases);
                    *consumed = true;
                    changed_ = true;
                    if (name == "__$VarStack") return;
                    from = valueMentionsName || !use.var ? use.line : Before(use.line);
                    break;
            }
        }
    }

    void Forget(LineIter line) {
        for (size_t i = 0; i < recorded_.size();) {
            if (recorded_[i].line == line) recorded_.erase(recorded_.begin() + long(i));
            else ++i;
        }
        changed_ = true;
    }

    // `__$VarB = j; __$VarA = k;` with B = A + 4 and k nonzero: the halves of
    // one double constant. The line before takes the whole value.
    bool MergeDoubleConstant(LineIter line) {
        LineIter before = Before(line);
        if (before == lines_.end()) return false;
        std::string highName, lowName;
        int32_t high = 0, low = 0;
        if (!ConstantStore(line->phrases, &highName, &high) || high == 0) return false;
        if (!ConstantStore(before->phrases, &lowName, &low)) return false;
        uint32_t highOffset = 0, lowOffset = 0;
        if (!TemporaryOffset(highName, &highOffset) || !TemporaryOffset(lowName, &lowOffset)) return false;
        if (lowOffset != highOffset + 4) return false;
        std::string text = HostRealText(uint32_t(low), uint32_t(high));
        if (text.empty()) return false;
        vCppVariable* source = VariablePhrase(before->phrases->At(2));
        Var real;
        real.SetName(text, kVarFloat);
        real.state = kVarSet;
        real.dataType = kWidthDouble;
        real.typeRef.type = gSymTypes ? gSymTypes->FindType(kTagBaseType, "double") : nullptr;
        // A new phrase: the old one may be shared with another list.
        const TypeRef hint = source->typeHint;
        before->phrases->RemoveAt(2);
        before->phrases->InsertAt(2, new vCppVariable(real, hint));
        return true;
    }

    // The destruction of the temporary that follows it, in its block.
    void RemoveDestructors(LineIter from, const std::string& name, int32_t depth) {
        for (size_t steps = lines_.size() + 1; steps > 0; --steps) {
            LineUse use = FindUse(lines_, from, name, depth);
            if (use.line == lines_.end() || use.code != kUseDestroy) return;
            from = Before(use.line);
            Remove(use.line);
        }
    }

    // Temporaries never read: the first line of each name is kept only for
    // the call that made an object in it; the others go.
    void FinishRecorded() {
        std::vector<Recorded> firsts;
        for (const Recorded& entry : recorded_) {
            bool seen = false;
            for (const Recorded& kept : firsts) seen |= kept.name == entry.name;
            if (!seen) firsts.push_back(entry);
        }
        recorded_.clear();
        for (const Recorded& entry : firsts) {
            vPhraseList& phrases = *entry.line->phrases;
            if (!IsTemporaryCopy(phrases, entry.constructed)) {
                RemoveLine(code_, entry.line);
                changed_ = true;
                continue;
            }
            StripAssignPrefix(phrases);
            changed_ = true;
            vCppVariable* rest = phrases.Count() == 1 ? VariablePhrase(phrases.At(0)) : nullptr;
            vPhraseList* nested = rest ? NestedList(rest->var) : nullptr;
            if (!nested) continue;
            // The line becomes the call itself.
            vPhraseList own;
            own.AppendAll(*nested);
            phrases.Clear();
            phrases.AppendAll(own);
            phrases.semicolon = 1;
        }
    }

    StatementList& code_;
    LineList& lines_;
    std::vector<Recorded> recorded_;
    bool changed_ = false;
};

}  // namespace

bool FoldTemporaries(RewriteFunction& function) { return TemporaryFolder(function.code).Run(); }
