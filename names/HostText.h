// The texts an address is described by, as the host and the system give
// them: the host's name, its demangled declaration, the system undecorator's
// declaration of a decorated name, and the host's type text. Each is read
// through a buffer of kHostTextSize characters, which bounds the text.
//
// The sources are replaceable so that tests can give texts the stand-in host
// never produces (its type printer has no type library).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace names {

inline constexpr size_t kHostTextSize = 2048;

struct HostTextSources {
    // The host's name of the address, possibly decorated; empty without one.
    std::function<std::string(uint32_t address)> name;
    // The host's demangled declaration of the address's name; it still
    // begins with "?" when the name cannot be demangled; empty without a name.
    std::function<std::string(uint32_t address)> demangledName;
    // The system undecorator: false when a decorated name cannot be undecorated.
    std::function<bool(const std::string& decorated, std::string* declaration)> undecorate;
    // The host's prototype or type text of the address; empty without one.
    std::function<std::string(uint32_t address)> typeText;
    // Removes the host's (automatically generated) name of the address.
    std::function<void(uint32_t address)> removeName;
};

// The sources in use; the stand-in host's until replaced.
HostTextSources& HostText();
// Puts the stand-in host's sources back.
void ResetHostText();

}  // namespace names
