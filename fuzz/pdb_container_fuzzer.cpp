// libFuzzer target of the program database container: every input is loaded
// as a database through both kinds of reference, and a stage reader touches
// every byte it is handed, so that a span reaching outside the input shows up
// under the address sanitizer.
#include <cstddef>
#include <cstdint>

#include "debuginfo/PdbContainer.h"
#include "debuginfo/PdbLoader.h"
#include "fuzz/SilenceMessages.h"

namespace {

volatile uint8_t gSink;

void Touch(ByteView bytes) {
    uint8_t sum = 0;
    for (size_t i = 0; i < bytes.Size(); ++i) sum ^= bytes.Data()[i];
    gSink = sum;
}

class TouchingReader : public PdbStageReader {
public:
    void OnTypeStream(int tableIndex, const PdbStream* stream) override {
        if (tableIndex < 0 || tableIndex >= kPdbTypeTableCount) __builtin_trap();
        if (stream) Touch(stream->View());
    }
    void OnSymbols(ByteView symbols, uint32_t start, const PdbModule*, const PdbLineContext*) override {
        if (start > symbols.Size()) __builtin_trap();
        Touch(symbols);
    }
    std::unique_ptr<PdbLineContext> OnLines(ByteView lines, bool) override {
        Touch(lines);
        return std::make_unique<PdbLineContext>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessagesOnce();

    TouchingReader reader;
    // Type servers named by the input are looked for in a folder that does not exist.
    PdbLoader loader(reader, "/nonexistent/quarnix-fuzz/image.exe");
    for (uint32_t kind : {kPdbKindTimeStamp, kPdbKindGuid}) {
        PdbRequest request;
        request.name = "fuzz.pdb";
        request.kind = kind;
        loader.ReadDatabase(ByteView(data, size), request, -1);
    }
    PdbRequest taking;
    OpenContainer(taking, ByteView(data, size), 1);
    return 0;
}
