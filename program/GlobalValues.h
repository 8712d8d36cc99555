// The initial value of a global, read from the analysed program's bytes and
// shaped by the global's type: one constant phrase per scalar, in memory
// order, collected in the data entity for its declaration statement.
#pragma once

#include <cstdint>

class vCppData;
class vSymType;

// The deepest nesting of arrays and structures a value is rendered through;
// a type graph that loops on itself ends there.
constexpr int kMaxValueDepth = 64;

// Appends the constants of the value of `type` stored at `address` to the
// entity's initial values:
// - an array of n chars whose n bytes hold a string ending in its only zero
//   byte becomes one string literal; other arrays become their elements;
// - pointers and enums one 32-bit constant, basic types a constant of their
//   width (doubles a floating constant);
// - structures their members in offset order, gaps skipped, a bit field
//   its own bits; a union its first member.
// No byte at or after `end` is read: what lies there is left out (an array
// ends with the last element that fits). Elements of size 0 render nothing.
// 1 on success, 0 when a part has no type or a type that cannot be read
// (with a warning), or the nesting is deeper than kMaxValueDepth; the
// constants gathered so far stay.
int RenderValue(vCppData& entity, vSymType* type, uint32_t address, uint32_t end);
