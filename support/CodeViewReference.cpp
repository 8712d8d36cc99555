/*
 * Parses a CodeView debug record into a CodeViewReference, choosing the layout by its first four
 * bytes. An NB10 or RSDS record needs its whole fixed part before the name, or the result is
 * kTruncated. Any other signature gives kOther.
 */
#include "support/CodeViewReference.h"

#include <cstring>

namespace {

// Byte offsets within the record: NB10's fixed part ends at 16; RSDS's, with a 16-byte GUID at 4,
// ends at 24.
constexpr uint64_t kNb10Offset = 4, kNb10TimeStamp = 8, kNb10Age = 12, kNb10Name = 16;
constexpr uint64_t kRsdsGuid = 4, kRsdsAge = 20, kRsdsName = 24;

}  // namespace

CodeViewParse ParseCodeViewReference(ByteView record, CodeViewReference* reference) {
    size_t signatureSize = record.Size() < 4 ? record.Size() : 4;
    // The signature is copied even from short records, so a 2-byte record yields a 2-byte
    // signature and kOther.
    reference->signature.assign(reinterpret_cast<const char*>(record.Data()), signatureSize);
    uint64_t nameAt = 0;
    if (reference->signature == "NB10") {
        if (!record.Fits(0, kNb10Name)) return CodeViewParse::kTruncated;
        reference->offset = record.U32(kNb10Offset);
        reference->timeStamp = record.U32(kNb10TimeStamp);
        reference->age = record.U32(kNb10Age);
        nameAt = kNb10Name;
    } else if (reference->signature == "RSDS") {
        if (!record.Fits(0, kRsdsName)) return CodeViewParse::kTruncated;
        std::memcpy(reference->guid.data(), record.Data() + kRsdsGuid, reference->guid.size());
        reference->age = record.U32(kRsdsAge);
        nameAt = kRsdsName;
    } else {
        return CodeViewParse::kOther;
    }
    // The name runs to its NUL or to the record's end, as nameTerminated tells; a record that ends
    // with its fixed part gives an empty name.
    reference->name = std::string(record.TextAt(nameAt, &reference->nameTerminated));
    return CodeViewParse::kReference;
}
