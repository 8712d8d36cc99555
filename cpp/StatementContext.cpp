/*
 * Forwards to the installed hooks; an unset hook answers null or false.
 */
#include "cpp/StatementContext.h"

StatementHooks gStatementHooks;

CppName* CurrentPrototype() { return gStatementHooks.currentPrototype ? gStatementHooks.currentPrototype() : nullptr; }

bool CurrentFreshStart() { return gStatementHooks.freshStart && gStatementHooks.freshStart(); }
