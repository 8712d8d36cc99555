// The module log, the dumps written into it, and moving data between modules.
#include <algorithm>

#include "messages/zMessage.h"
#include "output/ModuleList.h"
#include "output/vModule.h"
#include "support/FileBase.h"
#include "support/text.h"
#include "symbols/vMsSymType.h"
#include "symbols/vSymTypeCompiland.h"
#include "symbols/vSymTypeData.h"

vModule* gCurrentModule = nullptr;
std::string gModuleRoot;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// The kind of a compiland name by its extension.
uint32_t KindOfExtension(const std::string& extension) {
    std::string lower = text::ToLower(extension);
    if (lower == "obj") return 1;
    if (lower == "dll") return 2;
    return 0;
}

// Start and end of a part follow the ranges it keeps.
void RecomputeExtent(Contribution& part) {
    if (part.ranges.empty()) {
        part.start = part.end = 0;
        return;
    }
    part.start = part.ranges.front().first;
    part.end = 0;
    for (const auto& [from, to] : part.ranges) {
        part.start = std::min(part.start, from);
        part.end = std::max(part.end, to);
    }
}

}  // namespace

// The short name names the module's files in the output root. It comes from
// the debug information, so it is made a safe file base (no separator, ":"
// or control character, no leading dots) and unique among the modules: two
// compilands called util.obj in different folders give util and util_0.
void vModule::ChooseShortName() {
    std::string base;
    std::string compilandName = compiland_ ? compiland_->ModuleName() : std::string();
    if (!compilandName.empty()) {
        size_t slash = compilandName.find_last_of("\\/");
        base = slash == std::string::npos ? compilandName : compilandName.substr(slash + 1);
        size_t dot = base.rfind('.');
        kind = dot == std::string::npos ? 0 : KindOfExtension(base.substr(dot + 1));
        if (dot != std::string::npos) base.erase(dot);
    } else {
        size_t slash = name.find_last_of("\\/");
        base = slash == std::string::npos ? name : name.substr(slash + 1);
        kind = 0;
    }
    shortName = ReserveFileBase(FileBaseFromName(base), FileBaseKind::kModule);
}

void vModule::OpenLog(const char* mode) {
    if (!logFile_) {
        if (shortName.empty()) ChooseShortName();
        logFile_ = host::qfopen(GetLogName().c_str(), mode);
    }
    gMessage.functionLog = logFile_;
}

void vModule::CloseLog() {
    if (gMessage.functionLog == logFile_) gMessage.functionLog = nullptr;
    if (logFile_) host::qfclose(logFile_);
    logFile_ = nullptr;
}

void vModule::WriteSectionBanner(const char* title) {
    if (!logFile_) return;
    host::qfputs("\n\n++++++++++++++++++++++++++++++++++++\n", logFile_);
    host::qfputs((std::string("  Section ") + title).c_str(), logFile_);
    host::qfputs("\n++++++++++++++++++++++++++++++++++++\n\n", logFile_);
}

void vModule::DumpSegmentsAndCompilands() {
    if (!logFile_) return;
    WriteSectionBanner("segments");
    WriteContributionLines(logFile_);
    WriteSectionBanner("compilands");
    if (compiland_)
        for (vSymType* child : compiland_->children)
            if (child) child->Dump(logFile_);
    host::qflush(logFile_);
}

std::string vModule::CompileHeaderLine() {
    headerWritten = true;
    return "++ Compile module " + shortName + "...\n";
}

std::string vModule::GetLogName() const { return gModuleRoot + shortName + ".log"; }

// The data children at or after (direction 0) or at or before (1) `address`
// leave this module's compiland and ranges for `to`'s. Functions stay.
void vModule::MoveData(uint32_t address, vModule* to, int direction) {
    if (!compiland_ || !to || to == this) return;
    vSymTypeCompiland* target = to->GetCompiland(true);
    if (!target) return;
    Array<vSymType*>& children = compiland_->children;
    for (int i = 0; i < children.Count();) {
        vSymType* child = children[i];
        uint32_t at = child ? child->GetAddress() : 0;
        bool moves = child && child->tag == kTagData && at != 0 && (direction == 0 ? at >= address : at <= address);
        if (!moves) {
            ++i;
            continue;
        }
        compiland_->RemoveChild(child);
        int section = sections_.IndexOf(at);
        if (Contribution* part = PartFor(section, at, false)) {
            auto& ranges = part->ranges;
            ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [at](const auto& r) { return r.first == at; }),
                         ranges.end());
            RecomputeExtent(*part);
        }
        if (gSymTypes) gSymTypes->MoveToCompiland(target, static_cast<vSymTypeData*>(child));
        else target->AddChild(child);
        to->AddRange(section, at, child->GetSize(), true);
    }
}

// A module whose uninitialised data reaches into the next module's hands
// the data from the next module's start on to it.
void ModuleList::AlignDataRanges() {
    const SectionRecord* first = sections_.At(0);
    if (!first || first->name != ".data") return;
    uint32_t uninitialised = first->initialisedEnd;
    for (int i = 0; i + 1 < Count(); ++i) {
        uint32_t a = At(i)->GetEnd(0, uninitialised);
        uint32_t b = At(i + 1)->GetStart(0, uninitialised);
        if (a != kNone && b != kNone && a > b) At(i)->MoveData(b, At(i + 1), 0);
    }
}
