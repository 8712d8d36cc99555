// A small image used by several tests: code, read-only data holding the
// import table and a debug directory, writable data longer than its file
// data, and a section without file data.
#pragma once

#include "tests/standin/pe_builder.h"

namespace standin_test {

constexpr uint32_t kSampleBase = 0x400000;

inline TestImage SampleImage() {
    TestImage image;
    TestSection text{".text", 0x1000, 0, {}, 0x60000020};
    // push ebp; mov ebp, esp; call [GetTickCount slot]; pop ebp; ret; int3 x3
    text.data = {0x55, 0x8B, 0xEC, 0xFF, 0x15, 0x04, 0x20, 0x40, 0x00, 0x5D, 0xC3, 0xCC, 0xCC, 0xCC};
    image.sections.push_back(text);

    TestSection rdata{".rdata", 0x2000, 0, {}, 0x40000040};
    AddImports(image, rdata.data, 0x2000, "KERNEL32.dll", {{"ExitProcess", 0}, {"GetTickCount", 0}, {"", 17}});
    // A debug directory with one CodeView entry whose data follows it.
    const uint32_t debugAt = 0x200, cvAt = 0x220;
    Put32(rdata.data, debugAt + 12, 2);       // type CodeView
    Put32(rdata.data, debugAt + 16, 24);      // size of data
    Put32(rdata.data, debugAt + 20, 0x2000 + cvAt);
    PutText(rdata.data, cvAt, "RSDS");
    rdata.data.resize(cvAt + 24, 0);
    image.directories[6] = {0x2000 + debugAt, 28};
    image.sections.push_back(rdata);

    TestSection data{".data", 0x3000, 0x1800, {}, 0xC0000040};
    data.data = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x90};
    image.sections.push_back(data);

    TestSection bss{".bss", 0x5000, 0x100, {}, 0xC0000080};
    image.sections.push_back(bss);
    return image;
}

// The built bytes, with the debug entry's file offset filled in.
inline std::vector<uint8_t> SampleImageBytes() {
    TestImage image = SampleImage();
    std::vector<uint8_t> bytes = image.Build();
    Put32(bytes, image.RawPointer(1) + 0x200 + 24, image.RawPointer(1) + 0x220);
    return bytes;
}

}  // namespace host_test
