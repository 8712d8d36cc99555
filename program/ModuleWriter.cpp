/*
 * Each of the three module writers returns at once without touching its arguments.
 */
#include "program/ModuleWriter.h"

void WriteModule(vModule&, const char*) {}
void PrepareHeaderTypes(const ModuleList&, vModule&) {}
void WriteHeader(vModule&) {}
