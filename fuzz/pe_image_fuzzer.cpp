// libFuzzer target of the stand-in host's image loader: every input is read
// as a PE image (headers, section table, imports, exports, debug directory)
// and, when it is accepted, loaded as the database, with the program
// database reference of its debug directory. Every byte the loader hands out
// is touched, so that a span reaching outside the input shows up under the
// address sanitizer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/SilenceMessages.h"
#include "standin/database.h"
#include "standin/pdb_locator.h"
#include "standin/pe_image.h"

namespace {

volatile uint8_t gSink;

void Touch(std::span<const uint8_t> bytes) {
    uint8_t sum = 0;
    for (uint8_t byte : bytes) sum ^= byte;
    gSink = sum;
}

void Touch(const std::string& text) { Touch({reinterpret_cast<const uint8_t*>(text.data()), text.size()}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessagesOnce();
    std::string error;
    auto image = host::PeImage::FromBytes(std::vector<uint8_t>(data, data + size), "/fuzz/image.exe", &error);
    if (!image) return 0;
    for (const host::PeDebugEntry& entry : image->debugEntries()) Touch(entry.data);
    for (const host::PeImportedModule& module : image->imports()) {
        Touch(module.name);
        for (const host::PeImportedFunction& function : module.functions) Touch(function.name);
    }
    for (const host::PeExport& exported : image->exports()) {
        Touch(exported.name);
        Touch(exported.forwarder);
        Touch(image->BytesAtRva(exported.rva, 16));
    }
    if (auto record = host::FindCodeViewRecord(*image))
        for (const std::string& candidate : host::PdbCandidates(image->path(), *record)) Touch(candidate);

    if (!host::OpenDatabase(std::move(image), &error)) return 0;
    const host::Database& database = *host::CurrentDatabase();
    for (size_t n = 0; n < database.segmentCount(); ++n) {
        const host::segment_t& segment = *database.segment(n);
        uint32_t available = 0;
        if (const uint8_t* raw = database.RawAt(segment.startEA, &available)) Touch({raw, available});
        uint8_t scratch[16];
        uint32_t length = 0;
        const uint8_t* last = database.BytesFrom(segment.endEA - 1, scratch, sizeof scratch, &length);
        if (last) Touch({last, length});
    }
    host::CloseDatabase();
    return 0;
}
