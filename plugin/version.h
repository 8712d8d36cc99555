// The product's name and version: major 2, minor 2, written "v%d.0%d".
#pragma once

#include <string>

#include "support/text.h"

inline constexpr const char* kProductName = "Quarnix";
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 2;

// "Quarnix v2.02 beta": the plug-in's wanted name and the version text.
inline std::string ProductString() {
    return text::Format("%s v%d.0%d beta", kProductName, kVersionMajor, kVersionMinor);
}
