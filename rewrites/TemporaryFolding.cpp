// Group "c03": the stack temporaries through which the compiler passed
// intermediate values. A temporary gives its value to every read up to its
// next assignment; one that only ever receives constants (a state counter)
// goes with all its lines; one that is never read goes too, except that the
// call that made its value stays as a statement. A temporary updated
// in place, or whose value calls something and is read twice, stays: it is
// a variable, and folding it would change what the code computes.
#include <algorithm>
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
#include "rewrites/TemporaryUses.h"
#include "symbols/vMsSymType.h"
#include "vars/CppOperatorCode.h"
#include "vars/DataWidth.h"
#include "vars/HostReal.h"
#include "vars/Var.h"

namespace {

// Mentions of a temporary on one line that receive its value, at most.
constexpr int kMaxReadsPerLine = 64;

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

    // Whether a try/catch marker lies between the two lines: the try body,
    // each catch block and the code after them are alternatives, so a value
    // stored on one side is no single value on the other.
    bool CrossesCatchMarker(LineIter from, LineIter to) {
        for (LineIter at = std::next(from); at != lines_.end() && at != to; ++at) {
            if (at->phrases && (at->phrases->HasOperator(kCppTryBegin) || at->phrases->HasOperator(kCppCatchAll) ||
                                at->phrases->HasOperator(kCppCatchEnd)))
                return true;
        }
        return false;
    }

    // Folds the temporary that `line` assigns, if it does; answers the line
    // to go on with.
    LineIter Fold(LineIter line) {
        if (!line->phrases) return std::next(line);
        std::string name = "__$";
        AssignmentShape shape = AssignmentPattern(*line->phrases, name, NameMatch::kPrefix);
        // A member of a temporary (`__$ReturnUdt->x`, `__$Var8.y`) is no
        // slot of its own: its reads cannot be told apart by name.
        if (shape.code != kUseAssign || !shape.target->var.IsSingle()) return std::next(line);

        MergeWithNextHalf(line);

        // The value, in a list of its own: the line goes once it is used.
        vPhraseList value;
        for (int i = AssignmentShape::kRightStart; i < line->phrases->Count(); ++i) {
            vPhrase* phrase = line->phrases->At(i);
            phrase->AddRef();
            value.Append(phrase);
        }
        // `t = t + 1` computes from the old value: no value to hand on.
        if (CountMentions(value, name) > 0) return std::next(line);
        vCppVariable* single = value.Count() == 1 ? AsVariable(value.At(0)) : nullptr;
        const bool constantValue = single && single->var.kind == kVarConstant;

        std::vector<TemporaryMention> mentions = MentionsAfter(lines_, line, name);
        size_t end = 0;
        bool counter = false;
        if (!PlanUses(value, name, constantValue, mentions, &end, &counter)) return std::next(line);
        // Up to the mention where the value stops living: its last read, or
        // the store that would make it dead.
        if (!mentions.empty() && CrossesCatchMarker(line, mentions[std::min(end, mentions.size() - 1)].line))
            return std::next(line);

        bool consumed = false;
        std::vector<LineIter> collected;
        for (size_t i = 0; i < end; ++i) {
            const TemporaryMention& mention = mentions[i];
            if (mention.code == kUseAssign && counter) {
                collected.push_back(mention.line);  // a counter's later constant
            } else if (mention.code == kUseAssign) {
                // `t = f(t)`: the old value is read before the new one is stored.
                ReadValue(mention.line, name, value, AssignmentShape::kRightStart);
                consumed = true;
            } else if (mention.code == kUseDestroy) {
                Remove(mention.line);
            } else if (mention.code == kUseRead) {
                if (!shape.constructor)
                    PostIncrementFold(code_, line, value, mention.line, [this](LineIter gone) { Forget(gone); });
                ReadValue(mention.line, name, value, 0);
                consumed = true;
                if (name == "__$VarStack") break;  // the argument block is read once
            }
        }

        const int32_t depth = line->depth;
        const LineIter before = Before(line);
        bool removed = true;
        vCppVariable* first = AsVariable(value.At(0));
        for (LineIter other : collected) Remove(other);
        if (consumed || counter || (!shape.constructor && first && first->Text() == "__$VarStack")) {
        } else if (!MergeDoubleConstant(line)) {
            recorded_.push_back({line, name});
            removed = false;
        }
        if (removed) Remove(line);
        LineIter from = removed ? before : line;
        RemoveDestructors(from, name, depth - 1);
        return removed ? NextLine(lines_, before) : std::next(line);
    }

    // Which mentions the temporary's value can be handed to: `end` of them,
    // in order. A slot that only receives constants after its first one and
    // is not read after them is a counter (`counter`): its later stores go
    // with it. Otherwise the value lives up to the next assignment of the
    // temporary. False when the temporary is left as it is: updated in place
    // while the value lives (the value changes), or read more than once with
    // a value that calls something (the call would be made twice).
    bool PlanUses(vPhraseList& value, const std::string& name, bool constantValue,
                  const std::vector<TemporaryMention>& mentions, size_t* end, bool* counter) {
        size_t firstStore = mentions.size();
        bool storesConstants = true;
        bool readAfterStore = false;
        for (size_t i = 0; i < mentions.size(); ++i) {
            const TemporaryMention& mention = mentions[i];
            if (mention.code == kUseAssign && firstStore == mentions.size()) firstStore = i;
            if (mention.code == kUseUpdate || (mention.code == kUseAssign &&
                                               !IsConstantStore(*mention.line->phrases, name)))
                storesConstants = false;
            if (mention.code == kUseRead && firstStore < i) readAfterStore = true;
        }
        *counter = constantValue && firstStore < mentions.size() && storesConstants && !readAfterStore;
        if (*counter) {
            *end = mentions.size();
            return true;
        }
        *end = firstStore;
        int reads = 0;
        for (size_t i = 0; i < firstStore; ++i) {
            if (mentions[i].code == kUseUpdate) return false;
            if (mentions[i].code == kUseRead) reads += CountMentions(*mentions[i].line->phrases, name);
        }
        if (firstStore < mentions.size()) {
            // A store that reads the old value first (`t = f(t)`) is its last read.
            int storeReads = CountMentions(*mentions[firstStore].line->phrases, name, AssignmentShape::kRightStart);
            if (storeReads > 0) {
                reads += storeReads;
                *end = firstStore + 1;
            }
        }
        if (name == "__$VarStack") reads = reads > 0 ? 1 : 0;
        return reads <= 1 || !HasAnyCall(value);
    }

    // Every mention of the temporary on a reading line (from the phrase
    // `first` on) receives the value.
    void ReadValue(LineIter line, const std::string& name, vPhraseList& value, int first) {
        vPhraseList& phrases = *line->phrases;
        int rounds = kMaxReadsPerLine;
        for (int i = first; i < phrases.Count() && rounds > 0; ++i) {
            for (; rounds > 0; --rounds) {
                Var* found = nullptr;
                if (!phrases.At(i)->FindVariable(name, &found) || !found) break;
                SubstituteInto(value, *found);
                if (name == "__$VarStack") rounds = 0;
            }
        }
        MarkListStale(phrases);
        changed_ = true;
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
        return StoreDouble(before, uint32_t(low), uint32_t(high));
    }

    // The same pair met at its first line, before that line hands its half
    // on to a read: `__$VarB = j; __$VarA = k;` as above, or the high half
    // first, `__$VarA = k; __$VarB = j;`, where k must look like the high
    // word of a double (an exponent of a magnitude between 2^-63 and 2^65),
    // since two integers stored side by side take this form too. The first
    // line takes the whole value and the second goes.
    bool MergeWithNextHalf(LineIter line) {
        LineIter next = std::next(line);
        if (next == lines_.end() || next->depth != line->depth) return false;
        std::string firstName, secondName;
        int32_t first = 0, second = 0;
        if (!ConstantStore(line->phrases, &firstName, &first) || !ConstantStore(next->phrases, &secondName, &second))
            return false;
        uint32_t firstOffset = 0, secondOffset = 0;
        if (!TemporaryOffset(firstName, &firstOffset) || !TemporaryOffset(secondName, &secondOffset)) return false;
        uint32_t low = 0, high = 0;
        if (firstOffset == secondOffset + 4 && second != 0) {
            low = uint32_t(first);
            high = uint32_t(second);
        } else if (secondOffset == firstOffset + 4) {
            const uint32_t exponent = (uint32_t(first) >> 20) & 0x7FFu;
            if (exponent < 0x3C0u || exponent > 0x440u) return false;
            low = uint32_t(second);
            high = uint32_t(first);
        } else {
            return false;
        }
        if (!StoreDouble(line, low, high)) return false;
        Remove(next);
        return true;
    }

    // The line `t = ...` stores the double made of the two words.
    bool StoreDouble(LineIter line, uint32_t low, uint32_t high) {
        std::string text = HostRealText(low, high);
        if (text.empty()) return false;
        vCppVariable* source = AsVariable(line->phrases->At(2));
        Var real;
        real.SetName(text, kVarFloat);
        real.state = kVarSet;
        real.dataType = kWidthDouble;
        real.typeRef.type = gSymTypes ? gSymTypes->FindType(kTagBaseType, "double") : nullptr;
        // A new phrase: the old one may be shared with another list.
        const TypeRef hint = source->typeHint;
        line->phrases->RemoveAt(2);
        line->phrases->InsertAt(2, new vCppVariable(real, hint));
        changed_ = true;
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

    // Temporaries never read: the first line of each name keeps the call
    // that made its value, as a statement of its own (the call's effects
    // stay); a line without a call goes, and so do the later lines.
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
            if (!HasAnyCall(phrases)) {
                RemoveLine(code_, entry.line);
                changed_ = true;
                continue;
            }
            StripAssignPrefix(phrases);
            changed_ = true;
            vCppVariable* rest = phrases.Count() == 1 ? AsVariable(phrases.At(0)) : nullptr;
            vPhraseList* nested = rest ? PhraseListOf(rest->var) : nullptr;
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
