#include "vars/Var.h"

#include <utility>

#include "support/RecordPool.h"
#include "vars/DataWidth.h"

VarHooks gVarHooks;

namespace {
constexpr size_t kVarChunk = 16384;
constexpr size_t kVarInitial = 81920;

// Whether `element` is one of the elements after `head`.
bool InTail(const Var* head, const Var* element) {
    for (const Var* e = head->next; e; e = e->next)
        if (e == element) return true;
    return false;
}
}  // namespace

ObjectPool<Var>& VarPool() {
    // Never destroyed: heads embedded in objects with static lifetime may
    // return their elements after every other static is gone.
    static auto* pool = new ObjectPool<Var>(kVarChunk, kVarInitial);
    return *pool;
}

Var::Var(const std::string& leafName, int32_t leafKind) { SetName(leafName, leafKind); }

Var::Var(int32_t constant) { SetConstant(constant); }

Var& Var::operator=(const Var& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

Var::Var(Var&& other) noexcept { *this = std::move(other); }

Var& Var::operator=(Var&& other) noexcept {
    if (this == &other) return *this;
    // The source may be part of the chain we are about to release (one of
    // our own later elements): take it aside first.
    if (InTail(this, &other)) {
        Var aside(std::move(other));
        return *this = std::move(aside);
    }
    ReleaseTail();
    ReleasePhrase();
    CopyFieldsFrom(other);  // `prev` stays: this element keeps its place
    phrase = std::exchange(other.phrase, nullptr);
    next = std::exchange(other.next, nullptr);
    if (next) next->prev = this;
    other.Reset();
    return *this;
}

Var::~Var() {
    ReleaseTail();
    ReleasePhrase();
}

void Var::ReleaseTail() {
    // Iteratively, so that long chains never recurse: each element is cut
    // off before it goes back to the pool.
    Var* element = std::exchange(next, nullptr);
    ObjectPool<Var>& pool = VarPool();
    while (element) {
        Var* following = std::exchange(element->next, nullptr);
        pool.Delete(element);
        element = following;
    }
}

void Var::ReleasePhrase() {
    delete phrase;
    phrase = nullptr;
}

void Var::Reset() {
    ReleaseTail();
    ReleasePhrase();
    static const Var kFresh;
    CopyFieldsFrom(kFresh);
}

void Var::SetName(const std::string& leafName, int32_t leafKind) {
    Reset();
    name = leafName;
    kind = leafKind;
    state = kVarSet;
    if (IsThis()) addressing = kAddrPointer;
}

void Var::SetConstant(int32_t constant) {
    Reset();
    kind = kVarConstant;
    value = constant;
    state = kVarSet;
}

void Var::CopyFieldsFrom(const Var& source) {
    name = source.name;
    kind = source.kind;
    wholeObject = source.wholeObject;
    addressing = source.addressing;
    dataType = source.dataType;
    entity = source.entity;
    typeRef = source.typeRef;
    value = source.value;
    stackOffset = source.stackOffset;
    auxA = source.auxA;
    auxB = source.auxB;
    state = source.state;
    op = source.op;
    prefixOp = source.prefixOp;
    postfixOp = source.postfixOp;
    parens = source.parens;
    brackets = source.brackets;
    phraseSource = source.phraseSource;
    conditionState = source.conditionState;
    declaredHere = source.declaredHere;
    sequence = source.sequence;
    closeBeforeIndex = source.closeBeforeIndex;
    tail = source.tail;
}

void Var::CopyFrom(const Var& source) {
    if (this == &source) return;
    // The source may be part of the chain we are about to release (a copy
    // of our own tail), or we may be one of its own later elements (the copy
    // would then run into itself): copy it aside first.
    if (InTail(this, &source) || InTail(&source, this)) {
        Var aside(source);
        *this = std::move(aside);
        return;
    }
    ReleaseTail();
    ReleasePhrase();
    CopyFieldsFrom(source);
    phrase = source.phrase ? source.phrase->Copy() : nullptr;
    Var* last = this;
    for (const Var* from = source.next; from; from = from->next) {
        Var* element = VarPool().New();
        element->CopyFieldsFrom(*from);
        element->phrase = from->phrase ? from->phrase->Copy() : nullptr;
        element->prev = last;
        last->next = element;
        last = element;
    }
}

void Var::MoveFrom(Var& source) {
    CopyFrom(source);
    source.state = kVarMovedFrom;
    state = kVarSet;
}

void Var::ReduceToHead() {
    ReleaseTail();
    op = kOpNone;
    prefixOp = kOpNone;
    postfixOp = kOpNone;
    parens.Clear();
    brackets.Clear();
}

Var* Var::Last() {
    Var* element = this;
    while (element->next) element = element->next;
    return element;
}

const Var* Var::Last() const {
    const Var* element = this;
    while (element->next) element = element->next;
    return element;
}

int Var::Length() const {
    int count = 0;
    for (const Var* e = this; e; e = e->next) ++count;
    return count;
}

int Var::LastOperator() const {
    const Var* last = Last();
    return last->prev && last != this ? last->prev->op : kOpNone;
}

Var* Var::Before(Var* element, int* joining) {
    Var* before = element ? element->prev : nullptr;
    if (joining) *joining = before ? before->op : kOpNone;
    return before;
}

void Var::SetDefaultType() { typeRef.type = DefaultTypeForWidth(dataType); }

bool Var::IsThis() const {
    if (gVarHooks.isThis) return gVarHooks.isThis(*this);
    return kind == kVarThis || (next == nullptr && name == "this");
}
