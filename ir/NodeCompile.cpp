// Every node compiles through the installed compiler.
#include "ir/NodeCompiler.h"
#include "ir/vAssign.h"
#include "ir/vCall.h"
#include "ir/vCycle.h"
#include "ir/vIfElse.h"
#include "ir/vProlog.h"
#include "ir/vSimpleNodes.h"
#include "ir/vSwitch.h"

namespace {
// Not owned; while it is null every Forward answers 0, which callers read as done.
NodeCompiler* gNodeCompiler = nullptr;

template <typename Node>
int Forward(Node& node, NodeLink* link) {
    return gNodeCompiler ? gNodeCompiler->Compile(node, link) : 0;
}
}  // namespace

// Takes effect at the next Compile call; only the pointer is kept, so the compiler has to stay
// alive while installed.
void SetNodeCompiler(NodeCompiler* compiler) { gNodeCompiler = compiler; }

int vIfElse::Compile(NodeLink* link) { return Forward(*this, link); }
int vCycle::Compile(NodeLink* link) { return Forward(*this, link); }
int vCall::Compile(NodeLink* link) { return Forward(*this, link); }
int vSwitch::Compile(NodeLink* link) { return Forward(*this, link); }
int vProlog::Compile(NodeLink* link) { return Forward(*this, link); }
int vAssign::Compile(NodeLink* link) { return Forward(*this, link); }
int vReturn::Compile(NodeLink* link) { return Forward(*this, link); }
int vDummy::Compile(NodeLink* link) { return Forward(*this, link); }
int vAsm::Compile(NodeLink* link) { return Forward(*this, link); }
int vLabel::Compile(NodeLink* link) { return Forward(*this, link); }
int vTail::Compile(NodeLink* link) { return Forward(*this, link); }
int vCatch::Compile(NodeLink* link) { return Forward(*this, link); }
