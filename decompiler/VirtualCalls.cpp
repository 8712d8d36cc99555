// Virtual and interface calls. The callee of `call [table + slot]` is the
// entry of the class's table at the slot; a pure virtual entry
// ("_purecall") is replaced by the first override in a derived class whose
// placement fits the pushed arguments. Without a table, a call whose
// object was pushed last and is a pointer to the class is an interface call:
// the class's method at the slot is the callee and takes its object from
// the stack.
#include "decompiler/VirtualCalls.h"

#include <algorithm>
#include <array>
#include <memory>

#include "decompiler/CallPlacement.h"
#include "decompiler/CallTracing.h"
#include "decompiler/JumpThunks.h"
#include "decompiler/Registers.h"
#include "decompiler/Tracer.h"
#include "decompiler/VTableNames.h"
#include "decompiler/vFunction.h"
#include "host/bytes.h"
#include "host/area.h"
#include "host/names.h"
#include "ir/NodeLink.h"
#include "ir/vCall.h"
#include "messages/zMessage.h"
#include "names/CppName.h"
#include "support/text.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeFunctionSignature.h"
#include "symbols/vSymTypeUDT.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t kNameBufferSize = 2048;
// Base classes nested deeper than this are not followed.
constexpr size_t kMaxBaseDepth = 64;

void AddName(std::vector<std::string>* names, const std::string& name) {
    if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

// The entry of a table's slot, followed through jump thunks, when the host
// names it and the name is not the pure virtual stub's.
uint32_t NamedSlotEntry(uint32_t table, int32_t slotOffset, int32_t* isCode) {
    uint32_t entry = host::get_long(table + uint32_t(slotOffset));
    FollowJumpThunks(&entry, isCode);
    std::string name = HostName(entry);
    if (name.empty() || name.find("_purecall") != std::string::npos) return kNone;
    return entry;
}

}  // namespace

std::string HostName(uint32_t address) {
    char name[kNameBufferSize];
    if (!host::get_name(host::BADADDR, address, name, sizeof name)) return {};
    name[sizeof name - 1] = '\0';
    return name;
}

namespace vtables {

std::vector<std::string> BaseNamesAt(const vSymTypeUDT& udt, uint32_t byteOffset) {
    std::vector<std::string> names;
    std::vector<const vSymTypeUDT*> visited{&udt};
    const vSymTypeUDT* current = &udt;
    uint64_t offset = byteOffset;
    while (current && visited.size() <= kMaxBaseDepth) {
        const vSymTypeUDT* next = nullptr;
        uint64_t nextOffset = 0;
        for (int i = 0; i < current->CountBases(); ++i) {
            const vSymTypeUDT* base = current->GetBase(i);
            if (!base) continue;
            uint64_t start = current->members[i]->BitOffset() / 8;
            if (offset < start || offset - start >= std::max<uint64_t>(base->size, 1)) continue;
            next = base;
            nextOffset = offset - start;
            break;
        }
        if (!next || std::find(visited.begin(), visited.end(), next) != visited.end()) break;
        visited.push_back(next);
        if (nextOffset == 0) names.push_back(next->name);
        current = next;
        offset = nextOffset;
    }
    return names;
}

uint32_t SubobjectTable(vSymTypeUDT& udt, uint32_t byteOffset, const std::vector<std::string>& names) {
    uint32_t table = udt.GetVTableAt(byteOffset);
    if (table != kNone) return table;
    for (const std::string& base : names) {
        table = VTableAddress(udt.name, base);
        if (table == kNone) continue;
        udt.AddVfptr(byteOffset, table);
        return table;
    }
    return kNone;
}

}  // namespace vtables

uint32_t FindOverride(int* cursor, uint32_t subobject, vSymTypeUDT& udt, int32_t slotOffset, int32_t* isCode,
                      const Array<uint32_t>& tried) {
    // The table of a derived class for this subobject is named after the
    // base the subobject is (the class itself when it is its own table).
    std::vector<std::string> bases = vtables::BaseNamesAt(udt, subobject);
    const std::string baseName = bases.empty() ? udt.name : bases.front();
    // A damaged derived list may name a class twice, or the class itself.
    std::vector<const vSymTypeUDT*> visited{&udt};
    for (int i = std::max(*cursor, 0); i < udt.derived.Count(); ++i) {
        vSymTypeUDT* derived = udt.derived[i];
        if (!derived || std::find(visited.begin(), visited.end(), derived) != visited.end()) continue;
        visited.push_back(derived);
        const uint32_t offset = derived->GetBaseClassOffset(udt.name) + subobject;
        std::vector<std::string> names;
        AddName(&names, derived->CountBases() == 1 ? std::string() : baseName);
        for (const std::string& name : vtables::BaseNamesAt(*derived, offset)) AddName(&names, name);
        if (offset == 0) AddName(&names, std::string());
        uint32_t table = vtables::SubobjectTable(*derived, offset, names);
        if (table == kNone) continue;
        int32_t code = 0;
        uint32_t entry = NamedSlotEntry(table, slotOffset, &code);
        if (entry == kNone || tried.Contains(entry)) continue;
        *cursor = i + 1;
        *isCode = code;
        return entry;
    }
    *cursor = udt.derived.Count();
    return kNone;
}

namespace {

// The message of a call whose callee could not be made or placed.
int CalleeNotFound(const vFunction& f, const vCall& call) {
    uint32_t at = call.End >= 0 && size_t(call.End) < f.instructions.size() ? f.instructions[size_t(call.End)].ea() : 0;
    gMessage.Message(kMsgError, text::Format("Call: Callee of the call at 0x%08X not found!", at));
    return -1;
}

// The method at a slot of an interface: a method of the class with that
// vtable offset, else the function pointer member at the slot's offset in
// the table structure (`tableType` points to it). Its name and function type.
bool InterfaceMethod(vSymTypeUDT& udt, uint32_t subobject, int32_t slotOffset, vSymType* tableType,
                     std::string* name, vSymType** functionType, bool* objectIsArgument) {
    *objectIsArgument = false;
    if (vSymTypeMethod* method = udt.FindVirtualMethod(subobject, slotOffset)) {
        *name = method->GetShortName();
        *functionType = method->functionType;
        return true;
    }
    // A function pointer of the table declares the object as its first argument.
    *objectIsArgument = true;
    vSymTypeUDT* table = tableType && tableType->IsPointer() ? AsUDT(tableType->GetType()) : nullptr;
    if (!table || slotOffset < 0) return false;
    vSymTypeData* member = table->FindMemberByOffset(uint32_t(slotOffset) * 8);
    vSymType* pointer = member ? member->GetType() : nullptr;
    vSymType* pointee = pointer && pointer->IsPointer() ? pointer->GetType() : nullptr;
    if (!pointee || pointee->tag != kTagFunctionType) return false;
    *name = member->GetShortName();
    *functionType = pointee;
    return true;
}

// A call through an interface's table: the object pushed last is a pointer
// to the class. 0 placed, -1 after the message; 1 when the call is none.
int InterfaceCall(vFunction& f, std::unique_ptr<vCall>& call, vSymTypeUDT& udt, uint32_t subobject,
                  int32_t slotOffset, vSymType* tableType) {
    Var* object = f.stack.Depth() > 0 ? f.stack.Entry(f.stack.Depth() - 1) : nullptr;
    vSymType* type = object ? object->Type() : nullptr;
    if (!type || !type->IsPointerTo(kTagUDT)) return 1;
    vSymType* pointee = type->GetType();
    if (pointee != &udt && !(pointee && pointee->IsEqual(&udt))) return 1;
    std::string method;
    vSymType* functionType = nullptr;
    bool objectIsArgument = false;
    if (!InterfaceMethod(udt, subobject, slotOffset, tableType, &method, &functionType, &objectIsArgument)) {
        gMessage.Message(kMsgError, "Call: Can't find interface function for class " + udt.GetShortName());
        return -1;
    }
    call->Callee = GetCppNameByName(udt.name + "::" + method, 1, functionType);
    if (!call->Callee) return CalleeNotFound(f, *call);
    call->ThisOnStack = objectIsArgument ? 0 : 1;
    call->Dispatched = 1;
    NodeLink* link = Append(&f.nodes, call.release());
    if (PlaceCall(f, link, false, false) == 0) return CalleeNotFound(f, *static_cast<vCall*>(link->Node));
    return 0;
}

// The emulated machine before a trial placement: an override whose
// placement fails is traced again from the same stack and registers.
class MachineSnapshot {
public:
    explicit MachineSnapshot(const vFunction& f) : marks_(f.stack.marks), regs_(gRegisters.regs), fpu_(gFpu.st) {
        for (const auto& entry : f.stack.entries) entries_.push_back(entry ? std::make_unique<Var>(*entry) : nullptr);
        fpuDepth_ = gFpu.depth;
    }
    void Restore(vFunction& f) const {
        f.lastValue = nullptr;  // the entries are replaced
        f.stack.entries.clear();
        for (const auto& entry : entries_) f.stack.entries.push_back(entry ? std::make_unique<Var>(*entry) : nullptr);
        f.stack.marks = marks_;
        gRegisters.regs = regs_;
        gFpu.st = fpu_;
        gFpu.depth = fpuDepth_;
    }

private:
    std::vector<std::unique_ptr<Var>> entries_;
    Array<int32_t> marks_;
    std::array<Var, RegisterFile::kRegisters> regs_;
    std::array<Var, FpuStack::kDepth> fpu_;
    int32_t fpuDepth_ = 0;
};

}  // namespace

int VirtualCall(vFunction& f, vCall* node, int32_t slotOffset, const TypeRef& classRef) {
    std::unique_ptr<vCall> call(node);
    vSymTypeUDT* udt = AsUDT(classRef.owner);
    const uint32_t subobject = classRef.index > 0 ? uint32_t(classRef.index) : 0;
    uint32_t table = kNone;
    if (udt) {
        std::vector<std::string> names;
        if (subobject == 0) names.push_back(std::string());
        for (const std::string& name : vtables::BaseNamesAt(*udt, subobject)) AddName(&names, name);
        table = vtables::SubobjectTable(*udt, subobject, names);
    }
    if (table == kNone && udt) {
        int status = InterfaceCall(f, call, *udt, subobject, slotOffset, classRef.type);
        if (status <= 0) return status;
    }
    // An abstract class's own table may be left out of the image: its slots
    // are then reached through the tables of the classes derived from it.
    if (table == kNone && (!udt || udt->derived.Empty())) {
        gMessage.Message(kMsgError, "Call: Can't find virtual table for class " + ShortNameOfType(classRef.owner));
        return -1;
    }

    int32_t isCode = 0;
    uint32_t target = table == kNone ? kNone : NamedSlotEntry(table, slotOffset, &isCode);
    const bool quiet = target == kNone;
    int cursor = 0;
    Array<uint32_t> tried;
    if (quiet) target = FindOverride(&cursor, subobject, *udt, slotOffset, &isCode, tried);
    if (target == kNone && table == kNone) {
        gMessage.Message(kMsgError, "Call: Can't find virtual table for class " + udt->GetShortName());
        return -1;
    }
    if (target == kNone) {
        f.AddProblem({kProblemNoDerivedClass, nullptr, udt->GetShortName(), 0});
        return CalleeNotFound(f, *call);
    }

    // An override that does not fit the pushed arguments leaves the
    // placement failed: the next override is tried.
    const bool failedBefore = f.failed;
    std::unique_ptr<MachineSnapshot> before;
    if (quiet) before = std::make_unique<MachineSnapshot>(f);
    NodeLink* link = nullptr;
    vCall* placed = call.get();
    for (;;) {
        placed->Callee = GetCppName(target, 1, isCode);
        CppName* callee = placed->Callee;
        if (!callee) return CalleeNotFound(f, *placed);
        placed->Dispatched = 1;
        // A __stdcall method (a COM interface's) takes its object from the stack.
        placed->ThisOnStack = callee->isMember && !callee->IsStatic() && !callee->isVariadic &&
                                      callee->CallingConvention(true) == kCallStdcall
                                  ? 1
                                  : 0;
        if (!link) link = Append(&f.nodes, call.release());
        if (PlaceCall(f, link, quiet, false) == 1 || !quiet) break;
        tried.AddUnique(target);
        target = FindOverride(&cursor, subobject, *udt, slotOffset, &isCode, tried);
        if (target == kNone) {
            f.AddProblem({kProblemNoDerivedClass, nullptr, udt->GetShortName(), 0});
            return CalleeNotFound(f, *placed);
        }
        f.failed = failedBefore;
        before->Restore(f);
    }
    if (f.failed && !failedBefore) {
        gMessage.Message(kMsgError, text::Format("Call: Arguments of the call at 0x%08X not found!",
                                                 f.instructions[size_t(placed->End)].ea()));
    }
    if (isCode && !placed->Callee->IsInStandardLibrary()) f.callees.AddUnique(target);
    return 0;
}
