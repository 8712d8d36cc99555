/*
 * Hands each stage of a program database load to the CodeView readers, which build their objects
 * in the shared registry. Type streams go to the type reader, symbol blocks to the symbol reader,
 * and line data to the old or the C13 line reader.
 */
#include "debuginfo/CvRecordReader.h"

#include "debuginfo/CvLineInfo.h"
#include "debuginfo/PdbContainer.h"
#include "debuginfo/PdbDbi.h"

void CvRecordReader::OnTypeStream(int tableIndex, const PdbStream* stream) {
    // Without a stream, an empty view is set, so that table reads no types.
    if (stream) types_.SetTypeStream(tableIndex, stream->View());
    else types_.SetCurrentStream(tableIndex, ByteView());
    types_.ReadAllTypes();
    // The stream's buffer goes away with this call: from now on only the
    // objects already made are looked up.
    types_.ForgetRecords();
}

void CvRecordReader::OnSymbols(ByteView symbols, uint32_t start, const PdbModule* module,
                               const PdbLineContext* lines) {
    // The block is read from `start` to its own end. A line context of another class becomes null
    // through the dynamic_cast, so procedures then get no lines. A missing module gives an empty
    // module name.
    symbols_.ReadSymbols(symbols, start, static_cast<uint32_t>(symbols.Size()),
                         dynamic_cast<const CvLineContext*>(lines), false, module ? module->name : std::string());
}

std::unique_ptr<PdbLineContext> CvRecordReader::OnLines(ByteView lines, bool lengthPrefixedNames) {
    return ReadLineInfo(registry_, lines, lengthPrefixedNames);
}

std::unique_ptr<PdbLineContext> CvRecordReader::OnC13Lines(ByteView subsections, const PdbStringTable* names) {
    return ReadC13LineInfo(registry_, subsections, names);
}
