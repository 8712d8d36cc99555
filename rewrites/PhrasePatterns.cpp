/*
 * Classifies the phrases of one emitted line: it downcasts a phrase by its kind, recognises
 * constructor and destructor names from their qualified form, and reads the assignment shape of a
 * line. AssignmentPattern takes phrase 0 as the target variable and phrase 1 as the operator.
 * UsageOf tries that pattern with the exact name first, then falls back to finding any mention of
 * the name as a read. Class names are compared without template arguments, so "A<int>::A" counts
 * as a constructor.
 */
#include "rewrites/PhrasePatterns.h"

#include "cpp/Phrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "symbols/vSymType.h"
#include "vars/Var.h"

vCppVariable* AsVariable(vPhrase* phrase) {
    return phrase && phrase->kind == kPhraseVariable ? static_cast<vCppVariable*>(phrase) : nullptr;
}

vCppFunctionCall* AsCall(vPhrase* phrase) {
    return phrase && phrase->kind == kPhraseCall ? static_cast<vCppFunctionCall*>(phrase) : nullptr;
}

// A null or non-operator phrase gives kCppNone, so callers can compare a single int without
// checking the kind first.
int OperatorCode(const vPhrase* phrase) {
    return phrase && phrase->kind == kPhraseOperator ? static_cast<const vCppOperator*>(phrase)->code : kCppNone;
}

namespace {

// The name without template arguments: "A<int>" reads "A".
std::string WithoutTemplate(const std::string& name) {
    size_t angle = name.find('<');
    return angle == std::string::npos ? name : name.substr(0, angle);
}

// The last two components of a qualified name ("N::A::A" gives "A", "A").
bool LastTwoComponents(const std::string& name, std::string* owner, std::string* member) {
    // "N::A::A" splits at index 4 into member "A" and "N::A", whose last component gives owner
    // "A". An unqualified name returns false so the caller falls back to the object's class.
    size_t last = name.rfind("::");
    if (last == std::string::npos) return false;
    *member = name.substr(last + 2);
    std::string before = name.substr(0, last);
    size_t previous = before.rfind("::");
    *owner = previous == std::string::npos ? before : before.substr(previous + 2);
    return true;
}

// The class name of the object a method is called on: the structure behind
// the variable's type (through one pointer or reference).
std::string ObjectClassName(vCppVariable* object) {
    vSymType* type = object ? object->var.Type() : nullptr;
    // A type that is not itself a structure (a pointer or reference) is followed exactly one
    // level; deeper indirection gives an empty name.
    if (type && !type->IsUDT()) type = type->GetType();
    if (!type || !type->IsUDT()) return std::string();
    const std::string full = type->GetName();
    // Only the namespace is cut here; template arguments stay, unlike in ClassShortName.
    size_t last = full.rfind("::");
    return last == std::string::npos ? full : full.substr(last + 2);
}

}  // namespace

bool IsConstructorName(const std::string& called, const std::string& objectClass) {
    std::string owner, member;
    // For a qualified name only owner and member count and objectClass is ignored. "A::~A" fails
    // here because its member is "~A".
    if (LastTwoComponents(called, &owner, &member))
        return !member.empty() && WithoutTemplate(member) == WithoutTemplate(owner);
    return !called.empty() && !objectClass.empty() && WithoutTemplate(called) == WithoutTemplate(objectClass);
}

bool IsDestructorName(const std::string& called) {
    size_t last = called.rfind("::");
    std::string member = last == std::string::npos ? called : called.substr(last + 2);
    return !member.empty() && member[0] == '~';
}

AssignmentShape AssignmentPattern(vPhraseList& phrases, std::string& name, NameMatch mode) {
    AssignmentShape shape;
    if (phrases.Count() < 3) return shape;
    vCppVariable* target = AsVariable(phrases.At(0));
    int op = OperatorCode(phrases.At(1));
    if (!target || op == kCppNone) return shape;
    std::string text = target->Text();
    if (mode == NameMatch::kExact) {
        if (text != name) return shape;
    } else {
        // Prefix mode: "__$" matches "__$Var8", and name becomes "__$Var8". The overwrite happens
        // before the operator is classified, so name changes even when the result is kUseNone.
        if (!name.empty() && text.compare(0, name.size(), name) != 0) return shape;
        name = text;
    }
    if (op == kCppAssign) {
        shape.code = kUseAssign;
    } else if (op >= kCppNot && op <= kCppShrAssign) {
        shape.code = kUseUpdate;
    } else if (op == kCppDot) {
        vPhrase* third = phrases.At(2);
        // At(2) exists because lines with fewer than three phrases returned earlier.
        if (third->kind != kPhraseCall) return shape;
        const std::string& called = static_cast<vCppFunctionCall*>(third)->name;
        if (IsDestructorName(called)) {
            shape.code = kUseDestroy;
        } else if (IsConstructorName(called, ObjectClassName(target))) {
            shape.code = kUseAssign;
        } else {
            return shape;
        }
        // Set for both the constructor and the destructor form, so callers know the right side is
        // a call on the object.
        shape.constructor = true;
    } else {
        return shape;
    }
    shape.target = target;
    return shape;
}

int UsageOf(vPhraseList& phrases, const std::string& name, Var** found) {
    *found = nullptr;
    std::string exact = name;
    // A copy, because AssignmentPattern takes the name by mutable reference.
    AssignmentShape shape = AssignmentPattern(phrases, exact, NameMatch::kExact);
    if (shape.code != kUseNone) {
        *found = &shape.target->var;
        return shape.code;
    }
    Var* element = nullptr;
    // Any other mention of the name anywhere in the list is reported as a read.
    if (phrases.FindVariable(name, &element) && element) {
        *found = element;
        return kUseRead;
    }
    return kUseNone;
}

bool IsVarOpConst(const vPhraseList& phrases, int32_t k) {
    vCppVariable* left = nullptr;
    vCppVariable* right = nullptr;
    if (!phrases.IsVarOpVar(&left, &right)) return false;
    return right->var.kind == kVarConstant && right->var.value == k;
}

int IsIncrement(const vPhraseList& phrases) {
    if (phrases.Count() != 3) return kOpNone;
    vCppVariable* left = AsVariable(phrases.At(0));
    vCppVariable* right = AsVariable(phrases.At(2));
    int op = OperatorCode(phrases.At(1));
    if (!left || !right || !left->var.IsSingle() || !right->var.IsSingle()) return kOpNone;
    // "x += 1" gives kOpIncrement and "x -= 1" gives kOpDecrement; "x += 2" or a multi-element
    // operand gives kOpNone.
    if (!right->var.IsConstant() || right->var.value != 1) return kOpNone;
    if (op == kCppAddAssign) return kOpIncrement;
    if (op == kCppSubAssign) return kOpDecrement;
    return kOpNone;
}

void StripAssignPrefix(vPhraseList& phrases) {
    // Removing index 0 twice drops the target and then the operator; the list must hold at least
    // two phrases.
    phrases.RemoveAt(0);
    phrases.RemoveAt(0);
}

bool IsConstructorCall(const vCppFunctionCall& call, const std::string& objectClass) {
    if (IsConstructorName(call.name, objectClass)) return true;
    // The symbol of a member function carries its qualified name.
    return call.callee && call.callee->tag != kTagFunctionType && IsConstructorName(call.callee->GetName(), "");
}

bool IsDestructorCall(const vCppFunctionCall& call) {
    return IsDestructorName(call.name) || (call.callee && IsDestructorName(call.callee->GetName()));
}

std::string ClassShortName(const std::string& name) {
    size_t last = name.rfind("::");
    std::string shortName = last == std::string::npos ? name : name.substr(last + 2);
    // "N::A<int>" gives "A": the namespace is cut first, then everything from '<'.
    return shortName.substr(0, shortName.find('<'));
}

std::string ObjectClassName(const vCppVariable& object) {
    // The printing hint's type wins over the variable's own type when one is set.
    const vSymType* type = object.typeHint.type ? object.typeHint.type : object.var.Type();
    if (type && !type->IsUDT()) type = type->GetType();
    return type && type->IsUDT() ? ClassShortName(type->GetName()) : std::string();
}
