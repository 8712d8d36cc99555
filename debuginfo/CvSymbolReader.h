// CodeView symbol records into the registry: compilands, functions with
// their blocks, locals, parameters, labels and line records, thunks, global
// data, constants, typedefs and publics. The 16-bit record kinds, the 32-bit
// kinds with length-prefixed names and those with NUL-terminated names are
// all read; other kinds are skipped.
#pragma once

#include <cstdint>
#include <string>

#include "support/ByteView.h"

class vMsSymType;
class CvTypeReader;
class vSymTypeCompiland;
class CvLineContext;

// What the symbol reader asks of the loaded image and its modules.
class CvSymbolHost {
public:
    virtual ~CvSymbolHost() = default;
    // The address of a segment:offset pair; 0 for segment 0 or a segment
    // beyond the image's sections.
    virtual uint32_t SegmentOffsetToAddress(uint32_t segment, uint32_t offset) const = 0;
    // The compiland of the module holding `address` (created on demand), or
    // null when no module holds it.
    virtual vSymTypeCompiland* CompilandContaining(uint32_t address) = 0;
    // Takes a compiland the reader made for an object-name record.
    virtual void AdoptCompiland(vSymTypeCompiland* compiland) = 0;
};

class CvSymbolReader {
public:
    CvSymbolReader(vMsSymType& registry, const CvTypeReader& types, CvSymbolHost& host)
        : registry_(registry), types_(types), host_(host) {}

    // Reads the records of `data` from `start` up to `end`; `lines` is the
    // module's line context (or null); `moduleSubsection` is set for a
    // module's own symbol subsection of in-image CodeView data.
    // `moduleName` is the name the debug information's module list gives the
    // stream's module: a stream without the record naming its object (an
    // assembler's output, for one) takes its compiland from it.
    void ReadSymbols(ByteView data, uint32_t start, uint32_t end, const CvLineContext* lines, bool moduleSubsection,
                     const std::string& moduleName = std::string());

private:
    vMsSymType& registry_;
    const CvTypeReader& types_;
    CvSymbolHost& host_;
};
