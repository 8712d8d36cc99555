// The stage reader of a program database load: type streams go to the type
// reader, symbol blocks to the symbol reader, line information to the line
// readers.
#pragma once

#include "debuginfo/CvSymbolReader.h"
#include "debuginfo/CvTypeReader.h"
#include "debuginfo/PdbStageReader.h"

class CvRecordReader : public PdbStageReader {
public:
    CvRecordReader(vMsSymType& registry, CvTypeReader& types, CvSymbolHost& host)
        : registry_(registry), types_(types), symbols_(registry, types, host) {}

    void OnTypeStream(int tableIndex, const PdbStream* stream) override;
    void OnSymbols(ByteView symbols, uint32_t start, const PdbModule* module, const PdbLineContext* lines) override;
    std::unique_ptr<PdbLineContext> OnLines(ByteView lines, bool lengthPrefixedNames) override;
    std::unique_ptr<PdbLineContext> OnC13Lines(ByteView subsections, const PdbStringTable* names) override;

private:
    vMsSymType& registry_;
    CvTypeReader& types_;
    CvSymbolReader symbols_;
};
