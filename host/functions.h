// The function table of the host: every function is one contiguous
// area [startEA, endEA), kept in address order without overlaps. `funcs`
// answers the function containing an address, the number of functions and
// the n-th one, as the segment set does for segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/area.h"

namespace host {

struct func_t : area_t {};

// The functions of the current database in address order.
extern areacb_t funcs;

// The function containing ea, or null.
func_t* get_func(uint32_t ea);
size_t get_func_qty();
// The n-th function in address order, or null.
func_t* getn_func(size_t n);

// Creates a function at `start`. With `end` BADADDR the end is found by the
// same analysis as the initial one (recursive descent from `start`, up to the
// next function); otherwise the function covers [start, end). The code of the
// function is made (instructions, jump tables as data) and a function still
// unnamed is named "sub_" + its address. False when `start` lies in a
// function already, no instruction decodes there, or the range would overlap
// another function or leave the segment.
bool add_func(uint32_t start, uint32_t end);
// Removes the function containing ea (its code stays); false when none.
bool del_func(uint32_t ea);
// Moves the end of the function containing ea; false when there is none, the
// function would become empty, overlap the next one or leave its segment.
bool func_setend(uint32_t ea, uint32_t newEnd);

}  // namespace host
