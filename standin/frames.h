// The stand-in forgets its frames with its database.
#pragma once

#include "host/frames.h"

namespace host {

// Forgets every frame (a new database).
void ClearFrames();

}  // namespace host
