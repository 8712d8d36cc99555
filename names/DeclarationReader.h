// Reading a record's declaration text into registry types: the type it
// declares, the `this` type of a method, the arguments of a prototype, and
// the names that a debug symbol gives the record.
#pragma once

class vSymType;
class vSymTypeFunctionSignature;
struct CppName;

namespace names {

// The type the declaration declares: a datum's type, or a function's return type.
vSymType* TypeFromDeclaration(CppName& record);
// A fixed pointer to the record's class (completed with `newObjectSize` for a constructor).
vSymType* ThisType(CppName& record);
// Adds the arguments of the declaration's argument list to `functionType`.
void ArgumentsFromDeclaration(CppName& record, vSymTypeFunctionSignature* functionType);
// Gives the signature's arguments the names a printed declaration shows.
void ApplyPrintedArgumentNames(CppName& record, vSymTypeFunctionSignature* signature);
// Takes the record's name (and for a decorated one its declaration) from a debug symbol.
void ApplyDebugSymbolName(CppName& record, vSymType* symbol);

}  // namespace names
