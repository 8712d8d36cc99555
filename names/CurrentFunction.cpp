#include "names/CurrentFunction.h"

#include "decompiler/vFunction.h"
#include "names/CppName.h"

namespace names {

std::string CurrentFunctionClassName() {
    return gCurrentFunction && gCurrentFunction->prototype ? gCurrentFunction->prototype->className : std::string();
}

void ReportEmptyType(const std::string& typeName, bool fail) {
    if (!gCurrentFunction) return;
    gCurrentFunction->AddProblem({kProblemEmptyType, nullptr, typeName, 0});
    if (fail) gCurrentFunction->failed = true;
}

}  // namespace names
