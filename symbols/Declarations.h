// The declaration printer: C++ text for the symbol types (declarators,
// enum and class definitions, member and method declarations), the name
// normaliser used when UDTs are created, and the repair of union layouts.
#pragma once

#include <cstdint>
#include <string>

class vSymType;
class vSymTypeData;
class vSymTypeEnum;
class vSymTypeFunctionSignature;
class vSymTypeMethod;
class vSymTypeUDT;

// `typeText` and `varName` separated by one blank (column 0) or by tabs up to
// `column` tab stops of 4 characters (directly joined when the type text
// already reaches past the column).
std::string AlignDeclaration(const std::string& typeText, int column, const std::string& varName);

// "const", "volatile" or "const volatile" for kModConst and kModVolatile.
std::string QualifierWords(uint16_t qualifiers);
// A type's text with qualifiers on it: before a plain type ("const char"),
// after a pointer ("char* const").
std::string QualifiedTypeText(const vSymType* type, const std::string& typeText, uint16_t qualifiers);

// The C++ declaration of `inner` (a name, a function's name with its
// arguments, or nothing for the type alone) as having `type` with
// `qualifiers` on top: "const char* p", "int (__cdecl *p)(int)",
// "int (*p)[4]", "int (__cdecl *GetCb(int arg0))(int)".
std::string CppDeclaration(const vSymType* type, const std::string& inner, uint16_t qualifiers);
// The argument types of a function type in parentheses, "..." for an
// argument without type; a lone argument without type is the unprototyped
// list "()".
std::string ArgumentTypeList(const vSymTypeFunctionSignature& function);

// The column, in tab stops, that fits the longest of the given lengths.
int ColumnForLength(int longest);

// The full definitions written by PrintDeclaration, `indent` tabs deep;
// `varName` follows the closing brace when not empty.
std::string EnumDefinition(const vSymTypeEnum& enumType, int indent, const std::string& varName);
std::string ClassDefinition(const vSymTypeUDT& udt, int indent, const std::string& varName);

// The declaration of a data member (its type's declaration with its name).
std::string MemberDeclaration(const vSymTypeData& member, int column);
// "ret name(arg, arg, ...)" of a method.
std::string MethodPrototype(const vSymTypeMethod& method, const std::string& className);

// Canonical form of a template name: keywords struct/class/enum/union
// dropped, one blank after each comma, stars kept next to their type,
// missing closing brackets added and ">>" written "> >".
std::string NormaliseTypeName(const std::string& name);

// Regroups a union's members so that all start at offset 0: each run of
// members that overlays the union at growing offsets moves into an
// anonymous structure.
void RepairUnion(vSymTypeUDT* unionType);
