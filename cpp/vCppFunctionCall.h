// The phrase of a call: callee(arguments), the callee being a called
// expression, a name, or the name of a routine compiled in line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpp/vPhrase.h"

class vCppVariable;
class vSymType;

class vCppFunctionCall : public vPhrase {
public:
    explicit vCppFunctionCall(int32_t inlineId);
    ~vCppFunctionCall() override;

    std::string Text() override;
    // A Var named "func" of the call kind whose phrase list holds this phrase.
    void ToVar(Var& var) override;
    int Refresh() override;
    int Prepare() override;
    int SimplifyThis() override;
    int FindVariable(const std::string& name, Var** found) override;

    int32_t inlineId;
    vSymType* callee = nullptr;  // not owned
    int32_t noName = 0;
    vCppVariable* calleeExpression;  // always present; its Var is empty unless the callee is an expression
    std::string name;
    std::vector<vPhrase*> arguments;  // one reference each
};
