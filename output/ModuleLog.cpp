// The module log, the dumps written into it, and moving data between modules.
#include "output/ModuleList.h"
#include "output/vModule.h"

vModule* gCurrentModule = nullptr;
std::string gModuleRoot;

void vModule::OpenLog(const char*) {}
void vModule::CloseLog() {}
void vModule::WriteSectionBanner(const char*) {}
void vModule::DumpSegmentsAndCompilands() {}
std::string vModule::CompileHeaderLine() {
    headerWritten = true;
    return "++ Compile module " + shortName + "...\n";
}
std::string vModule::GetLogName() const { return gModuleRoot + shortName + ".log"; }
void vModule::MoveData(uint32_t, vModule*, int) {}
void ModuleList::AlignDataRanges() {}
