#include "cpp/vCppExp.h"

#include "cpp/vPhraseList.h"

vCppExp::vCppExp(int32_t kind) : Kind(kind), Phrases(new vPhraseList) {}

vCppExp::~vCppExp() { delete Phrases; }
