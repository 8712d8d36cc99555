#include "program/InitialiserQueries.h"

#include "cpp/Phrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vPhraseList.h"

namespace {

constexpr int kAssign = 0;  // " = "
constexpr int kMember = 34; // "."

vPhrase* PhraseAt(const StatementLine& line, int index) {
    // An index out of range, or a line without phrases, gives null, so callers can chain checks
    // without counting first.
    return line.phrases && index < line.phrases->Count() ? line.phrases->At(index) : nullptr;
}

vCppFunctionCall* AsCall(vPhrase* phrase) {
    return phrase && phrase->kind == kPhraseCall ? static_cast<vCppFunctionCall*>(phrase) : nullptr;
}

bool IsOperator(vPhrase* phrase, int code) {
    return phrase && phrase->kind == kPhraseOperator && static_cast<vCppOperator*>(phrase)->code == code;
}

// `variable . call`: the call, or null.
vCppFunctionCall* MemberCall(const StatementLine& line) {
    vPhrase* head = PhraseAt(line, 0);
    if (!head || head->kind != kPhraseVariable || !IsOperator(PhraseAt(line, 1), kMember)) return nullptr;
    return AsCall(PhraseAt(line, 2));
}

std::string CallName(vPhrase* phrase) {
    vCppFunctionCall* call = AsCall(phrase);
    return call ? call->name : std::string();
}

}  // namespace

std::pair<std::string, std::string> OpeningCallNames(const Lines& lines) {
    std::pair<std::string, std::string> names;
    auto line = lines.begin();
    if (line == lines.end()) return names;
    names.first = CallName(PhraseAt(*line, 0));
    if (++line != lines.end()) names.second = CallName(PhraseAt(*line, 0));
    return names;
}

InitialisedObjectAnswer InitialisedObject(const Lines& lines) {
    InitialisedObjectAnswer answer;
    if (lines.empty() || !lines.front().phrases) return answer;
    const StatementLine& first = lines.front();
    vPhrase* head = PhraseAt(first, 0);
    // A leading variable counts as found, with form 1, whatever follows it.
    if (head && head->kind == kPhraseVariable) return {1, head->Text(), 1};
    vCppFunctionCall* call = AsCall(head);
    // Any other head, or a call followed by further phrases, is no match (-1).
    if (!call || first.phrases->Count() != 1) return answer;
    if (call->name == "`eh vector constructor iterator'" || call->name == "`vector constructor iterator'") {
        if (call->arguments.empty()) return answer;
        return {1, call->arguments.front()->Text(), 2};
    }
    // A lone call of another name gives 0, with the name left empty.
    answer.result = 0;
    return answer;
}

std::string AtexitArgument(const Lines& lines) {
    for (const StatementLine& line : lines) {
        if (!line.phrases) continue;
        for (vPhrase* phrase : line.phrases->phrases) {
            vCppFunctionCall* call = AsCall(phrase);
            // Only the first atexit call, in line order, counts; one without arguments yields "".
            if (call && call->name == "atexit") return call->arguments.empty() ? "" : call->arguments.front()->Text();
        }
    }
    return {};
}

std::vector<vPhrase*> InitialValues(const Lines& lines) {
    std::vector<vPhrase*> values;
    if (lines.empty()) return values;
    const StatementLine& first = lines.front();
    vPhrase* head = PhraseAt(first, 0);
    if (!head || head->kind != kPhraseVariable) return values;
    // For example, `g = 5` yields just the phrase 5; the assignment form looks at no line after
    // the first.
    if (IsOperator(PhraseAt(first, 1), kAssign)) {
        if (vPhrase* value = PhraseAt(first, 2)) values.push_back(value);
        return values;
    }
    for (const StatementLine& line : lines) {
        vCppFunctionCall* call = MemberCall(line);
        // The scan stops at the first line that is not `variable . call`. A call without arguments
        // adds nothing but does not stop the scan.
        if (!call) break;
        if (call->arguments.size() == 1) values.push_back(call->arguments.front());
        else if (call->arguments.size() > 1) values.push_back(call);
    }
    return values;
}
