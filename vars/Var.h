// The variable expression: every value the decompiler tracks (a register, a
// stack slot, a global, a constant, a member reached through a pointer, the
// result of a call) is a doubly linked chain of `Var` elements, each one
// operand of a C++ expression, joined left to right by operator codes
// (vars/VarOperator.h).
//
// Only the head of a chain lives inside another object (a register, a stack
// slot, a node, a phrase); every later element comes from the process-wide
// Var pool, and the head owns them: destroying or resetting the head returns
// its successors to the pool. Copying a Var copies the whole chain behind it.
#pragma once

#include <cstdint>
#include <string>

#include "vars/ParenField.h"
#include "vars/VarOperator.h"
#include "vars/VarPhrase.h"

struct CppName;
class vSymType;
class Var;
template <typename T>
class ObjectPool;

// The type of a leaf: the type itself, the symbol it was taken from (a data
// symbol, a structure, a function signature) and the member or argument
// index in that symbol (for a leaf taken from a global, the byte offset
// inside it); -1 for none. Neither pointer is owned.
struct TypeRef {
    vSymType* type = nullptr;
    vSymType* owner = nullptr;
    int32_t index = -1;
    bool operator==(const TypeRef&) const = default;
};

// What a leaf is (`Var::kind`).
enum VarKind : int32_t {
    kVarName = 0,
    kVarConstant = -1,
    kVarThis = -2,
    kVarStackTemp = -3,
    kVarCall = -4,          // a function name or a call result
    kVarReturnUdt = -5,     // "__$ReturnUdt"
    kVarRegister = -6,
    kVarStack = -7,         // `stackOffset` keys the slot
    kVarPhraseSplit = -8,   // split into phrases before it is printed (conditional expressions)
    kVarBitField = -9,      // `auxA` the shift, `auxB` the mask
    kVarFpuFlags = -10,     // "fpuflags"
    kVarPendingIndex = -11, // empty leaf between "[" and "]"; `auxA` the element size
    kVarMethodObject = -13, // object of a non-virtual method call
    kVarVirtualObject = -14,
    kVarDereference = -15,  // an index "[0]" rewritten into a dereference
    kVarStackIndex = -16,   // index into an untyped stack block
    kVarFloat = -17,        // floating constant printed by the host's printer
    kVarString = -18,       // string literal "`string'"
    kVarOffset = -19,       // constant offset into a stack block or `this` ("s0" form)
};

// How a leaf reaches its datum (`Var::addressing`).
enum VarAddressing : int32_t {
    kAddrValue = 0,
    kAddrMemory = 1,   // member or element read from memory
    kAddrPointer = 2,  // a pointer value (a function address, `this`)
    kAddrAddress = 3,  // the address of a datum
    kAddrElement = 4,  // an array element selected by an index
    kAddrBytePart = 5,
};

// `Var::state`.
enum VarState : int32_t {
    kVarEmpty = 0,
    kVarUnknown = 1,
    kVarSet = 2,      // a leaf was assigned
    kVarBuilt = 3,    // an operator was appended
    kVarMovedFrom = 4,
};

// `Var::conditionState`.
enum VarCondition : int32_t {
    kCondPlain = 0,
    kCondMask = 1,       // a comparison used as a 0/-1 mask
    kCondInverted = 2,   // the comparison was inverted because a decrement followed a set-on-condition
    kCondNarrowMember = 3,  // a member search found a member narrower than the access
};

// What the variable model asks of operand resolution; each is optional and
// does nothing while unset.
struct VarHooks {
    // A structure-typed chain becomes its member at offset 0.
    void (*firstMember)(Var& chain) = nullptr;
    // An array-typed chain becomes its element 0.
    void (*elementZero)(Var& chain) = nullptr;
    // The element is the current method's `this`; unset, kind -2 and the name
    // "this" are recognised.
    bool (*isThis)(const Var& element) = nullptr;
    // The text of a string leaf (kind -18) through its type's value printer;
    // unset, the leaf's name is printed.
    std::string (*stringValueText)(const Var& element) = nullptr;
    // The name of the entity of the program that a leaf stands for (a
    // virtual table); unset, the leaf prints its own name.
    std::string (*entityName)(const CppName& entity) = nullptr;
    // For an entity that is a datum with a symbol: its type and address, where
    // a string leaf reads its literal; false otherwise or unset.
    bool (*entityDatum)(const CppName& entity, vSymType** type, uint32_t* address) = nullptr;
};
extern VarHooks gVarHooks;

// The process-wide pool of chain elements (16384 per chunk, 81920 at start),
// made on first use and kept until the process ends.
ObjectPool<Var>& VarPool();

// Whether an operator O joining a chain whose main operator is I needs the
// chain in parentheses; the chain is O's left or right operand.
bool NeedsParentheses(int outer, int inner, bool rightOperand);

// A chain's split at a matched part (prefix or suffix matching).
struct VarMatch {
    int joinOperator = kOpNone;  // the operator between the matched part and the rest
    int prefixOp = kOpNone;      // at the split point: of the rest's first element
    int postfixOp = kOpNone;     // at the split point: of the matched part's last element
    ParenField parens;           // of the rest's element at the split point
    const Var* rest = nullptr;   // first element of the rest (inside the matched chain)
    const Var* restLast = nullptr;  // last element of the rest
};

class Var {
public:
    // A fresh element: empty name, kind 0, dword width, no type, state 0.
    Var() = default;
    // A leaf with a name and a kind; `addressing` 2 when it is `this`.
    Var(const std::string& name, int32_t kind);
    // A constant leaf (kind -1, empty name).
    explicit Var(int32_t constant);
    Var(const Var& other) { CopyFrom(other); }
    Var& operator=(const Var& other);
    // Takes over the chain and the phrase list of `other`, which becomes fresh.
    Var(Var&& other) noexcept;
    Var& operator=(Var&& other) noexcept;
    ~Var();

    // --- fields ---------------------------------------------------------
    std::string name;
    int32_t kind = kVarName;
    int32_t wholeObject = 0;
    int32_t addressing = kAddrValue;
    uint8_t dataType = 2;
    CppName* entity = nullptr;  // not owned
    TypeRef typeRef;
    int32_t value = 0;
    int32_t stackOffset = 0;
    int32_t auxA = 0;
    int32_t auxB = 0;
    int32_t state = kVarEmpty;
    int32_t op = kOpNone;        // joins this element to the next one
    int32_t prefixOp = kOpNone;
    int32_t postfixOp = kOpNone;
    ParenField parens;
    ParenField brackets;         // closing "]" after this element
    Var* prev = nullptr;
    Var* next = nullptr;         // owned
    VarPhraseSource* phraseSource = nullptr;  // not owned
    mutable VarPhraseList* phrase = nullptr;  // owned; made from phraseSource when first printed
    int32_t conditionState = kCondPlain;
    int32_t declaredHere = 0;
    int32_t sequence = -1;
    int32_t closeBeforeIndex = 0;
    int32_t tail = 0;

    // --- construction ---------------------------------------------------
    // Returns the chain behind this element to the pool and makes it fresh.
    void Reset();
    // Releases what this element held and makes it a leaf.
    void SetName(const std::string& leafName, int32_t leafKind);
    void SetConstant(int32_t constant);
    // This element becomes a copy of the chain that starts at `source`
    // (what it held is released; its `prev` is kept).
    void CopyFrom(const Var& source);
    // Copy, then the source's state becomes 4 (moved-from) and ours 2.
    void MoveFrom(Var& source);
    // Drops every element after the head and the head's operators: the value
    // reduced to its head element.
    void ReduceToHead();

    // --- building -------------------------------------------------------
    // A unary operator before the whole chain (wrapped when it needs it).
    void AppendPrefix(int unary);
    // A unary operator after the last element.
    void AppendPostfix(int unary);
    // `this op operand`, with the parentheses the operators need. A
    // structure-typed operand that is not a whole object stands for its first
    // member, an array for its element 0; two pointers subtracted give "int".
    void Append(int binary, const Var& operand);
    void Append(int binary, int32_t constant);
    // A dotted name "a.b.c" becomes elements a, b, c; the first join uses
    // `binary`, the others ".".
    void AppendDotted(int binary, const std::string& dottedName);
    // One "(" on the first element and one ")" on the last.
    void Wrap();
    // Encloses the chain in parentheses that print before the head's prefix:
    // a prefixed head makes the chain one leaf holding it (vars/VarGroup.h).
    void Enclose();
    // Removes a pair that encloses the whole chain; false when there is none.
    bool Unwrap();
    // Whether one pair of parentheses encloses the whole chain.
    bool IsWrapped() const;
    void AddClosingBracket();
    void RemoveClosingBracket();
    // Removes the last element (its joining operator becomes 0; its "]" and
    // ")" marks move to the new last element). False for a single element.
    bool RemoveLast();

    // --- conditional forms (set-on-condition idioms) ----------------------
    // The AND idiom: the machine value masked with `a`. A plain condition
    // gives `this ? a : 0`, a value `v - k` standing for `v != k` first. An
    // inverted condition (conditionState 2) gives what the machine computes:
    // after a decrement, `c - 1` (-c in the machine) gives `c ? a : 0`;
    // after a negation, `c` (c - 1 in the machine) gives `c ? 0 : a`.
    void MakeConditional(const Var& a);
    // `this ? i : j`, a value `v - k` standing for `v != k` first.
    void MakeConditional(int32_t i, int32_t j);
    // Folds `+ k` into a conditional or comparison: `c ? i : j` with constant
    // arms gives `c ? i + k : j + k`, a comparison `c` gives `c ? k + 1 : k`.
    // False (and nothing changed) for anything else.
    bool AddToConditional(int32_t k);

    // --- queries ----------------------------------------------------------
    Var* Last();
    const Var* Last() const;
    int Length() const;
    bool IsSingle() const { return next == nullptr; }
    bool IsConstant() const { return kind == kVarConstant && name.empty(); }
    // The operator that joins the last element (0 for a single element).
    int LastOperator() const;
    // The element before `element` in this chain, and the operator joining it.
    static Var* Before(Var* element, int* joining = nullptr);
    // The element whose `op` is the chain's main operator: the top-level
    // non-accessor operator of lowest precedence; from the left the first of
    // equal ones, from the right the last. Null without one.
    const Var* MainOperator(bool fromRight) const;
    int MainOperatorCode(bool fromRight) const;
    // The element whose `op` is the root of the chain's value: the main
    // operator from the right, looking inside parentheses around the whole
    // chain. Null without one.
    const Var* RootOperator() const;
    // Whether the chain needs parentheses as an operand: it has a top-level
    // non-accessor operator, or its parentheses or brackets do not balance.
    bool NeedsParenthesesAsOperand() const;
    // Whether the chain as the right operand of `outer` needs parentheses:
    // the needs-parentheses test for every top-level operator of its lowest
    // precedence (a * (b * c / d) keeps them).
    bool NeedsParenthesesAsRightOperandOf(int outer) const;
    // Whether any operator lies outside all parentheses and brackets.
    bool HasTopLevelOperator() const;

    // `+ k` or `- k` at the end: answers k (negated for "-") and removes it.
    bool TakeConstantTail(int32_t* k);
    // `* k` (k) or `<< n` (2^n) at the end.
    bool Scale(int32_t* k) const;
    // Removes a trailing scale equal to `k`.
    bool RemoveScale(int32_t k);
    // `... & m << n` with m 0 or a run of low one-bits: answers n and the
    // number of those bits.
    bool MaskAndShift(int32_t* shift, int32_t* bits) const;

    // Every field of every element, in order.
    bool Equals(const Var& other) const;
    bool operator==(const Var& other) const { return Equals(other); }
    // `whole` begins with this chain: the rest and the joining operator.
    bool MatchPrefixOf(const Var& whole, VarMatch* match) const;
    // `whole` ends with this chain.
    bool MatchSuffixOf(const Var& whole, VarMatch* match) const;

    // Inverts the comparison that gives the chain its value (its root
    // operator): a < b + 1 becomes a >= b + 1. False (nothing changed) when
    // the chain's value is no comparison, as for a + b or (a < b) + 1.
    bool InvertComparison();
    // Whether the chain's value is a comparison (what InvertComparison inverts).
    bool IsComparison() const;
    // Whether the chain is a conditional expression (holds " ? ").
    bool IsConditional() const;
    // The pending index element (kind -11) with that element size.
    Var* FindPendingIndex(int32_t elementSize);
    // The element whose printed leaf is `leafName` (or whose phrase list holds
    // it); elements reached through "->" or "." do not count.
    bool FindVariable(const std::string& leafName, Var** found);

    // --- types ------------------------------------------------------------
    // The chain's type is its head's.
    vSymType* Type() const { return typeRef.type; }
    // The registry's default type for the width code (vars/DataWidth.h).
    void SetDefaultType();
    bool IsThis() const;

    // --- substitution -----------------------------------------------------
    // Replaces this element (inside some chain) by a copy of `source`, with
    // the parentheses the neighbouring operators need.
    void Substitute(const Var& source);

    // --- printing ---------------------------------------------------------
    // The text of the chain; an empty (state 0) or unknown (state 1) chain
    // logs a warning and prints "empty" or "unknown".
    std::string Text() const;
    // The text of the leaf alone (constant rule for constants, else the name).
    std::string LeafText(int previousOperator) const;
    // One element: opening marks, the leaf (or its phrase list), postfix
    // operator and closing marks. `lineSoFar` tells whether anything was
    // printed before it.
    std::string ElementText(int previousOperator, bool lineSoFar) const;

private:
    // This element and the chain behind it become one leaf whose phrase list
    // holds the chain; its type and condition state stay with the leaf.
    void MakeGroup();
    void ReleaseTail();
    void ReleasePhrase();
    void CopyFieldsFrom(const Var& source);
    void AppendChain(int binary, Var* operandHead);
};

// Printing a variable phrase: "(" for the object of a method call (kind -13),
// the cast text, "(" when the chain needs parentheses as an operand, the
// chain, and the matching ")". Without a cast only the chain.
std::string CastChainText(const Var& chain, const std::string& castText);

// A chain that ends in the constant 0 joined by "[" (`p[0]`): the candidate
// of the dereference rewrite and of the post-increment pairing.
bool IsDereferenceCandidate(const Var& chain);
