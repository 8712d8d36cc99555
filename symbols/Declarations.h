// The declaration printer: C++ text for the symbol types (declarators,
// enum and class definitions, member and method declarations), the name
// normaliser used when UDTs are created, and the repair of union layouts.
#pragma once

#include <string>

class vSymType;
class vSymTypeData;
class vSymTypeEnum;
class vSymTypeMethod;
class vSymTypeUDT;

// `typeText` and `varName` separated by one blank (column 0) or by tabs up to
// `column` tab stops of 4 characters (directly joined when the type text
// already reaches past the column).
std::string AlignDeclaration(const std::string& typeText, int column, const std::string& varName);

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
