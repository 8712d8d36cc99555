// libFuzzer target of the debug-information record readers. The first byte
// of an input chooses what the rest is read as: a type record stream, a
// block of symbol records, old-style or new-style line information, or a
// whole database loaded by the debug-information root (types, symbols,
// lines, modules and the completion of the load). A rest that starts with
// "NB09" or "NB11" is read as in-image CodeView data through its subsection
// directory, whatever the first byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "debuginfo/CvLineInfo.h"
#include "debuginfo/CvSymbolReader.h"
#include "debuginfo/CvTypeReader.h"
#include "debuginfo/PdbNamedStreams.h"
#include "debuginfo/vCVInfo.h"
#include "fuzz/SilenceMessages.h"

namespace {

SectionTable FuzzSections() {
    SectionTable sections;
    sections.records = {{0x401000, 0x402000, ".text", 0}, {0x402000, 0x403000, ".rdata", 0},
                        {0x403000, 0x404000, ".data", 0x403800}};
    return sections;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessagesOnce();
    if (size < 1) return 0;
    ByteView input(data + 1, size - 1);

    vCVInfo info;
    info.SetSections(FuzzSections());
    if (input.StartsWith("NB09") || input.StartsWith("NB11")) {
        info.LoadOldCodeView(input);
        return 0;
    }
    CvTypeReader& types = info.TypeReader();
    types.Begin();
    switch (data[0] % 5) {
        case 0:
            types.SetCurrentStream(0, input);
            types.ReadAllTypes();
            break;
        case 1: {
            CvSymbolReader reader(info, types, info);
            reader.ReadSymbols(input, 0, static_cast<uint32_t>(input.Size()), nullptr, data[0] & 0x80);
            break;
        }
        case 2: ReadLineInfo(info, input, data[0] & 0x80); break;
        case 3: {
            // A string table, then the subsections.
            uint64_t split = std::min<uint64_t>(input.U16(0), input.Size() > 2 ? input.Size() - 2 : 0);
            ByteView names = input.Sub(2, split);
            ByteView rest = input.Sub(2 + split, input.Size() > 2 + split ? input.Size() - 2 - split : 0);
            std::optional<PdbStringTable> table = PdbStringTable::Read(names);
            ReadC13LineInfo(info, rest, table ? &*table : nullptr);
            break;
        }
        default: {
            types.End();
            PdbRequest request;
            request.name = "fuzz.pdb";
            request.kind = (data[0] & 0x80) ? kPdbKindTimeStamp : kPdbKindGuid;
            info.LoadPdbBytes(input, request);
            return 0;
        }
    }
    types.End();
    info.CompleteLoad();
    return 0;
}
