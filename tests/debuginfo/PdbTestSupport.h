// Helpers of the program database tests: a stage reader that records what it
// is given, a capture of the message log, and a writer of small containers in
// both layouts (with a converter that repacks a 7.00 database into the 2.00
// layout with an old DBI header and 48-byte module records).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debuginfo/PdbContainer.h"
#include "debuginfo/PdbDbi.h"
#include "debuginfo/PdbStageReader.h"
#include "support/ByteView.h"

using Bytes = std::vector<uint8_t>;

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
inline ByteView ViewOf(const Bytes& bytes) { return ByteView(bytes.data(), bytes.size()); }

// A fresh folder under the test's temporary directory (no '.' in its path).
std::string MakeTempFolder();

// Records every call of the loader, in order.
class RecordingReader : public PdbStageReader {
public:
    struct Call {
        enum Kind { kTypes, kSymbols, kLines } kind = kTypes;
        int table = -1;            // kTypes
        bool present = false;      // kTypes: a type stream was given
        std::string module;        // kSymbols: module name, empty for the global symbols
        bool global = false;       // kSymbols
        uint32_t start = 0;        // kSymbols
        int linesId = -1;          // kSymbols: the context given (-1 none); kLines: the context made
        bool lengthPrefixed = false;  // kLines
        Bytes bytes;               // the types, symbols or lines handed over
    };

    void OnTypeStream(int tableIndex, const PdbStream* stream) override;
    void OnSymbols(ByteView symbols, uint32_t start, const PdbModule* module, const PdbLineContext* lines) override;
    std::unique_ptr<PdbLineContext> OnLines(ByteView lines, bool lengthPrefixedNames) override;

    std::vector<Call> calls;

    static Call Types(int table, const Bytes* bytes);
    static Call Symbols(const std::string& module, uint32_t start, int linesId, Bytes bytes);
    static Call Lines(int linesId, bool lengthPrefixed, Bytes bytes);
};

// Expects two call lists to be equal, naming the first difference.
void ExpectSameCalls(const std::vector<RecordingReader::Call>& got, const std::vector<RecordingReader::Call>& want);

// Collects the texts of the warnings and errors sent to the message log while
// it lives (without their level prefix).
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    const std::vector<std::string>& Lines() const;
    bool Contains(const std::string& text) const;
    void Clear();
};

// The streams of a container; a nil stream has no pages.
struct MsfStream {
    Bytes bytes;
    bool nil = false;
};

Bytes WriteMsf700(const std::vector<MsfStream>& streams, uint32_t pageSize = 4096);
Bytes WriteMsf200(const std::vector<MsfStream>& streams, uint32_t pageSize = 1024);
// Trusting extraction of the streams of a sound 7.00 container.
std::vector<MsfStream> ExtractMsf700(const Bytes& file);

// Repacks a 7.00 database into the 2.00 layout: the information stream
// becomes {version, time stamp, age}, and the DBI stream gets the old 24-byte
// header and 48-byte module records (its other substreams are kept as they
// are). Everything else is copied.
Bytes ConvertTo200(const Bytes& msf700, uint32_t rootVersion = 19970604, uint32_t pageSize = 1024);

// A small database built from parts.
struct FixtureModule {
    std::string name;
    std::string objectName;
    Bytes symbols;  // records after the stream's signature word
    Bytes lines;    // old-style line information after the symbols
    bool noStream = false;
};

struct FixtureDatabase {
    bool msf200 = true;
    uint32_t rootVersion = 19970604;  // 20000404 for 7.00
    uint32_t signature = 0x12345678;
    uint32_t age = 1;
    uint8_t guidByte = 0x5A;  // every byte of the GUID (7.00)
    bool oldDbiHeader = false;
    uint32_t dbiVersion = 19990903;
    Bytes types;
    Bytes globals;
    std::vector<FixtureModule> modules;
    std::vector<PdbTypeServerEntry> typeServers;
};

// Streams: 0 empty, 1 information, 2 types, 3 DBI, 4 global symbols, then one
// per module with a stream.
std::vector<MsfStream> BuildFixtureStreams(const FixtureDatabase& database);
Bytes BuildFixture(const FixtureDatabase& database);

// Little-endian appending.
void PutU16(Bytes& out, uint16_t value);
void PutU32(Bytes& out, uint32_t value);
void PutText(Bytes& out, const std::string& text);  // with its NUL
void AlignTo4(Bytes& out);
void SetU32(Bytes& bytes, size_t offset, uint32_t value);
