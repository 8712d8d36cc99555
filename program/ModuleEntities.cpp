#include "program/ModuleEntities.h"

#include "cpp/Phrases.h"
#include "cpp/vCppVariable.h"
#include "cpp/vPhrase.h"
#include "decompiler/FunctionCache.h"
#include "decompiler/vFunction.h"
#include "host/xrefs.h"
#include "names/CppName.h"
#include "operands/TypeWalk.h"
#include "program/GlobalValues.h"
#include "support/text.h"
#include "symbols/vSymTypeData.h"
#include "symbols/vSymTypeFunction.h"

// Null unless set; MakeFunctionEntity then gives no entity for a function the cache lacks.
void (*gDecompileForModule)(uint32_t address) = nullptr;

namespace {

// Names the compiler gives its run-time checks and stack cookie.
bool IsCheckData(const std::string& name) {
    // Matched by exact name only, so any other spelling stays an entity.
    return name == "_RTC_framedesc" || name == "__security_cookie" || name == "__security_cookie_complement";
}

bool IsCheckFunction(const std::string& name) {
    return name == "__chkesp" || name == "__chkstk" || name == "_RTC_CheckEsp" || name == "_RTC_CheckStackVars" ||
           name == "__security_check_cookie";
}

// Whether an instruction of the user code refers to `address`.
bool UserCodeRefersTo(const ModuleList& modules, uint32_t address) {
    // Answers true at the first reference from user code; with no references, or none from user
    // code, it answers false.
    host::xrefblk_t xref;
    for (bool ok = xref.first_to(address, host::XREF_ALL); ok; ok = xref.next_to())
        if (modules.IsInUserCode(xref.from)) return true;
    return false;
}

// An array or structure needs braces around its values even when there is
// only one (a union's first member, an array of one element).
bool IsAggregate(vSymType* type) {
    // Typedefs are stripped first, so a typedef of an array or structure also counts as an
    // aggregate.
    vSymType* plain = operands::WithoutTypedefs(type);
    return plain && (plain->tag == kTagArrayType || plain->tag == kTagUDT);
}

bool IsStringLiteral(vPhrase* phrase) {
    auto* variable = dynamic_cast<vCppVariable*>(phrase);
    return variable && variable->var.kind == kVarString;
}

}  // namespace

vCppData::vCppData(CppName* nameObject, vSymType* type, vSymTypeData* symbol)
    : vEntity(kData), nameObject(nameObject), type(type), symbol(symbol) {}

vCppData::~vCppData() {
    for (vPhrase* phrase : initialValues) phrase->Release();
}

// The name object's address wins; without a name object, symbol must be non-null.
uint32_t vCppData::GetAddress() const { return nameObject ? nameObject->address : symbol->GetAddress(); }

void vCppData::Compile() {
    // Cleared first so a repeated Compile rebuilds the statement instead of extending it.
    declaration.Clear();
    declaration.Append(new vCppDeclare(type, Name()));
    if (!initialValues.empty()) {
        declaration.Append(new vCppOperator(kCppAssign, 1));
        // Example: one int value gets no braces; one value for a struct gets braces; a char array
        // with one string literal gets none, since the literal fills the array; two values always
        // get braces.
        const bool list = initialValues.size() > 1 || (IsAggregate(type) && !IsStringLiteral(initialValues[0]));
        if (list) declaration.Append(new vCppPunctuator(kPunctBraceOpen));
        for (size_t i = 0; i < initialValues.size(); ++i) {
            if (i > 0) declaration.Append(new vCppPunctuator(kPunctComma));
            // The declaration gets its own reference, and the entity keeps the one its destructor
            // releases.
            initialValues[i]->AddRef();
            declaration.Append(initialValues[i]);
        }
        if (list) declaration.Append(new vCppPunctuator(kPunctBraceClose));
    }
    declaration.semicolon = 1;
}

void vCppData::Print(host::qfile* file, int) {
    if (file) host::qfputs((declaration.Text() + "\n").c_str(), file);
}

std::string vCppData::Name() const {
    // A name object with an empty name falls back to the symbol's name; with neither, the name is
    // empty.
    if (nameObject && !nameObject->name.empty()) return nameObject->name;
    return symbol ? symbol->name : std::string();
}

uint32_t vCppFunction::GetAddress() const { return function->start; }

void vCppFunction::Print(host::qfile* file, int flag) {
    if (file) function->WriteText(file, false, flag == 1);
}

std::string vCppFunction::Name() const {
    return function->prototype ? function->prototype->name : std::string();
}

std::string vCppFunction::ClassName() const {
    return function->prototype ? function->prototype->className : std::string();
}

int vCppFunction::StatementCount() const {
    return function->decompiled ? static_cast<int>(function->code.lines.size()) : 999;
}

std::unique_ptr<vEntity> MakeDataEntity(const ModuleList& modules, vSymTypeData* data) {
    if (!data || IsCheckData(data->name)) return nullptr;
    uint32_t address = data->GetAddress();
    CppName* nameObject = GetCppName(address, 0, 0);
    if (nameObject && nameObject->IsHidden()) return nullptr;
    // An untyped global stays only when an instruction in user code refers to it.
    if (!data->type && !UserCodeRefersTo(modules, address)) return nullptr;
    auto entity = std::make_unique<vCppData>(nameObject, data->type, data);
    const SectionTable& sections = modules.Sections();
    const int section = sections.IndexOf(address);
    // Only a global below the section's initialised end gets a value read; any other global gets
    // no initial value.
    if (sections.IsData(section) && address < sections.At(section)->initialisedEnd)
        RenderValue(*entity, data->type, address, sections.At(section)->initialisedEnd);
    return entity;
}

std::unique_ptr<vEntity> MakeFunctionEntity(const ModuleList& modules, vModule& module, vSymTypeFunction* symbol) {
    if (!symbol) return nullptr;
    uint32_t address = symbol->GetAddress();
    if (address == 0 || !modules.IsInUserCode(address) || IsCheckFunction(symbol->name)) return nullptr;
    vFunction* function = FindFunction(address);
    if (!function && gDecompileForModule) {
        module.CloseLog();
        gDecompileForModule(address);
        module.OpenLog("at");
        gCurrentFunction = nullptr;
        function = FindFunction(address);
    }
    // A function still missing after that attempt, or one with a hidden name, gives no entity.
    if (!function || (function->prototype && function->prototype->IsHidden())) return nullptr;
    // A static function's entity gets flag 1, any other function 0.
    uint32_t printFlag = function->prototype && function->prototype->IsStatic() ? 1 : 0;
    return std::make_unique<vCppFunction>(function, printFlag);
}
