/*
 * vCppCall's destructor deletes each Var held in its arguments.
 */
#include "ir/vCppCall.h"

vCppCall::~vCppCall() {
    for (Var* argument : arguments) delete argument;
}
