// The expression of a call statement: the callee (a routine compiled in line,
// a name, a called expression, or a method with its object) and the
// arguments, each printed in the type of its parameter.
#include <string>

#include "cpp/StatementContext.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppCall.h"
#include "cpp/vCppFunctionCall.h"
#include "ir/vCall.h"
#include "names/CppName.h"
#include "operands/MemberPath.h"
#include "operands/Members.h"
#include "operands/TypeWalk.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypeUDT.h"

namespace {

const char* InlineName(int32_t id) {
    switch (id) {
        case kInlineStrlen: return "strlen";
        case kInlineStrcat: return "strcat";
        case kInlineMemcpy: return "memcpy";
        case kInlineMemset: return "memset";
        case kInlineMemcmp: return "memcmp";
        case kInlineDebugBreak: return "_CrtDbgBreak";
        default: return nullptr;
    }
}

vSymTypeUDT* ClassNamed(const std::string& name) {
    if (!gSymTypes || name.empty()) return nullptr;
    vSymType* found = gSymTypes->FindType(kTagUDT, name);
    return found && found->IsUDT() ? static_cast<vSymTypeUDT*>(found) : nullptr;
}

bool IsClassOrDerived(const vSymTypeUDT* udt, const std::string& className) {
    return udt && (udt->name == className || udt->IsDerivedFrom(className));
}

// The callee's class is the current method's class or one of its bases.
bool CalleeOfOwnClass(const CppName* current, const CppName* callee) {
    if (!current || !callee || !current->isMember || current->className.empty() || callee->className.empty())
        return false;
    return current->className == callee->className || IsClassOrDerived(ClassNamed(current->className), callee->className);
}

// A value stands in the object slot (set, built or moved into it).
bool HasValue(const Var& value) { return value.state >= kVarSet; }

// `this` of a method of another class: its member at offset 0 when that
// member is an object of the callee's class (or of a class derived from it).
void ThisToCalleeObject(Var& object, const CppName& callee) {
    vSymTypeUDT* calleeClass = ClassNamed(callee.className);
    vSymTypeUDT* ownClass = operands::PointedStructure(object.Type());
    if (!calleeClass || !ownClass) return;
    Var member = object;
    TypeRef ref{ownClass, nullptr, -1};
    operands::MemberLookup found;
    if (!operands::FindMember(member, ref, 0, int32_t(calleeClass->size), 1, &found) ||
        found.answer != operands::kPathFound)
        return;
    vSymTypeUDT* memberClass = operands::StructureOf(operands::WithoutTypedefs(ref.type));
    if (!IsClassOrDerived(memberClass, callee.className)) return;
    operands::AppendMemberPath(member, kOpArrow, found.name, ref);
    member.wholeObject = 1;  // the member is the object itself
    member.addressing = kAddrMemory;
    object = std::move(member);
}

// The object reached with "." (an object or a reference) rather than "->".
bool ReachedAsObject(const Var& object) {
    return (object.Type() && object.Type()->IsReference()) || object.wholeObject || object.addressing == kAddrAddress;
}

// The object's phrase: printed as a pointer to the callee's class (or as the
// class itself for an object reached with "."), marked as the object of a
// virtual or an ordinary method call.
vCppVariable* ObjectPhrase(Var object, CppName* callee) {
    TypeRef hint;
    if (callee) {
        if (vSymTypeUDT* udt = ClassNamed(callee->className))
            hint.type = ReachedAsObject(object) || !gSymTypes ? static_cast<vSymType*>(udt)
                                                              : gSymTypes->CreatePointer(udt, false);
        object.kind = callee->IsVirtual() ? kVarVirtualObject : kVarMethodObject;
    }
    return new vCppVariable(object, hint);
}

// A leaf that prints `object->name` (or only the object): the callee part of
// a method call.
Var ObjectCallee(const Var& object, CppName* callee, const std::string& name, bool objectOnly) {
    auto* list = new vPhraseList;
    list->Append(ObjectPhrase(object, callee));
    if (!objectOnly) {
        list->Append(InfixPhrase(ReachedAsObject(object) ? kCppDot : kCppArrow));
        list->Append(new vCppVariable(name, kVarCall));
    }
    Var leaf("func", kVarCall);
    leaf.state = kVarSet;
    leaf.phrase = list;
    return leaf;
}

}  // namespace

void vCppCall::BuildPhrases(int32_t) {
    Phrases->Clear();
    auto* call = new vCppFunctionCall(inlineId);
    Phrases->Append(call);
    call->noName = noName;
    if (callee) call->callee = callee->symbol;
    if (const char* name = InlineName(inlineId)) {
        call->name = name;
    } else {
        CppName* current = CurrentPrototype();
        bool ownClass = CalleeOfOwnClass(current, callee);
        std::string fullName = callee ? callee->name : std::string();
        std::string shortName = callee ? callee->UnqualifiedName() : std::string();
        if (!HasValue(object)) {
            if (ownClass) call->name = shortName;
            else if (calleeValue.state != kVarEmpty) call->calleeExpression->var = calleeValue;
            else call->name = fullName;
        } else {
            Var value = object;
            if (callee && !ownClass && operands::IsThis(value)) ThisToCalleeObject(value, *callee);
            if (operands::IsThis(value) && !noName) {
                // A method of this object: no object part.
                bool itself = callee && current && (callee == current || (callee->address == current->address &&
                                                                           callee->address != 0xFFFFFFFFu));
                bool shortForm = extra || itself ||
                                 (ownClass && current && shortName != current->UnqualifiedName());
                call->name = shortForm ? shortName : fullName;
            } else {
                call->name = shortName;
                call->calleeExpression->var = ObjectCallee(value, callee, shortName, noName != 0);
            }
        }
    }

    // Arguments, each in the type of its parameter when the callee is known
    // (not for the compiler's exception helpers).
    bool typed = callee && callee->name.find("`eh ") == std::string::npos;
    int count = typed ? callee->ArgumentCount() : -1;
    vSymType* signature = typed ? callee->Signature() : nullptr;
    for (int i = 0; i < arguments.Count(); ++i) {
        Var value = arguments[i] ? *arguments[i] : Var();
        TypeRef hint;
        if (i < count) hint = TypeRef{callee->ArgumentType(i), signature, i};
        if (hint.type && (value.kind == kVarPhraseSplit || value.IsConditional())) value.typeRef.type = hint.type;
        call->arguments.push_back(new vCppVariable(value, hint));
    }
}
