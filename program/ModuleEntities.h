// The entities of a module: a global variable (`vCppData`) and a decompiled
// function (`vCppFunction`), and the rules that make them from the symbols of
// the module's compiland.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cpp/vPhraseList.h"
#include "output/ModuleList.h"
#include "output/vEntity.h"

struct CppName;
class vFunction;
class vPhrase;
class vSymType;
class vSymTypeData;
class vSymTypeFunction;

// Decompiles the function at `address` when a module needs it and it was not
// decompiled yet; set by the driver (the decompiler's driver lies above this
// layer). Without it such functions yield no entity.
extern void (*gDecompileForModule)(uint32_t address);

class vCppData : public vEntity {
public:
    vCppData(CppName* nameObject, vSymType* type, vSymTypeData* symbol);
    ~vCppData() override;

    uint32_t GetAddress() const override;
    // The declaration statement: the type's declaration of the name, then
    // " = " and the initial value (one value alone, more in one flat brace
    // list), and ";".
    void Compile() override;
    void Print(host::qfile* file, int flag) override;
    std::string Name() const override;

    CppName* nameObject;   // not owned; its address is the global's
    vSymType* type;        // may be null
    vSymTypeData* symbol;  // not owned
    // The constants of the initial value read from the image, then what the
    // module's dynamic initialiser gives the global (one reference each).
    std::vector<vPhrase*> initialValues;
    bool constructed = false;  // a dynamic initialiser of the module constructs it
    vPhraseList declaration;   // the statement `Compile` built
};

class vCppFunction : public vEntity {
public:
    vCppFunction(vFunction* function, uint32_t printFlag) : vEntity(kFunction), function(function), printFlag(printFlag) {}

    uint32_t GetAddress() const override;
    void Compile() override {}
    // The function's text; `flag` 1 writes it inline (in a header).
    void Print(host::qfile* file, int flag) override;
    std::string Name() const override;
    // The class of its name object ("" for a free function).
    std::string ClassName() const;
    // The lines of its statements when decompiled, 999 otherwise.
    int StatementCount() const;

    vFunction* function;  // owned by the function cache
    uint32_t printFlag;   // the name's static flag
};

// The entity for a data symbol, or null (the names the compiler
// makes for its run-time checks, library names, an untyped global that no
// user code refers to). A global in the initialised part of ".data" gets its
// initial value read from the image.
std::unique_ptr<vEntity> MakeDataEntity(const ModuleList& modules, vSymTypeData* data);
// The entity for a function symbol of `module`, or null (outside the user
// code, the compiler's check helpers, library names). A function not
// decompiled yet is decompiled, with the module log closed meanwhile.
std::unique_ptr<vEntity> MakeFunctionEntity(const ModuleList& modules, vModule& module, vSymTypeFunction* symbol);
