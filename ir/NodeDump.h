// The one-line dump of a node that the function log's section dumps show.
#pragma once

#include <string>
#include <vector>

#include "host/files.h"
#include "ir/Instruction.h"

struct NodeLink;

// depth tabs, "KIND: (address) Start: s, End: e, Adjust: NAME", the fields
// of the kind, and a line feed; at most 2047 characters. `instructions` is
// the function's instruction table (the address is that of instruction
// Start; 0xFFFFFFFF when Start lies outside it).
std::string NodeDumpLine(int depth, const NodeLink* link, const std::vector<Instruction>& instructions);

// Writes the line to `file`.
void DumpNode(int depth, const NodeLink* link, const std::vector<Instruction>& instructions, host::qfile* file);
