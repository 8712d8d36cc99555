// Compiling nodes into statements needs the tracer and the statement list,
// which live in higher layers: each node's Compile forwards to the compiler
// installed here. Without one every node compiles to nothing.
#pragma once

struct NodeLink;
class vAssign;
class vAsm;
class vCall;
class vCatch;
class vCycle;
class vDummy;
class vIfElse;
class vLabel;
class vProlog;
class vReturn;
class vSwitch;
class vTail;

// Each answers 0 done, 1 not expressible here, -1 error already reported.
class NodeCompiler {
public:
    virtual int Compile(vAssign& node, NodeLink* link) = 0;
    virtual int Compile(vAsm& node, NodeLink* link) = 0;
    virtual int Compile(vCall& node, NodeLink* link) = 0;
    virtual int Compile(vCatch& node, NodeLink* link) = 0;
    virtual int Compile(vCycle& node, NodeLink* link) = 0;
    virtual int Compile(vDummy& node, NodeLink* link) = 0;
    virtual int Compile(vIfElse& node, NodeLink* link) = 0;
    virtual int Compile(vLabel& node, NodeLink* link) = 0;
    virtual int Compile(vProlog& node, NodeLink* link) = 0;
    virtual int Compile(vReturn& node, NodeLink* link) = 0;
    virtual int Compile(vSwitch& node, NodeLink* link) = 0;
    virtual int Compile(vTail& node, NodeLink* link) = 0;

protected:
    ~NodeCompiler() = default;
};

// Installs the compiler (not owned); null removes it.
void SetNodeCompiler(NodeCompiler* compiler);
