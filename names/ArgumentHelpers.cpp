// Argument helpers of the call tracer and the call compiler.
#include "names/CppName.h"
#include "symbols/vMsSymType.h"

// A nonzero value makes signature completion size a constructor's class type.
uint32_t newObjectSize = 0;

void ResetArguments(CppName* record, int n) {
    vSymTypeFunctionSignature* signature = record ? record->Signature() : nullptr;
    if (!signature || !gSymTypes) return;
    vSymType* intType = gSymTypes->FindType(0, "int");
    // Replaces the arguments with n arguments of type int named arg0 onward. An n of 0 or less
    // leaves the list empty.
    signature->arguments.Clear();
    for (int i = 0; i < n; ++i) signature->AddArgument(intType, "arg" + std::to_string(i), false);
    signature->declaredCount = n;
}

void SetReturnInt(CppName* record) {
    vSymTypeFunctionSignature* signature = record ? record->Signature() : nullptr;
    if (signature && gSymTypes) signature->SetType(gSymTypes->FindType(0, "int"));
}

void DefaultArgumentType(CppName* record, int i, int size) {
    // A null record or an index outside 0..ArgumentCount()-1 changes nothing.
    if (!record || i < 0 || i >= record->ArgumentCount()) return;
    record->SetArgumentType(i, DefaultTypeForSize(size));
}
