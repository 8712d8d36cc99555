// What the host tells about the database as a whole: the file type and
// compiler of the analysed image (`inf`), the database path, the input file's
// name and full path, and the list of loaded plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

inline constexpr int16_t kFileTypeUnknown = 0;
inline constexpr int16_t kFileTypePE = 11;
inline constexpr uint8_t kCompilerUnknown = 0;
inline constexpr uint8_t kCompilerMicrosoft = 1;

// The host's database information record, the part the decompiler reads.
struct HostInfo {
    int16_t filetype = kFileTypeUnknown;  // 11 for a 32-bit x86 PE image
    uint8_t compilerId = kCompilerUnknown;  // low 7 bits: 1 Microsoft
    uint32_t demangleInhibitor = 0;  // demangling settings; the demangler
    int32_t demangleForm = 0;        // always gives the full declaration
};
extern HostInfo inf;

// Path of the database (at most 260 characters are relied on).
const char* database_idb();

// The input file's name without folders, into `buffer`; answers its length.
size_t get_root_filename(char* buffer, size_t bufferSize);

// The root node keeps the input file's full path as its value string.
struct netnode {
    std::string value;
};
extern netnode RootNode;
// Copies the node's value string into `buffer`; answers its length, -1 when empty.
long netnode_valstr(const netnode& node, char* buffer, size_t bufferSize);

// One loaded plug-in. `loaded` stands for the host's entry pointer.
struct plugin_info_t {
    plugin_info_t* next = nullptr;
    std::string path;  // file of the plug-in
    std::string name;  // its wanted name
    bool loaded = true;
};
// The list of loaded plug-ins (null when none), each under its wanted name.
plugin_info_t* get_plugins();

}  // namespace host
