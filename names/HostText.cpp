#include "names/HostText.h"

#include "standin/demangler.h"
#include "standin/host_info.h"
#include "standin/names.h"

namespace names {
namespace {

std::string HostName(uint32_t address) {
    char buffer[kHostTextSize] = {};
    standin::get_name(0xFFFFFFFFu, address, buffer, sizeof buffer);
    return buffer;
}

std::string DemangledName(uint32_t address) {
    char buffer[kHostTextSize] = {};
    standin::get_demangled_name(0xFFFFFFFFu, address, buffer, sizeof buffer, standin::inf.demangleInhibitor,
                                standin::inf.demangleForm & 3, 0);
    return buffer;
}

bool Undecorate(const std::string& decorated, std::string* declaration) {
    char buffer[kHostTextSize] = {};
    if (standin::UnDecorateSymbolName(decorated.c_str(), buffer, sizeof buffer, 0) == 0) return false;
    *declaration = buffer;
    return true;
}

std::string TypeText(uint32_t address) {
    char buffer[kHostTextSize] = {};
    if (!standin::print_type(address, buffer, sizeof buffer, 0)) return {};
    return buffer;
}

void RemoveName(uint32_t address) { standin::set_name(address, "", 1); }

HostTextSources StandinSources() { return {HostName, DemangledName, Undecorate, TypeText, RemoveName}; }

}  // namespace

HostTextSources& HostText() {
    static HostTextSources sources = StandinSources();
    return sources;
}

void ResetHostText() { HostText() = StandinSources(); }

}  // namespace names
