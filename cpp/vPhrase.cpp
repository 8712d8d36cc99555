/*
 * By default a phrase shows no variable, so lookup fails with a null result.
 */
#include "cpp/vPhrase.h"

int vPhrase::FindVariable(const std::string&, Var** found) {
    *found = nullptr;
    return 0;
}
