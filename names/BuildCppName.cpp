#include "names/BuildCppName.h"

#include "names/CurrentFunction.h"
#include "names/DeclarationReader.h"
#include "names/DeclarationText.h"
#include "names/HostText.h"
#include "support/text.h"
#include "symbols/Declarations.h"
#include "symbols/vMsSymType.h"

namespace names {
namespace {

constexpr std::string_view kImportPrefix = "__imp_";

bool HasFunctionType(const vSymType* symbol) {
    return symbol && symbol->GetType() && symbol->GetType()->tag == kTagFunctionType;
}

// A function type with declared parameters needs the texts to name them; any
// other type describes the symbol by itself.
bool DescribedBySymbolAlone(const vSymType* symbol) {
    vSymType* type = symbol ? symbol->GetType() : nullptr;
    if (!type) return false;
    return type->tag != kTagFunctionType || static_cast<vSymTypeFunctionSignature*>(type)->needsArgNames == 0;
}

// A global data symbol at the address in the compiland the registry assigns
// to it (entered in the symbol-name table even without one, so that the
// address finds it).
vSymTypeData* CreateDataSymbol(const CppName& record) {
    vSymTypeCompiland* compiland = gSymTypes->CompilandForAddress(record.address);
    vSymTypeData* data = gSymTypes->CreateGlobalData(compiland, record.name, 0, record.address, nullptr, false);
    if (!compiland) gSymTypes->MoveToCompiland(nullptr, data);
    return data;
}

// Steps that read the texts of the address: the host's name and its
// demangled and undecorated forms, the type printer, the runtime helpers.
// `symbol` becomes null when it was the data symbol of an import slot.
void ReadTexts(CppName& record, vSymType*& symbol, bool keepImportName) {
    HostTextSources& host = HostText();
    record.hostName = host.name(record.address);
    size_t import = record.hostName.find(kImportPrefix);
    if (!keepImportName && import != std::string::npos) {
        // An import slot is described as the function it imports.
        record.hostName.erase(import, kImportPrefix.size());
        record.isImport = 1;
        if (symbol && symbol->tag == kTagData) {
            gSymTypes->DeleteObject(symbol);
            symbol = nullptr;
        }
        record.kind = 1;
    }

    if (text::StartsWith(record.hostName, "?")) {
        if (record.hostName.compare(1, 11, "__LINE__Var") == 0) {
            record.declaration = "short __LINE__";
        } else {
            record.declaration = host.demangledName(record.address);
            std::string undecorated;
            if (text::StartsWith(record.declaration, "?") && host.undecorate(record.declaration, &undecorated))
                record.declaration = undecorated;
        }
        record.hasPrototype = text::StartsWith(record.declaration, "?") ? 0 : 1;
    } else if (symbol && !symbol->GetType() && text::StartsWith(symbol->GetName(), "?")) {
        std::string undecorated;
        if (host.undecorate(symbol->GetName(), &undecorated)) {
            record.declaration = undecorated;
            record.hasPrototype = 1;
        }
    }

    if (record.declaration.empty()) {
        std::string typeText = host.typeText(record.address);
        if (typeText.find("unknown_libname_") != std::string::npos) host.removeName(record.address);
        else record.declaration = typeText;
        if (!record.declaration.empty()) {
            record.hasPrototype = 1;
            record.fullDeclaration = 1;
        }
    }

    if (record.declaration.empty()) {
        std::string demangled = host.demangledName(record.address);
        size_t at = demangled.find(kImportPrefix);
        if (at != std::string::npos) {
            demangled.erase(at, kImportPrefix.size());
            record.isImport = 1;
        }
        if (demangled.empty()) {
            record.declaration = record.hostName;
        } else {
            record.declaration = demangled;
            ApplyRuntimeHelper(record, demangled);
        }
    }

    RemoveAll(record.declaration, "__declspec(dllimport) ");
    record.declaration = NormaliseTypeName(record.declaration);
    if (!HasFunctionType(symbol)) record.SplitDeclaration();
}

// A global that follows a data symbol D: the part of D's structure it lies
// in, or a new "int" datum. False when D's structure has no size yet.
bool FindOrCreateDatumAfter(CppName& record, vSymType* previous, vSymType*& symbol) {
    vSymType* before = previous && previous->tag == kTagData ? previous : nullptr;
    if (before && !before->GetType()) {
        // Typing D may replace it (an import slot loses its data symbol): find it again.
        uint32_t start = before->GetAddress();
        GetCppName(start, 0, 0);
        before = gSymTypes->FindSymbolByAddress(start);
        if (before && (before->tag != kTagData || before->GetAddress() != start)) before = nullptr;
    }
    vSymTypeUDT* udt = before && before->GetType() && before->GetType()->tag == kTagUDT
                           ? static_cast<vSymTypeUDT*>(before->GetType())
                           : nullptr;
    if (udt) {
        // Only a structure of size -1 waits for its size; a forward reference
        // that was never defined has size 0 and holds nothing.
        if (udt->size == kCppNoSize) {
            ReportEmptyType(udt->name, true);
            record.newUdtPending = 1;
            return false;
        }
        uint64_t end = uint64_t{before->GetAddress()} + udt->size;
        if (record.address < end) symbol = before;
        else if (record.address == end + 1 && CurrentFunctionClassName() == udt->GetShortName()) symbol = before;
    }
    if (!symbol) {
        symbol = CreateDataSymbol(record);
        symbol->SetType(DefaultTypeForSize(4));
    }
    return true;
}

// A static method has no `this`: its class says so (the method's property in
// the debug information), or its declaration does ("public: static int
// __cdecl A::Count(int)").
bool IsStaticMember(const CppName& record) {
    if (record.IsStatic()) return true;
    size_t at = record.declaration.find(record.name);
    std::string before = record.declaration.substr(0, at == std::string::npos ? 0 : at);
    return RemoveWord(before, "static");
}

// Types a symbol that has no type of its own from the declaration.
void TypeSymbolFromDeclaration(CppName& record, vSymType* symbol) {
    vSymType* type = TypeFromDeclaration(record);
    if (record.kind == 1) {
        auto* function = gSymTypes->CreateFunctionType(static_cast<uint32_t>(record.CallingConvention(false)), -1,
                                                       true, false);
        function->SetType(type);
        if (record.isMember && !IsStaticMember(record)) {
            function->thisType = ThisType(record);
            function->thisAdjust = 0;
        }
        ArgumentsFromDeclaration(record, function);
        type = function;
    }
    symbol->SetType(type);
    symbol->SetFlag(kSymFixed, true);
}

// Completes the signature of a symbol that has a type.
void CompleteSignature(CppName& record, vSymType* symbol) {
    vSymTypeFunctionSignature* signature = HasFunctionType(symbol)
                                               ? static_cast<vSymTypeFunctionSignature*>(symbol->GetType())
                                               : record.Signature(record.kind == 1);
    if (record.IsConstructor() && newObjectSize != 0) record.ClassType(newObjectSize);
    if (record.name == "_alldiv") {
        if (record.ArgumentCount() != 4) ResetArguments(&record, 4);
        SetReturnInt(&record);
    }
    if (!signature) return;
    auto& arguments = signature->arguments;
    if (arguments.Count() >= 2 && !arguments.Last()->type) {
        // An argument without type ends a variadic list.
        if (signature->declaredCount >= arguments.Count()) signature->declaredCount = arguments.Count() - 1;
        arguments.RemoveAtKeepOrder(arguments.Count() - 1);
        signature->variadic = 1;
        record.isVariadic = 1;
    }
}

// The debug information of some compilers names a deleting destructor
// ("??_G" scalar, "??_E" vector) after the destructor it calls and gives it
// the destructor's type, which lacks the flags argument it takes and the
// pointer it returns. Such a symbol loses that type: the record and the
// symbol's type then come from the decorated name.
void DropBorrowedDestructorType(uint32_t address, vSymType* symbol) {
    if (!HasFunctionType(symbol) || symbol->GetName().find("deleting destructor") != std::string::npos) return;
    const std::string host = HostText().name(address);
    if (!text::StartsWith(host, "??_G") && !text::StartsWith(host, "??_E")) return;
    // A this-adjusting thunk's decorated name reads as no prototype: it keeps
    // what the debug information says.
    if (HostText().demangledName(address).find("[thunk]") != std::string::npos) return;
    symbol->SetType(nullptr);
}

}  // namespace

bool ApplyRuntimeHelper(CppName& record, const std::string& demangled) {
    if (demangled == "__chkesp") {
        record.declaration = "void __stdcall __chkesp()";
    } else if (demangled == "__chkstk") {
        record.declaration = "void __stdcall __chkstk()";
    } else if (text::StartsWith(demangled, "__real")) {
        record.declaration = "double " + demangled;
        record.isRealConstant = 1;
    } else if (text::StartsWith(demangled, "__ftol")) {
        record.declaration = "unsigned short __stdcall __ftol(double)";
    } else if (demangled == "__alldiv" || demangled == "__allrem" || demangled == "__allmul") {
        // The 64-bit arithmetic helpers take both operands on the stack and
        // remove them on return.
        record.declaration = "__int64 __stdcall " + demangled + "(__int64, __int64)";
    } else if (demangled == "__aulldiv" || demangled == "__aullrem") {
        record.declaration = "unsigned __int64 __stdcall " + demangled + "(unsigned __int64, unsigned __int64)";
    } else {
        return false;
    }
    record.hasPrototype = 1;
    return true;
}

std::unique_ptr<CppName> BuildCppName(uint32_t address, int kind, int keepImportName) {
    auto record = std::make_unique<CppName>();
    record->address = address;
    record->kind = kind;
    vSymType* previous = nullptr;
    vSymType* next = nullptr;
    vSymType* symbol = nullptr;
    if (!gSymTypes) {  // no debug information loaded: the texts alone
        ReadTexts(*record, symbol, keepImportName != 0);
        return record;
    }
    symbol = gSymTypes->FindSymbolByAddress(address, &previous, &next);
    if (kind == 0 && next && next->tag == kTagData) record->nextData = next;

    DropBorrowedDestructorType(address, symbol);
    if (!DescribedBySymbolAlone(symbol)) ReadTexts(*record, symbol, keepImportName != 0);

    if (symbol) {
        if (symbol->GetType()) ApplyDebugSymbolName(*record, symbol);
    } else if (record->kind == 1) {
        symbol = gSymTypes->CreateFunction(gSymTypes->CompilandForAddress(address), record->name, address,
                                           kCppNoSize, nullptr, false, false);
    } else if (record->hasPrototype) {
        symbol = CreateDataSymbol(*record);
    } else if (!FindOrCreateDatumAfter(*record, previous, symbol)) {
        return record;  // waits until the structure before it has a size
    }
    record->symbol = symbol;

    if (!record->hasPrototype) {
        if (record->kind == 1) record->Signature(true);
        return record;
    }
    record->SplitClassName();
    if (HasFunctionType(symbol) && record->fullDeclaration)
        ApplyPrintedArgumentNames(*record, static_cast<vSymTypeFunctionSignature*>(symbol->GetType()));
    if (symbol->GetType()) CompleteSignature(*record, symbol);
    else TypeSymbolFromDeclaration(*record, symbol);
    return record;
}

}  // namespace names
