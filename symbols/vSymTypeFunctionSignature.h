// Function types and their arguments.
#pragma once

#include "symbols/vSymType.h"

class vSymTypeFunctionArg;

// CodeView calling-convention codes used throughout.
enum CallConvention : uint32_t {
    kCallCdecl = 0,
    kCallFastcall = 4,
    kCallStdcall = 7,
    kCallThiscall = 11,
    kCallNone = 0xFFFFFFFFu,
};

// The keyword of a calling-convention code; "" for codes without one.
const char* CallingConventionName(uint32_t code);

class vSymTypeFunctionSignature : public vSymType {
public:
    vSymTypeFunctionSignature(vMsSymType* owner, uint32_t callingConvention, int32_t declaredCount)
        : vSymType(owner, kTagFunctionType),
          declaredCount(declaredCount),
          callingConvention(callingConvention),
          needsArgNames(declaredCount == 0 ? 0 : 1) {}

    const char* GetTagName() const override { return "SymTagFunctionType"; }
    std::string GetName() const override;
    // ret (cc *name)(arg types)
    std::string GetDeclaration(const std::string& varName, int column) const override;
    uint32_t GetSize() const override;
    vSymType* GetType() const override { return returnType; }
    void SetType(vSymType* type) override { returnType = type; }
    vSymType* StripDeclarators(TypeDeclaratorList&) override { return this; }
    bool IsEqual(const vSymType* other) const override;

    // Appends an argument (`SizeKnown` set; `Fixed` only when a type is given).
    vSymTypeFunctionArg* AddArgument(vSymType* type, const std::string& name, bool fixed);

    vSymType* returnType = nullptr;
    int32_t declaredCount;
    Array<vSymTypeFunctionArg*> arguments;
    uint32_t callingConvention;  // CodeView code, kCallNone for none
    vSymType* thisType = nullptr;
    int32_t thisAdjust = 0;
    // 1 while the argument names are the generated ones; cleared when the
    // declared count is 0 or real names were applied.
    uint32_t needsArgNames;
    uint32_t variadic = 0;
};

class vSymTypeFunctionArg : public vSymType {
public:
    vSymTypeFunctionArg(vMsSymType* owner, std::string name, vSymType* type, vSymTypeFunctionSignature* function)
        : vSymType(owner, kTagFunctionArgType), name(std::move(name)), type(type), function(function) {}

    const char* GetTagName() const override { return "SymTagFunctionArgType"; }
    std::string GetName() const override { return name; }
    void SetName(const std::string& newName) override { name = newName; }
    // The type's size; -1 without type.
    uint32_t GetSize() const override { return type ? type->GetSize() : 0xFFFFFFFFu; }
    vSymType* GetType() const override { return type; }
    void SetType(vSymType* newType) override { type = newType; }

    std::string name;
    vSymType* type;
    vSymTypeFunctionSignature* function;
};
