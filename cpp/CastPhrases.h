// The tokens of a cast made by type agreement (operands/CastList.h) as
// phrases: "(" and ")" as bracket groups, "*" and "&" as operators, the type
// name as plain text. Printed one after the other they give the cast's text.
#pragma once

#include "operands/CastList.h"

class vPhraseList;

void AppendCastPhrases(const operands::CastList& cast, vPhraseList& list);
