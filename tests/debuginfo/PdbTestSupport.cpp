/*
 * Builds and reads the byte images that the program database tests feed to the loader.
 * Little-endian writers append words and NUL-ended text to a byte vector. BuildFixtureStreams lays
 * out the information, type, DBI and module streams from a FixtureDatabase. WriteMsf700 or
 * WriteMsf200 then pack a stream list into pages behind a header, ExtractMsf700 unpacks one, and
 * ConvertTo200 repacks a 7.00 file into the 2.00 layout. RecordingReader turns each loader
 * callback into a Call that ExpectSameCalls compares in order, and MessageCapture routes the
 * host's output sink into one file-wide list of warning and error texts.
 */
#include "tests/debuginfo/PdbTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "standin/ui.h"

// Reads the whole file in binary mode. An empty file gives an empty vector, and a file that cannot
// be opened throws instead.
Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates or creates the file. The check after the write catches both a failed open and a failed
// write, and each throws.
void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// mkdtemp replaces the trailing XXXXXX of the pattern in place, so the returned string is the
// created folder's path; failure throws.
std::string MakeTempFolder() {
    std::string pattern = "/tmp/quarnix_pdb_XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

// Low byte first: 0x1234 appends 0x34 then 0x12.
void PutU16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Four bytes, lowest first: 0x12345678 appends 78 56 34 12.
void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Zero-pads to the next multiple of four: a size of 6 grows to 8, and a multiple of four is left
// alone.
void AlignTo4(Bytes& out) {
    while (out.size() % 4) out.push_back(0);
}

// Overwrites four existing bytes, little-endian. at() throws when offset + 3 lies past the end,
// rather than growing the vector.
void SetU32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

namespace {

uint32_t GetU32(const Bytes& bytes, size_t offset) { return ByteView(bytes.data(), bytes.size()).U32(offset); }

// Ceiling division: 513 bytes in 512-byte pages need 2, and 0 bytes need none.
uint32_t Pages(size_t size, uint32_t pageSize) { return static_cast<uint32_t>((size + pageSize - 1) / pageSize); }

// Appends `data` to `file` page by page and answers the page numbers used.
std::vector<uint32_t> AppendPages(Bytes& file, const Bytes& data, uint32_t pageSize) {
    std::vector<uint32_t> pages;
    for (size_t offset = 0; offset < data.size(); offset += pageSize) {
        // The page number is the file's size in pages, which relies on the file already ending on
        // a page boundary; each pass keeps that true by padding. Example: 700 bytes at pageSize
        // 512 appended to a 3-page file take pages 3 and 4, the second holding 188 bytes then 324
        // zeros. Empty data appends nothing and gives no pages.
        pages.push_back(static_cast<uint32_t>(file.size() / pageSize));
        size_t count = std::min<size_t>(pageSize, data.size() - offset);
        file.insert(file.end(), data.begin() + offset, data.begin() + offset + count);
        file.resize(file.size() + (pageSize - count), 0);
    }
    return pages;
}

// A line context carrying the index of the Lines call that made it, so a later OnSymbols can
// report which context it was handed.
struct RecordedLines : PdbLineContext {
    explicit RecordedLines(int id) : id(id) {}
    int id;
};

// The one list every MessageCapture reads and clears; two captures alive at once share it.
std::vector<std::string> gCaptured;

// The output sink keeps only lines starting with one of the two level prefixes, stripped of that
// prefix and of one trailing newline. All other output is dropped.
void CaptureOutput(const char* text) {
    std::string line(text);
    for (const char* prefix : {"Warn:  ", "Error: "}) {
        if (line.rfind(prefix, 0) == 0) {
            line = line.substr(std::strlen(prefix));
            if (!line.empty() && line.back() == '\n') line.pop_back();
            gCaptured.push_back(line);
        }
    }
}

}  // namespace

// present tells a missing stream from an empty one; the bytes are copied only when a stream was
// given.
RecordingReader::Call RecordingReader::Types(int table, const Bytes* bytes) {
    Call call;
    call.kind = Call::kTypes;
    call.table = table;
    call.present = bytes != nullptr;
    if (bytes) call.bytes = *bytes;
    return call;
}

// Here global is derived from an empty module name, for building expected calls.
RecordingReader::Call RecordingReader::Symbols(const std::string& module, uint32_t start, int linesId, Bytes bytes) {
    Call call;
    call.kind = Call::kSymbols;
    call.module = module;
    call.global = module.empty();
    call.start = start;
    call.linesId = linesId;
    call.bytes = std::move(bytes);
    return call;
}

RecordingReader::Call RecordingReader::Lines(int linesId, bool lengthPrefixed, Bytes bytes) {
    Call call;
    call.kind = Call::kLines;
    call.linesId = linesId;
    call.lengthPrefixed = lengthPrefixed;
    call.bytes = std::move(bytes);
    return call;
}

void RecordingReader::OnTypeStream(int tableIndex, const PdbStream* stream) {
    Bytes bytes;
    // Copies stream->size bytes from the stream's view, so the Call owns its data.
    if (stream) bytes.assign(stream->View().Data(), stream->View().Data() + stream->size);
    calls.push_back(Types(tableIndex, stream ? &bytes : nullptr));
}

void RecordingReader::OnSymbols(ByteView symbols, uint32_t start, const PdbModule* module,
                                const PdbLineContext* lines) {
    // A null context or one not made by OnLines fails the cast and is recorded as linesId -1.
    auto* recorded = dynamic_cast<const RecordedLines*>(lines);
    calls.push_back(Symbols(module ? module->name : "", start, recorded ? recorded->id : -1,
                            Bytes(symbols.Data(), symbols.Data() + symbols.Size())));
    // Replaces the empty-name rule of Symbols: a module whose name is empty still counts as not
    // global.
    calls.back().global = module == nullptr;
}

std::unique_ptr<PdbLineContext> RecordingReader::OnLines(ByteView lines, bool lengthPrefixedNames) {
    // The id is the index this Lines call takes in calls, so a Symbols call's linesId names the
    // Lines call whose context it received.
    int id = static_cast<int>(calls.size());
    calls.push_back(Lines(id, lengthPrefixedNames, Bytes(lines.Data(), lines.Data() + lines.Size())));
    return std::make_unique<RecordedLines>(id);
}

void ExpectSameCalls(const std::vector<RecordingReader::Call>& got, const std::vector<RecordingReader::Call>& want) {
    static const char* const kKinds[] = {"types", "symbols", "lines"};
    // Runs to the longer list and stops at the first missing, extra or differing call, so each
    // mismatch yields one failure. kKinds is indexed by the Kind enumerators in declaration order.
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        if (i >= got.size()) {
            ADD_FAILURE() << "call " << i << " (" << kKinds[want[i].kind] << ") missing";
            return;
        }
        if (i >= want.size()) {
            ADD_FAILURE() << "unexpected call " << i << " (" << kKinds[got[i].kind] << " " << got[i].module << ")";
            return;
        }
        const RecordingReader::Call& g = got[i];
        const RecordingReader::Call& w = want[i];
        bool same = g.kind == w.kind && g.table == w.table && g.present == w.present && g.module == w.module &&
                    g.global == w.global && g.start == w.start && g.linesId == w.linesId &&
                    g.lengthPrefixed == w.lengthPrefixed && g.bytes == w.bytes;
        if (!same) {
            ADD_FAILURE() << "call " << i << " differs: got " << kKinds[g.kind] << " table " << g.table << " module '"
                          << g.module << "' start " << g.start << " lines " << g.linesId << " prefixed "
                          << g.lengthPrefixed << " " << g.bytes.size() << " bytes; want " << kKinds[w.kind]
                          << " table " << w.table << " module '" << w.module << "' start " << w.start << " lines "
                          << w.linesId << " prefixed " << w.lengthPrefixed << " " << w.bytes.size() << " bytes";
            return;
        }
    }
}

// Clears what an earlier capture left, then installs the sink. The destructor sets the sink to
// nullptr, so destroying any capture stops the recording for all of them.
MessageCapture::MessageCapture() {
    gCaptured.clear();
    host::SetOutputSink(&CaptureOutput);
}

MessageCapture::~MessageCapture() { host::SetOutputSink(nullptr); }

const std::vector<std::string>& MessageCapture::Lines() const { return gCaptured; }

bool MessageCapture::Contains(const std::string& text) const {
    return std::find(gCaptured.begin(), gCaptured.end(), text) != gCaptured.end();
}

void MessageCapture::Clear() { gCaptured.clear(); }

Bytes WriteMsf700(const std::vector<MsfStream>& streams, uint32_t pageSize) {
    Bytes file(3 * pageSize, 0);  // header and the two free-page maps
    Bytes directory;
    // Directory: the stream count, each size (0xFFFFFFFF for nil), then the page numbers of every
    // non-nil stream in stream order. Nil streams contribute no pages.
    PutU32(directory, static_cast<uint32_t>(streams.size()));
    for (const MsfStream& s : streams) PutU32(directory, s.nil ? 0xFFFFFFFF : static_cast<uint32_t>(s.bytes.size()));
    for (const MsfStream& s : streams)
        if (!s.nil)
            for (uint32_t page : AppendPages(file, s.bytes, pageSize)) PutU32(directory, page);
    Bytes directoryMap;
    // The directory is paged after the streams, and the list of its page numbers is paged after
    // it. Only the first page of that list is named in the header.
    for (uint32_t page : AppendPages(file, directory, pageSize)) PutU32(directoryMap, page);
    uint32_t mapPage = AppendPages(file, directoryMap, pageSize).at(0);

    // ExtractMsf700 reads the page size, directory size and map page back at offsets 32, 44 and
    // 52. The page count is taken after all appends, so it covers the whole file.
    Bytes header(kPdbMagic700.begin(), kPdbMagic700.end());
    PutU32(header, pageSize);
    PutU32(header, 1);
    PutU32(header, static_cast<uint32_t>(file.size() / pageSize));
    PutU32(header, static_cast<uint32_t>(directory.size()));
    PutU32(header, 0);
    PutU32(header, mapPage);
    std::copy(header.begin(), header.end(), file.begin());
    return file;
}

Bytes WriteMsf200(const std::vector<MsfStream>& streams, uint32_t pageSize) {
    Bytes file(2 * pageSize, 0);  // header and the free-page map
    // Root: the count, then per stream a size (0xFFFFFFFF for nil) and a zero word, then the
    // 16-bit page numbers of all non-nil streams in order.
    Bytes root;
    PutU32(root, static_cast<uint32_t>(streams.size()));
    for (const MsfStream& s : streams) {
        PutU32(root, s.nil ? 0xFFFFFFFF : static_cast<uint32_t>(s.bytes.size()));
        PutU32(root, 0);
    }
    for (const MsfStream& s : streams)
        if (!s.nil)
            for (uint32_t page : AppendPages(file, s.bytes, pageSize)) PutU16(root, static_cast<uint16_t>(page));
    std::vector<uint32_t> rootPages = AppendPages(file, root, pageSize);
    // Page numbers are stored in 16 bits. Checking the final count after all appends also covers
    // the casts made above, since no page number exceeds it.
    if (file.size() / pageSize > 0xFFFF) throw std::runtime_error("too many pages for the 2.00 layout");

    // Header: magic, page size, a 16-bit 1 and the page count, the root size, a zero word, then
    // the root's page numbers, which must all fit in page 0.
    Bytes header(kPdbMagic200.begin(), kPdbMagic200.end());
    PutU32(header, pageSize);
    PutU16(header, 1);
    PutU16(header, static_cast<uint16_t>(file.size() / pageSize));
    PutU32(header, static_cast<uint32_t>(root.size()));
    PutU32(header, 0);
    for (uint32_t page : rootPages) PutU16(header, static_cast<uint16_t>(page));
    if (header.size() > pageSize) throw std::runtime_error("root page list does not fit the header");
    std::copy(header.begin(), header.end(), file.begin());
    return file;
}

std::vector<MsfStream> ExtractMsf700(const Bytes& file) {
    uint32_t pageSize = GetU32(file, 32);
    uint32_t directorySize = GetU32(file, 44);
    uint32_t mapPage = GetU32(file, 52);
    // Joins whole pages in order, then cuts the result to size, dropping the padding of the last
    // page.
    auto readPages = [&](const std::vector<uint32_t>& pages, uint32_t size) {
        Bytes out;
        for (uint32_t page : pages) out.insert(out.end(), file.begin() + size_t(page) * pageSize,
                                              file.begin() + size_t(page + 1) * pageSize);
        out.resize(size);
        return out;
    };
    std::vector<uint32_t> directoryPages;
    // The map page holds one word per directory page.
    for (uint32_t i = 0; i < Pages(directorySize, pageSize); ++i)
        directoryPages.push_back(GetU32(file, size_t(mapPage) * pageSize + 4 * i));
    Bytes directory = readPages(directoryPages, directorySize);
    uint32_t count = GetU32(directory, 0);
    // The streams' page numbers follow the count and the size table. next walks them in stream
    // order, and nil streams take none.
    size_t next = 4 + 4 * size_t(count);
    std::vector<MsfStream> streams(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = GetU32(directory, 4 + 4 * i);
        if (size == 0xFFFFFFFF) {
            streams[i].nil = true;
            continue;
        }
        std::vector<uint32_t> pages;
        for (uint32_t p = 0; p < Pages(size, pageSize); ++p, next += 4) pages.push_back(GetU32(directory, next));
        streams[i].bytes = readPages(pages, size);
    }
    return streams;
}

Bytes ConvertTo200(const Bytes& msf700, uint32_t rootVersion, uint32_t pageSize) {
    std::vector<MsfStream> streams = ExtractMsf700(msf700);
    // The repacked information stream keeps only the second and third words behind rootVersion;
    // anything from offset 12 on is dropped.
    const Bytes& info = streams.at(1).bytes;
    Bytes oldInfo;
    PutU32(oldInfo, rootVersion);
    PutU32(oldInfo, GetU32(info, 4));
    PutU32(oldInfo, GetU32(info, 8));
    streams[1].bytes = oldInfo;

    const Bytes& dbi = streams.at(3).bytes;
    // Module records start after the 64-byte new header. Each is cut to 48 bytes: bytes 0–24,
    // 32–44, a zero word, then 48–56. A fixture's stream number at byte 34 thus moves to 26, where
    // narrow records keep it.
    uint32_t moduleInfoSize = GetU32(dbi, 24);
    Bytes modules;
    for (size_t offset = 64; offset < 64 + moduleInfoSize;) {
        const uint8_t* record = dbi.data() + offset;
        Bytes old(record, record + 24);
        old.insert(old.end(), record + 32, record + 44);
        PutU32(old, 0);
        old.insert(old.end(), record + 48, record + 56);
        size_t names = offset + 64;
        // Two NUL-ended names follow the 64-byte record and are copied with their NULs.
        size_t nameLength = std::strlen(reinterpret_cast<const char*>(dbi.data() + names)) + 1;
        nameLength += std::strlen(reinterpret_cast<const char*>(dbi.data() + names + nameLength)) + 1;
        old.insert(old.end(), dbi.begin() + names, dbi.begin() + names + nameLength);
        AlignTo4(old);
        modules.insert(modules.end(), old.begin(), old.end());
        // The next record starts at the names' end, rounded up to four.
        offset = (names + nameLength + 3) & ~size_t(3);
    }
    Bytes oldDbi;
    // The old 24-byte header: the low halves of the words at 12, 16 and 20, a zero, the new module
    // size, and the three substream sizes at 28, 32 and 36.
    PutU16(oldDbi, static_cast<uint16_t>(GetU32(dbi, 12)));
    PutU16(oldDbi, static_cast<uint16_t>(GetU32(dbi, 16)));
    PutU16(oldDbi, static_cast<uint16_t>(GetU32(dbi, 20)));
    PutU16(oldDbi, 0);
    PutU32(oldDbi, static_cast<uint32_t>(modules.size()));
    for (size_t field : {28, 32, 36}) PutU32(oldDbi, GetU32(dbi, field));
    oldDbi.insert(oldDbi.end(), modules.begin(), modules.end());
    size_t rest = 64 + size_t(moduleInfoSize);
    // Only those three substreams are copied after the modules; the type-server map, sized at 40,
    // has no size field in the old header.
    size_t restSize = size_t(GetU32(dbi, 28)) + GetU32(dbi, 32) + GetU32(dbi, 36);
    oldDbi.insert(oldDbi.end(), dbi.begin() + rest, dbi.begin() + rest + restSize);
    streams[3].bytes = oldDbi;
    return WriteMsf200(streams, pageSize);
}

std::vector<MsfStream> BuildFixtureStreams(const FixtureDatabase& db) {
    // Stream 0 stays empty, not nil.
    std::vector<MsfStream> streams(5);
    Bytes& info = streams[1].bytes;
    PutU32(info, db.rootVersion);
    PutU32(info, db.signature);
    PutU32(info, db.age);
    // The 7.00 information stream adds a 16-byte GUID made of one repeated byte.
    if (!db.msf200) info.insert(info.end(), 16, db.guidByte);
    streams[2].bytes = db.types;
    streams[4].bytes = db.globals;

    // Records are 64 bytes wide only with the new header at or above kPdbModuleRecordVersion;
    // otherwise they are 48 bytes.
    bool wideRecords = !db.oldDbiHeader && db.dbiVersion >= kPdbModuleRecordVersion;
    Bytes moduleInfo;
    uint16_t nextStream = 5;
    for (const FixtureModule& m : db.modules) {
        uint16_t stream = 0xFFFF;
        // The recorded symbol size counts the signature word: 20 bytes of symbols give 24, and no
        // symbols give 0 and no signature word.
        uint32_t symbolBytes = m.symbols.empty() ? 0 : static_cast<uint32_t>(4 + m.symbols.size());
        if (!m.noStream) {
            // Module streams are numbered from 5 in module order. A module without a stream keeps
            // 0xFFFF and uses no number.
            stream = nextStream++;
            MsfStream s;
            if (symbolBytes) PutU32(s.bytes, 4);  // the signature word counts with the symbols
            s.bytes.insert(s.bytes.end(), m.symbols.begin(), m.symbols.end());
            s.bytes.insert(s.bytes.end(), m.lines.begin(), m.lines.end());
            streams.push_back(s);
        }
        Bytes record(wideRecords ? 64 : 48, 0);
        // Stream number, symbol size and line size sit at 34, 36 and 40 in wide records and at 26,
        // 28 and 32 in narrow ones; the names follow the fixed part.
        size_t at = wideRecords ? 34 : 26;
        record[at] = static_cast<uint8_t>(stream);
        record[at + 1] = static_cast<uint8_t>(stream >> 8);
        SetU32(record, at + 2, symbolBytes);
        SetU32(record, at + 6, static_cast<uint32_t>(m.lines.size()));
        PutText(record, m.name);
        PutText(record, m.objectName);
        AlignTo4(record);
        moduleInfo.insert(moduleInfo.end(), record.begin(), record.end());
    }
    // Filler substreams, so that the type-server map lies behind non-empty ones.
    const Bytes contributions(8, 0xC1), sectionMap(4, 0xC2), sourceInfo(12, 0xC3);
    Bytes map;
    for (const PdbTypeServerEntry& e : db.typeServers) {
        // Each entry: two zero words, signature, age, two names, padded to four.
        PutU32(map, 0);
        PutU32(map, 0);
        PutU32(map, e.signature);
        PutU32(map, e.age);
        PutText(map, e.name);
        PutText(map, e.secondName);
        AlignTo4(map);
    }

    Bytes& dbi = streams[3].bytes;
    if (db.oldDbiHeader) {
        // Global and public streams that are not read; both nil would make
        // the first word 0xFFFFFFFF, the mark of the new header.
        for (uint16_t stream : {0x7FF0, 0x7FF1, 4, 0}) PutU16(dbi, static_cast<uint16_t>(stream));
        for (size_t size : {moduleInfo.size(), contributions.size(), sectionMap.size(), sourceInfo.size()})
            PutU32(dbi, static_cast<uint32_t>(size));
    } else {
        // New header: the marker, version, age, six 16-bit fields, and five substream sizes,
        // padded to 64 bytes.
        PutU32(dbi, 0xFFFFFFFF);
        PutU32(dbi, db.dbiVersion);
        PutU32(dbi, db.age);
        for (uint16_t value : {0xFFFF, 0, 0xFFFF, 0, 4, 0}) PutU16(dbi, value);
        for (size_t size : {moduleInfo.size(), contributions.size(), sectionMap.size(), sourceInfo.size(), map.size()})
            PutU32(dbi, static_cast<uint32_t>(size));
        dbi.resize(64, 0);
    }
    // The substreams follow the header in the order their sizes were written.
    for (const Bytes* part : std::initializer_list<const Bytes*>{&moduleInfo, &contributions, &sectionMap, &sourceInfo, &map})
        dbi.insert(dbi.end(), part->begin(), part->end());
    return streams;
}

Bytes BuildFixture(const FixtureDatabase& db) {
    std::vector<MsfStream> streams = BuildFixtureStreams(db);
    // The 7.00 layout uses 512-byte pages here rather than WriteMsf700's default; the 2.00 layout
    // uses the default 1024.
    return db.msf200 ? WriteMsf200(streams) : WriteMsf700(streams, 512);
}
