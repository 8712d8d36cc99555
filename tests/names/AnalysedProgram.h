// An image of the test data analysed as the host would (names, functions)
// with its debug information loaded into a new root, in a temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debuginfo/vCVInfo.h"

namespace namestest {

class AnalysedProgram {
public:
    // `image` is a path below the test data folder ("programs/callconv.exe").
    explicit AnalysedProgram(const std::string& image);
    ~AnalysedProgram();
    AnalysedProgram(const AnalysedProgram&) = delete;
    AnalysedProgram& operator=(const AnalysedProgram&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // The host's address of a name, -1 when it has none.
    static uint32_t Address(const std::string& hostName);

private:
    std::string folder_;
    std::unique_ptr<vCVInfo> info_;
    bool ok_ = false;
    std::string error_;
};

// The images of the test programs and the Visual C++ corpus, as paths below
// the test data folder.
std::vector<std::string> AllImages();

}  // namespace namestest
