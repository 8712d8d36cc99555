// An output module: one per compiland (object file) named by the debug
// information. It owns its compiland and records, per image section, the
// address ranges its symbols occupy; ".data" is split into an initialised
// and an uninitialised part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/files.h"
#include "output/ImageSections.h"
#include "output/vEntity.h"

class vSymType;
class vSymTypeCompiland;
class vSymTypeUDT;

// The addresses a module occupies in one section (or one part of ".data").
struct Contribution {
    uint32_t start = 0;  // lowest address; 0 = none
    uint32_t end = 0;    // one past the highest address
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // (start, end) as added
    // ".data" only, made on first use.
    std::unique_ptr<Contribution> initialised;
    std::unique_ptr<Contribution> uninitialised;

    bool HasParts() const { return initialised || uninitialised; }
    bool Empty() const { return start == 0 && ranges.empty(); }
    bool RangesContain(uint32_t address) const;
};

// What a failed module compile leaves for the whole-program run to resolve
// by moving data between modules: kind 5 names a global whose data lies in
// another module, kind 6 carries the address where the boundary to the next
// module has to move.
struct ModuleProblem {
    int32_t kind = 0;
    std::string name;
    uint32_t value = 0;
};

// A class and the entities that go with it: member functions printed in a
// header after the class, or kept out of the module's .cpp file.
struct EntityGroup {
    vSymTypeUDT* udt = nullptr;
    std::vector<vEntity*> entities;  // owned by the module's entity list
};

class vModule {
public:
    // An empty module; `sections` are the image's and outlive the module.
    vModule(std::string name, const SectionTable& sections);
    ~vModule();
    vModule(const vModule&) = delete;
    vModule& operator=(const vModule&) = delete;

    // The compiland; when absent and `create` is set, a new one of no module name.
    vSymTypeCompiland* GetCompiland(bool create);
    // Takes ownership of a compiland made by the symbol reader.
    void SetCompiland(vSymTypeCompiland* compiland);

    // Appends (start, start + size) to the contribution of `section`'s part
    // (the part chosen by `start` in ".data"); the start moves when there was
    // none, or, with `lowerStart`, when the new one is lower.
    void AddRange(int section, uint32_t start, uint32_t size, bool lowerStart = false);
    // A segment of an in-image module record: (start, end) is appended to the
    // whole contribution of `section` (".data" is not split).
    void AddSegmentRange(int section, uint32_t start, uint32_t end);
    // After the segments: each contribution starts at its first range (0
    // without ranges) and its end is cleared.
    void SettleSegmentStarts();
    // The ranges of the compiland's children with an address in a section;
    // false when none had one. Done once.
    bool BuildContributions();

    // The contribution (the ".data" part chosen by `address`) of section
    // `section`, or null when the module has none there.
    const Contribution* PartOf(int section, uint32_t address) const;
    // Start and end of that contribution; -1 when none.
    uint32_t GetStart(int section, uint32_t address) const;
    uint32_t GetEnd(int section, uint32_t address) const;
    // Whether `address` lies before the module's start in its section (the
    // list is ordered, so the module holding it is the last for which this is false).
    bool ContainsAddress(uint32_t address) const;
    // Whether one of the ranges of the address's section (part) holds it.
    bool RangesContain(uint32_t address) const;
    // Start of the ".text" contribution, -1 when none.
    uint32_t TextStart() const;

    // The "segments" lines of the module log: one "%08X - %08X %s\n" per
    // non-empty contribution, naming the host segment at its start, with
    // "(i)" and "(u)" for the parts of ".data".
    std::string ContributionLines() const;
    void WriteContributionLines(host::qfile* file) const;

    // --- module log and dumps ----------------------------------------------
    // Opens the module log (root + short name + ".log") with `mode` ("wt" or
    // "at") and makes it the current module log; fixes the short name and
    // kind on first use.
    void OpenLog(const char* mode);
    void CloseLog();
    host::qfile* LogFile() const { return logFile_; }
    // The module-log banner around `title`.
    void WriteSectionBanner(const char* title);
    // The "segments" and "compilands" sections of the module log.
    void DumpSegmentsAndCompilands();
    // Marks the header line written and answers "++ Compile module NAME...\n".
    std::string CompileHeaderLine();
    // Root directory + short name + ".log".
    std::string GetLogName() const;

    // Moves the data children at or after (`direction` 0) or at or before
    // (1) `address` from this module to `to`.
    void MoveData(uint32_t address, vModule* to, int direction);

    uint32_t kind = 0;  // 1 "obj", 2 "dll", 0 otherwise
    std::string name;
    std::string shortName;

    // --- what a compile of the module builds ------------------------------
    std::vector<std::unique_ptr<vEntity>> entities;  // sorted: ".data" first, then section and address
    std::vector<vSymType*> headerTypes;              // declared in the module's .h, in order
    std::vector<EntityGroup> memberGroups;           // kept out of the .cpp
    std::vector<EntityGroup> inlineGroups;           // printed after their class in the .h
    std::vector<std::pair<vSymType*, int>> pairs;    // class -> functions it has in this module
    bool headerWritten = false;                      // "++ Compile module " is in the driver log
    bool hasProblem = false;
    ModuleProblem problem;

private:
    Contribution* PartFor(int section, uint32_t address, bool create);
    // The short name (a safe file base unique among the modules) and kind
    // from the compiland's module name, or from the module's name.
    void ChooseShortName();

    const SectionTable& sections_;
    vSymTypeCompiland* compiland_ = nullptr;  // owned
    std::vector<Contribution> contributions_;  // one per image section
    bool contributionsBuilt_ = false;
    host::qfile* logFile_ = nullptr;
};

// The module being compiled or written (the driver log heads its messages
// with the module's header line), or null.
extern vModule* gCurrentModule;
// The folder module files are written to (the output root, with a trailing
// separator); set by the driver.
extern std::string gModuleRoot;
