/*
 * vCall's destructor deletes each argument Var the node owns.
 */
#include "ir/vCall.h"

vCall::~vCall() {
    for (Var* argument : Arguments) delete argument;
}
