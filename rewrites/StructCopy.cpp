// Group "c02": a `memcpy` of one whole structure is the structure's
// assignment. `memcpy(&a, &b, 12)` on 12-byte structures reads `a = b`; a
// structure copied into the outgoing arguments (`__$VarStack`) is the value
// of the argument itself.
#include <vector>

#include "cpp/Phrases.h"
#include "cpp/StatementList.h"
#include "cpp/StatementPhrases.h"
#include "cpp/vCppFunctionCall.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhraseList.h"
#include "rewrites/PhrasePatterns.h"
#include "rewrites/RewritePasses.h"
#include "rewrites/TemporaryRewrites.h"
#include "symbols/vSymType.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeUDT.h"
#include "vars/Var.h"

namespace {

// Nested phrase lists deeper than this are not searched.
constexpr int kMaxSearchDepth = 32;
// Chains longer than this are not walked further.
constexpr int kMaxElements = 4096;
// Nested first members followed at most.
constexpr int kMaxFirstMembers = 16;

// The list that holds the call to memcpy, and the variables on the way to
// it (their printed text changes with it).
struct CopySite {
    vPhraseList* list = nullptr;
    int index = -1;
    std::vector<vCppVariable*> path;
};

bool FindCopy(vPhraseList& phrases, int depth, CopySite* site);

bool FindCopyInPhrase(vPhrase* phrase, int depth, CopySite* site) {
    if (vCppVariable* variable = AsVariable(phrase)) {
        site->path.push_back(variable);
        int elements = 0;
        for (Var* element = &variable->var; element && elements < kMaxElements; element = element->next, ++elements)
            if (vPhraseList* nested = PhraseListOf(*element))
                if (FindCopy(*nested, depth + 1, site)) return true;
        site->path.pop_back();
        return false;
    }
    if (vCppFunctionCall* call = AsCall(phrase)) {
        for (vPhrase* argument : call->arguments)
            if (FindCopyInPhrase(argument, depth, site)) return true;
    }
    return false;
}

bool FindCopy(vPhraseList& phrases, int depth, CopySite* site) {
    if (depth > kMaxSearchDepth) return false;
    for (int i = 0; i < phrases.Count(); ++i) {
        vCppFunctionCall* call = AsCall(phrases.At(i));
        if (call && call->name == "memcpy") {
            site->list = &phrases;
            site->index = i;
            return true;
        }
    }
    for (vPhrase* phrase : phrases.phrases)
        if (FindCopyInPhrase(phrase, depth, site)) return true;
    return false;
}

// The structure behind a value's type: the type itself, the pointee of a
// pointer or reference, the element of (nested) arrays.
vSymTypeUDT* StructureBehind(vSymType* type) {
    bool pointer = false;
    for (int hops = 0; type && hops < kMaxFirstMembers; ++hops) {
        if (vSymTypeUDT* udt = AsUDT(type)) return udt;
        if (type->tag == kTagTypedef) {
            type = type->GetType();
        } else if (type->tag == kTagArrayType) {
            type = type->GetType();
        } else if (type->tag == kTagPointerType && !pointer) {
            pointer = true;
            type = type->GetType();
        } else {
            return nullptr;
        }
    }
    return nullptr;
}

// A structure and the structures nested at its start, outermost first.
std::vector<vSymTypeUDT*> FirstMemberChain(vSymTypeUDT* structure) {
    std::vector<vSymTypeUDT*> chain{structure};
    for (int i = 0; i < kMaxFirstMembers; ++i) {
        vSymTypeUDT* inner = chain.back()->GetPrimaryBase();
        if (!inner || inner == chain.back()) break;
        chain.push_back(inner);
    }
    return chain;
}

// The structure both sides hold at their start and that is `bytes` long,
// with the number of first-member steps into it on each side.
vSymTypeUDT* CommonStructure(vSymTypeUDT* target, vSymTypeUDT* source, uint32_t bytes, int* targetSteps,
                             int* sourceSteps) {
    if (SameType(target, source) && target->GetSize() == bytes) return target;
    std::vector<vSymTypeUDT*> targets = FirstMemberChain(target);
    std::vector<vSymTypeUDT*> sources = FirstMemberChain(source);
    for (size_t i = 0; i < targets.size(); ++i) {
        for (size_t j = 0; j < sources.size(); ++j) {
            if (!SameType(targets[i], sources[j]) || targets[i]->GetSize() != bytes) continue;
            *targetSteps = int(i);
            *sourceSteps = int(j);
            return targets[i];
        }
    }
    return nullptr;
}

// The datum a side of the copy designates, typed as what it is: a pointer
// is read through (`p[0]`, printed `*p`), an array gives its element 0, a
// reference and the address of a datum stand for the datum.
Var ObjectOf(const Var& side) {
    Var value = side;
    for (int hops = 0; hops < kMaxFirstMembers; ++hops) {
        vSymType* type = value.Type();
        if (!type || AsUDT(type)) break;
        if (type->tag == kTagTypedef) {
            value.typeRef.type = type->GetType();
        } else if (type->tag == kTagPointerType && type->IsReference()) {
            value.typeRef.type = type->GetType();
        } else if (type->tag == kTagPointerType || type->tag == kTagArrayType) {
            const bool array = type->tag == kTagArrayType;
            value.Append(kOpIndex, Var(0));
            value.AddClosingBracket();
            value.typeRef = TypeRef{type->GetType(), type, array ? 0 : -1};
            value.addressing = array ? kAddrElement : kAddrMemory;
            value.state = kVarBuilt;
        } else {
            break;
        }
    }
    return value;
}

// One step into the first member of `structure` (the next structure of its
// first-member chain): a data member is appended by name ("." on an object,
// "->" through a pointer); a base class is the object itself, retyped.
void IntoFirstMember(Var& value, vSymTypeUDT* structure, vSymTypeUDT* inner, bool throughPointer) {
    const vSymTypeData* first = structure->members.Empty() ? nullptr : structure->members[0];
    if (first && first->dataKind == kDataMember && !first->name.empty()) {
        value.AppendDotted(throughPointer ? kOpArrow : kOpDot, first->name);
        value.addressing = kAddrMemory;
        value.state = kVarBuilt;
    }
    value.typeRef = TypeRef{inner, structure, 0};
}

// A copy of the side as the object of the copied structure, `steps`
// structures into its first-member chain (the first step through a pointer
// with "->"), printed as that structure.
vCppVariable* CopySide(const vCppVariable& side, vSymTypeUDT* outer, int steps, vSymTypeUDT* structure) {
    std::vector<vSymTypeUDT*> chain = FirstMemberChain(outer);
    if (steps < 0 || size_t(steps) >= chain.size()) return nullptr;
    Var value = side.var;
    int step = 0;
    vSymType* type = value.Type();
    if (steps > 0 && type && type->tag == kTagPointerType && !type->IsReference() && AsUDT(type->GetType())) {
        IntoFirstMember(value, chain[0], chain[1], true);
        step = 1;
    } else {
        value = ObjectOf(value);
    }
    for (; step < steps; ++step) IntoFirstMember(value, chain[size_t(step)], chain[size_t(step) + 1], false);
    value.wholeObject = 0;
    return new vCppVariable(value, TypeRef{structure, nullptr, -1});
}

// Rewrites the copy at `site`; false when it is no copy of one structure.
bool RewriteCopy(CopySite& site) {
    auto* call = static_cast<vCppFunctionCall*>(site.list->At(site.index));
    if (site.index != 0 || call->arguments.size() != 3) return false;
    vCppVariable* target = AsVariable(call->arguments[0]);
    vCppVariable* source = AsVariable(call->arguments[1]);
    vCppVariable* count = AsVariable(call->arguments[2]);
    if (!target || !source || !count) return false;

    vSymTypeUDT* targetStructure = StructureBehind(target->var.Type());
    vSymTypeUDT* sourceStructure = StructureBehind(source->var.Type());
    const bool stackForm = !targetStructure && target->Text() == "__$VarStack";
    vSymTypeUDT* structure = nullptr;
    int targetSteps = 0;
    int sourceSteps = 0;
    if (stackForm) {
        structure = sourceStructure;
    } else if (targetStructure && sourceStructure && count->var.IsConstant() && count->var.IsSingle() &&
               count->var.value > 0) {
        // The count of a copy is in bytes here, as the call statement
        // prints it (a counted `rep movsd` has been scaled already).
        structure = CommonStructure(targetStructure, sourceStructure, uint32_t(count->var.value), &targetSteps,
                                    &sourceSteps);
    }
    if (!structure) return false;

    vCppVariable* newSource = CopySide(*source, sourceStructure, sourceSteps, structure);
    if (!newSource) return false;
    vCppVariable* newTarget = nullptr;
    if (!stackForm) {
        newTarget = CopySide(*target, targetStructure, targetSteps, structure);
        if (!newTarget) {
            newSource->Release();
            return false;
        }
    }
    vPhraseList& list = *site.list;
    list.Clear();
    if (newTarget) {
        list.Append(newTarget);
        list.Append(InfixPhrase(kCppAssign));
    }
    list.Append(newSource);
    for (vCppVariable* variable : site.path) {
        variable->buffer.clear();
        variable->stale = 1;
    }
    return true;
}

}  // namespace

// The copies become assignments, but the pass answers no change: alone it
// gives no reason to log the lines.
bool StructCopy(RewriteFunction& function) {
    for (StatementLine& line : function.code.lines) {
        if (!line.phrases) continue;
        CopySite site;
        if (FindCopy(*line.phrases, 0, &site)) RewriteCopy(site);
    }
    return false;
}
