/*
 * Keeps a process-wide two-way table of address names. nameOf holds at most one shown name per
 * address, while addressOf maps every findable name to its address. set_name renames an address
 * and refuses a name that another address shows; AddAnalysisName only adds names and never
 * replaces one. ClearNames empties both maps.
 */
#include "standin/names.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "host/area.h"
#include "standin/demangler.h"
#include "standin/qtext.h"
#include "standin/type_library.h"

namespace host {
namespace {

// addressOf can hold more names than nameOf: a name added for an address that already has one is
// findable but not shown.
struct NameTable {
    std::unordered_map<uint32_t, std::string> nameOf;     // the name of an address
    std::unordered_map<std::string, uint32_t> addressOf;  // every known name
};

NameTable& Table() {
    static NameTable table;
    return table;
}

// Rejects any byte at or below the space character, control bytes included; bytes above 0x7F pass
// because the test is on unsigned char.
bool IsValidName(const std::string& name) {
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Removes ea's name from both directions.
void RemoveName(uint32_t ea) {
    NameTable& table = Table();
    auto it = table.nameOf.find(ea);
    if (it == table.nameOf.end()) return;
    auto index = table.addressOf.find(it->second);
    // The reverse entry is dropped only while it still points at ea, so a name that has since
    // passed to another address stays with it.
    if (index != table.addressOf.end() && index->second == ea) table.addressOf.erase(index);
    table.nameOf.erase(it);
}

}  // namespace

std::string GetName(uint32_t ea) {
    const NameTable& table = Table();
    auto it = table.nameOf.find(ea);
    return it == table.nameOf.end() ? std::string() : it->second;
}

char* get_name(uint32_t /*from*/, uint32_t ea, char* buffer, size_t bufferSize) {
    std::string name = GetName(ea);
    CopyBounded(name, buffer, bufferSize);
    // The buffer is written even when ea has no name; only the return value tells the two cases
    // apart.
    return name.empty() ? nullptr : buffer;
}

uint32_t get_name_ea(uint32_t /*from*/, const char* name) {
    if (!name) return BADADDR;
    const NameTable& table = Table();
    auto it = table.addressOf.find(name);
    return it == table.addressOf.end() ? BADADDR : it->second;
}

bool set_name(uint32_t ea, const char* name, int /*flags*/) {
    if (ea == BADADDR || !name) return false;
    std::string wanted = name;
    // An empty name clears ea's name and succeeds even when there was none.
    if (wanted.empty()) {
        RemoveName(ea);
        return true;
    }
    if (!IsValidName(wanted)) return false;
    NameTable& table = Table();
    auto holder = table.addressOf.find(wanted);
    if (holder != table.addressOf.end() && holder->second != ea) {
        // A name that is only findable (it lost its address's place) may move.
        auto primary = table.nameOf.find(holder->second);
        if (primary != table.nameOf.end() && primary->second == wanted) return false;
    }
    // The old name goes first, so renaming ea from a to b frees a, and setting ea's current name
    // again leaves the same two entries.
    RemoveName(ea);
    table.nameOf[ea] = wanted;
    table.addressOf[wanted] = ea;
    return true;
}

std::string GetDemangledName(uint32_t ea) {
    std::string name = GetName(ea);
    return name.empty() ? name : DemangleOrKeep(name);
}

long get_demangled_name(uint32_t /*from*/, uint32_t ea, char* buffer, size_t bufferSize, uint32_t /*inhibitor*/,
                        int /*form*/, int /*flags*/) {
    std::string name = GetName(ea);
    if (name.empty()) {
        CopyBounded(name, buffer, bufferSize);
        // No name gives -1, after the buffer has been given the empty name.
        return -1;
    }
    return static_cast<long>(CopyBounded(DemangleOrKeep(name), buffer, bufferSize));
}

bool print_type(uint32_t ea, char* buffer, size_t bufferSize, int /*flags*/) {
    std::string prototype = ImportPrototype(GetName(ea));
    CopyBounded(prototype, buffer, bufferSize);
    return !prototype.empty();
}

void AddAnalysisName(uint32_t ea, const std::string& name) {
    if (ea == BADADDR || name.empty() || !IsValidName(name)) return;
    NameTable& table = Table();
    // A name already known anywhere, shown or only findable, stays where it is.
    if (table.addressOf.count(name)) return;
    table.addressOf[name] = ea;
    // emplace keeps an existing name of ea, in which case the new name is only findable.
    table.nameOf.emplace(ea, name);
}

void ClearNames() {
    Table().nameOf.clear();
    Table().addressOf.clear();
}

// Counts addresses with a shown name; findable-only names are not counted.
size_t NameCount() { return Table().nameOf.size(); }

}  // namespace host
