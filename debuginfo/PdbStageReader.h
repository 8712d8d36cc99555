// What the program database loader hands its stages to: the type records of a
// type table, blocks of symbol records and a module's line information. The
// type and symbol readers implement it; the loader owns none of their state.
#pragma once

#include <cstdint>
#include <memory>

#include "support/ByteView.h"

struct PdbModule;
struct PdbStream;
class PdbStringTable;

// The line information of one module as its reader understands it; the loader
// only keeps it alive while that module's symbols are read.
class PdbLineContext {
public:
    virtual ~PdbLineContext() = default;
};

// The number of type tables: the main database and its type servers.
inline constexpr int kPdbTypeTableCount = 32;

class PdbStageReader {
public:
    virtual ~PdbStageReader() = default;

    // The type stream (2) of a database for type table `tableIndex` (0 to
    // kPdbTypeTableCount - 1), which becomes the current table and is marked
    // present; `stream` is null when the database has no readable type stream.
    virtual void OnTypeStream(int tableIndex, const PdbStream* stream) = 0;

    // Symbol records in `symbols` from offset `start` to its end. `module` is
    // null for the global symbol stream; `lines` is the module's line context
    // or null when it has none.
    virtual void OnSymbols(ByteView symbols, uint32_t start, const PdbModule* module,
                           const PdbLineContext* lines) = 0;

    // A module's old-style line information; file names in it are
    // length-prefixed when `lengthPrefixedNames` is set (time-stamp
    // databases) and NUL-terminated otherwise. May answer null.
    virtual std::unique_ptr<PdbLineContext> OnLines(ByteView lines, bool lengthPrefixedNames) = 0;

    // A module's new-style line subsections (a module without old-style line
    // information); `names` is the database's string table, or null. May
    // answer null, as the default does.
    virtual std::unique_ptr<PdbLineContext> OnC13Lines(ByteView subsections, const PdbStringTable* names) {
        (void)subsections;
        (void)names;
        return nullptr;
    }
};
