// The one exception type of an internal error: a state the decompiler's own
// code should never reach. It carries a message and the call stack where it
// was thrown; the crash report of the boundary that catches it (a command,
// one function, one module) prints both, and the run goes on.
#pragma once

#include <exception>
#include <string>

class InternalError : public std::exception {
public:
    static constexpr int kMaxFrames = 64;

    // Records the caller's stack.
    explicit InternalError(std::string message);

    const char* what() const noexcept override { return message_.c_str(); }
    // The return addresses of the stack where the error was thrown, innermost first.
    void* const* Frames() const { return frames_; }
    int FrameCount() const { return frameCount_; }

private:
    std::string message_;
    void* frames_[kMaxFrames];
    int frameCount_ = 0;
};
