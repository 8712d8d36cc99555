// What the stand-in host's analysis takes from a program database: public
// symbols, procedures (start and length) and the section table, read with
// LLVM's native PDB reader. The decompiler's own debug-information readers
// are separate and do not use this.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct PdbPublic {
    std::string name;  // as the linker wrote it (decorated)
    uint16_t segment = 0;  // 1-based section number
    uint32_t offset = 0;
    bool isFunction = false;
};

struct PdbProcedure {
    std::string name;
    uint16_t segment = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct PdbSection {
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
};

struct PdbContents {
    std::array<uint8_t, 16> guid{};
    uint32_t age = 0;
    std::vector<PdbSection> sections;
    std::vector<PdbPublic> publics;        // in the order of the symbol record stream
    std::vector<PdbProcedure> procedures;  // module by module, in record order
    // Damaged streams that were read as empty, one line each ("stream 12
    // (symbols of module a.obj) is marked absent (size 0xFFFFFFFF); ...").
    std::vector<std::string> problems;

    // The relative virtual address of segment:offset, or nothing when the
    // segment is not a section of the program.
    std::optional<uint32_t> ToRva(uint16_t segment, uint32_t offset) const;
};

// Reads the program database at `path` (MSF 7.00). On failure answers nothing
// and puts a one-line reason into `error`: the file cannot be read, is no
// program database, its stream directory is unreadable, or its information
// or debug information stream is missing or damaged. Other damaged streams
// are read as empty and listed in `problems`; damaged records inside a
// readable stream are skipped.
std::optional<PdbContents> ReadPdb(const std::string& path, std::string& error);

}  // namespace host
