/*
 * Supplies the default text sources. Each reads a host or system routine's result into a zeroed
 * buffer of kHostTextSize characters and returns it as a string, so a call that writes nothing
 * yields an empty text. HostText holds one function-local set built on first use. Callers may
 * replace its members, and ResetHostText puts the defaults back.
 */
#include "names/HostText.h"

#include "host/host_info.h"
#include "host/imagehlp.h"
#include "host/names.h"

namespace names {
namespace {

std::string HostName(uint32_t address) {
    char buffer[kHostTextSize] = {};
    host::get_name(0xFFFFFFFFu, address, buffer, sizeof buffer);
    return buffer;
}

std::string DemangledName(uint32_t address) {
    char buffer[kHostTextSize] = {};
    host::get_demangled_name(0xFFFFFFFFu, address, buffer, sizeof buffer, host::inf.demangleInhibitor,
                                host::inf.demangleForm & 3, 0);
    return buffer;
}

bool Undecorate(const std::string& decorated, std::string* declaration) {
    char buffer[kHostTextSize] = {};
    // A zero result from the system undecorator means failure, and the declaration is then left
    // untouched.
    if (host::UnDecorateSymbolName(decorated.c_str(), buffer, sizeof buffer, 0) == 0) return false;
    *declaration = buffer;
    return true;
}

std::string TypeText(uint32_t address) {
    char buffer[kHostTextSize] = {};
    if (!host::print_type(address, buffer, sizeof buffer, 0)) return {};
    return buffer;
}

void RemoveName(uint32_t address) { host::set_name(address, "", 1); }

HostTextSources StandinSources() { return {HostName, DemangledName, Undecorate, TypeText, RemoveName}; }

}  // namespace

HostTextSources& HostText() {
    static HostTextSources sources = StandinSources();
    return sources;
}

void ResetHostText() { HostText() = StandinSources(); }

}  // namespace names
