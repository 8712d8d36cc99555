// An output entity of a module: a global variable or a decompiled function,
// printed into the module's .cpp file in address order.
#pragma once

#include <cstdint>
#include <string>

#include "host/files.h"

class vEntity {
public:
    enum Kind : uint32_t { kData = 0, kFunction = 1 };

    explicit vEntity(Kind kind) : kind(kind) {}
    virtual ~vEntity() = default;
    vEntity(const vEntity&) = delete;
    vEntity& operator=(const vEntity&) = delete;

    virtual uint32_t GetAddress() const = 0;
    // Builds the entity's text (a global's declaration statement).
    virtual void Compile() = 0;
    // Writes the entity: `flag` 1 prints a function inline in a header.
    virtual void Print(host::qfile* file, int flag) = 0;
    // The entity's full name (the symbol's name).
    virtual std::string Name() const = 0;

    const Kind kind;
};
