// The two logs written after a load: AllModules.log (image layout and
// modules) and AllConstants.log (the unparented constants).
#include "debuginfo/vCVInfo.h"
#include "host/files.h"
#include "host/segment.h"
#include "support/text.h"

namespace {

// Joins the folder and the file name without doubling a slash: "logs" and "logs/" both give
// "logs/AllModules.log", and an empty folder gives the bare name.
std::string LogPath(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

// Opening in "wt" mode replaces any earlier log; false is returned only when the file cannot be
// opened, and every later path closes it.
bool vCVInfo::WriteAllModulesLog(const std::string& errorLogsFolder) const {
    host::qfile* file = host::qfopen(LogPath(errorLogsFolder, "AllModules.log").c_str(), "wt");
    if (!file) return false;
    auto put = [&](const std::string& line) { host::qfputs(line.c_str(), file); };

    int version = GetLinkerVersion();
    // Only versions 6 to 10 are printed as a release number; any other value, including 0, is
    // printed as unknown with the number itself.
    if (version >= 6 && version <= 10) put(text::FormatBounded(256, "Linker version - VisualStudio %d.0\n\n", version));
    else put(text::FormatBounded(256, "Linker version - unknown (%d)\n\n", version));

    put("=== IDA segments ===\n\n");
    for (size_t i = 0; i < host::get_segm_qty(); ++i) {
        const host::segment_t* segment = host::getnseg(i);
        char name[32];
        // The buffer starts empty so that the line always has a terminated name to print, whatever
        // get_segm_name fills in.
        name[0] = 0;
        host::get_segm_name(segment, name, sizeof name);
        put(text::FormatBounded(256, "%08X - %08X %s\n", segment->startEA, segment->endEA, name));
    }

    put("\n=== IMAGE segments ===\n\n");
    for (const SectionRecord& section : sections_.records) {
        // Only ".data" gets a third column, the end of its initialised part, between its start and
        // its end.
        if (section.name == ".data")
            put(text::FormatBounded(256, "%08X - %08X - %08X %s\n", section.start, section.initialisedEnd, section.end,
                                    section.name.c_str()));
        else
            put(text::FormatBounded(256, "%08X - %08X %s\n", section.start, section.end, section.name.c_str()));
    }

    if (loaded_) {
        put("\n=== DECOMPILED AREA ===\n\n");
        put(text::FormatBounded(256, "%08X - %08X\n", modules_.UserCodeStart(), modules_.UserCodeEnd()));
        put("\n=== MODULES ===\n\n");
        for (int i = 0; i < modules_.Count(); ++i) {
            vModule* module = modules_.At(i);
            // The number in parentheses is the module's position in modules_, which the loaders
            // sort before completing the load.
            put(text::FormatBounded(256, "%s (%d)\n\n", module->name.c_str(), i));
            module->WriteContributionLines(file);
            put("\n");
            // A module whose compiland is null lists only its contribution lines, followed by an
            // empty line.
            if (vSymTypeCompiland* compiland = module->GetCompiland(false))
                for (vSymType* child : compiland->children) child->Dump(file);
            put("\n");
        }
    }
    host::qfclose(file);
    return true;
}

bool vCVInfo::WriteAllConstants(const std::string& errorLogsFolder) const {
    host::qfile* file = host::qfopen(LogPath(errorLogsFolder, "AllConstants.log").c_str(), "wt");
    if (!file) return false;
    // An empty constant list still leaves an empty file and returns true.
    for (vSymTypeData* constant : Constants()) constant->Dump(file);
    host::qfclose(file);
    return true;
}
