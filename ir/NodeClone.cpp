// Copies of nodes: member-wise, with what a node owns copied in turn.
#include <memory>

#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"

// Each clone is a fresh object of the node's own class, built by its copy constructor and handed
// to the caller as owner.
std::unique_ptr<vBlock> vIfElse::Clone() const { return std::unique_ptr<vBlock>(new vIfElse(*this)); }
std::unique_ptr<vBlock> vCycle::Clone() const { return std::unique_ptr<vBlock>(new vCycle(*this)); }
std::unique_ptr<vBlock> vSwitch::Clone() const { return std::unique_ptr<vBlock>(new vSwitch(*this)); }
std::unique_ptr<vBlock> vAssign::Clone() const { return std::unique_ptr<vBlock>(new vAssign(*this)); }
std::unique_ptr<vBlock> vReturn::Clone() const { return std::unique_ptr<vBlock>(new vReturn(*this)); }
std::unique_ptr<vBlock> vDummy::Clone() const { return std::unique_ptr<vBlock>(new vDummy(*this)); }
std::unique_ptr<vBlock> vAsm::Clone() const { return std::unique_ptr<vBlock>(new vAsm(*this)); }
std::unique_ptr<vBlock> vLabel::Clone() const { return std::unique_ptr<vBlock>(new vLabel(*this)); }
std::unique_ptr<vBlock> vTail::Clone() const { return std::unique_ptr<vBlock>(new vTail(*this)); }
std::unique_ptr<vBlock> vCatch::Clone() const { return std::unique_ptr<vBlock>(new vCatch(*this)); }

std::unique_ptr<vBlock> vCall::Clone() const {
    std::unique_ptr<vCall> copy(new vCall(*this));
    // Cleared first, so that a failure part-way never releases our own.
    for (Var*& argument : copy->Arguments) argument = nullptr;
    // Each non-null argument gets its own Var copy, so the clone and the original never share an
    // argument; null slots stay null.
    for (int i = 0; i < Arguments.Count(); ++i)
        if (Arguments[i]) copy->Arguments[i] = new Var(*Arguments[i]);
    return copy;
}

std::unique_ptr<vBlock> vProlog::Clone() const {
    std::unique_ptr<vProlog> copy(new vProlog(*this));
    // Reset before cloning so the copy never shares the original's inner prolog; cloning it calls
    // this same method, so a chain of nested prologs is copied down to its last link.
    copy->InnerProlog = nullptr;
    if (InnerProlog) copy->InnerProlog = static_cast<vProlog*>(InnerProlog->Clone().release());
    return copy;
}
