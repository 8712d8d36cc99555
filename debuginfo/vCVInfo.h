// The debug-information root: it opens the analysed image, reads its
// sections and debug directory, and hands the CodeView data it finds to the
// readers, which fill the registry it derives from. It owns the module list.
// One exists per loaded database; every subsystem reaches it through
// `gCVInfo` (and the registry through `gSymTypes`).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "debuginfo/CvSubsectionDirectory.h"
#include "debuginfo/CvSymbolReader.h"
#include "debuginfo/CvTypeReader.h"
#include "debuginfo/PdbRequest.h"
#include "output/ImageSections.h"
#include "output/ModuleList.h"
#include "symbols/vMsSymType.h"

#include "host/imagehlp.h"

class vCVInfo : public vMsSymType, public CvSymbolHost {
public:
    // Becomes the process-wide root and registry.
    vCVInfo();
    ~vCVInfo() override;

    // Finds and reads the analysed image and its debug information, once:
    // nothing happens when the loaded flag is set; every failure is a
    // message and leaves it clear.
    void Load();
    bool IsLoaded() const { return loaded_; }

    // --- the image ---
    const std::string& AnalysedFilePath() const { return analysedFilePath_; }
    // Where the debug-information dump goes: the output root + the image's
    // base name + ".map" when an output root is set (a linker map beside the
    // image keeps its place), otherwise the analysed file's path with its
    // extension replaced by "map".
    const std::string& DumpFilePath() const { return dumpFilePath_; }
    // The output root (with its trailing separator) for the dump; set before Load.
    void SetOutputRoot(std::string root) { outputRoot_ = std::move(root); }
    const SectionTable& Sections() const { return sections_; }
    // Index of the first section holding `address`; 0 when none does.
    int GetSectionIndex(uint32_t address) const;
    bool IsInSection(uint32_t address, const char* name) const;
    // Below the initialised end of its section (only ".data" has one).
    bool IsInitialisedData(uint32_t address) const;
    // Index of ".text", -1 when none.
    int GetTextSectionIndex() const;
    // The optional header's major linker version, -1 without an image.
    int GetLinkerVersion() const;
    // The analysed file's path contains ".EXE" in any case.
    bool IsExecutableFile() const;
    uint32_t SegmentOffsetToAddress(uint32_t segment, uint32_t offset) const override;

    // --- modules ---
    ModuleList& Modules() { return modules_; }
    const ModuleList& Modules() const { return modules_; }
    vModule* FindModuleForAddress(uint32_t address) const { return modules_.FindModuleForAddress(address); }
    vModule* FindModuleContaining(uint32_t address) const { return modules_.FindModuleContaining(address); }
    bool IsInUserCode(uint32_t address) const { return modules_.IsInUserCode(address); }
    // Some instruction in the user-code range refers to `address`.
    bool HasUserCodeReference(uint32_t address) const;

    // --- symbols and types ---
    // The debug symbol at or covering `address`, with its tag in `tag` (0
    // when none).
    vSymType* DebugSymbolAt(uint32_t address, uint32_t* tag = nullptr);
    // A type by CodeView index; only while a database is being read (the
    // type tables are freed after it), and always for primitive indices.
    vSymType* LookupType(uint32_t index) const { return types_.LookupType(index); }
    CvTypeReader& TypeReader() { return types_; }

    // --- logs (the caller names the ErrorLogs folder) ---
    // "AllModules.log": linker version, host segments, image sections and,
    // when loaded, the user-code range and every module with its ranges and
    // compiland children. False when the file cannot be written.
    bool WriteAllModulesLog(const std::string& errorLogsFolder) const;
    // "AllConstants.log": the dump line of every unparented constant.
    bool WriteAllConstants(const std::string& errorLogsFolder) const;

    // "(null)" for null; "<guid-0x%04lx>" for a value below 65536;
    // otherwise the usual braced form.
    static std::string FormatGuid(const void* guid);

    // --- steps of Load, open for the in-image and test paths ---
    // Section records from the image (".data" gets its initialised end).
    void ReadSections(const host::ImageDebugInformation& image);
    // Section records given whole (images described otherwise, and tests).
    void SetSections(SectionTable sections);
    // Reads the database of an NB10 or RSDS reference, builds and sorts
    // the modules and completes the load.
    void LoadPdb(PdbRequest& request);
    // The same for a database already in memory.
    void LoadPdbBytes(ByteView file, PdbRequest& request);
    // CodeView data with a subsection directory (NB09, NB11): dumps the
    // directory, makes the modules, reads types, symbols and lines, sorts
    // the modules and completes the load.
    void LoadOldCodeView(ByteView data);
    // The common completion steps: unparented globals and publics go to
    // modules, compilands sort their children, unions are repaired and
    // pending arrays resolved.
    void CompleteLoad();

    // --- seams of the registry ---
    int SectionKey(uint32_t address) const override;
    bool IsImportSlot(uint32_t address) const override;
    vSymTypeCompiland* CompilandContaining(uint32_t address) override;
    // The compiland of the module holding the address (created when the
    // module has none); it keeps its children in order from then on.
    vSymTypeCompiland* CompilandForAddress(uint32_t address) override;
    void AdoptCompiland(vSymTypeCompiland* compiland) override;

private:
    void DispatchCodeView(std::span<const uint8_t> data);
    // Builds, prunes, sorts and aligns the modules and completes the load.
    void FinishPdbLoad();
    // Writes `lines` to the dump file, opened with `mode` ("wt" or "at").
    void WriteDumpLines(const std::string& lines, const char* mode = "wt") const;
    // Reads one entry of the subsection directory; `handled` marks the
    // sstSrcModule entries read with their module's symbols.
    void ReadSubsection(const CvDirectory& directory, size_t index, std::vector<bool>& handled,
                        std::string& dump);
    void ReadModuleSubsection(ByteView subsection, uint16_t moduleIndex, std::string& dump);
    void MoveGlobalsToModules();
    void PlacePublics();

    std::unique_ptr<host::ImageDebugInformation> image_;
    std::string analysedFilePath_;
    std::string dumpFilePath_;
    std::string outputRoot_;
    // While a module's symbols of in-image CodeView data are read: the
    // module their object-name record's compiland belongs to.
    vModule* adoptInto_ = nullptr;
    // The modules made from sstModule subsections, by their module index.
    std::vector<std::pair<uint16_t, vModule*>> oldModules_;
    uint32_t codeViewFileOffset_ = 0;
    SectionTable sections_;
    bool loaded_ = false;
    CvTypeReader types_;
    ModuleList modules_;
};

extern vCVInfo* gCVInfo;
