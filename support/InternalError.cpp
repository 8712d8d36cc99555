/*
 * Builds an internal error and captures the thrower's stack return addresses through backtrace.
 */
#include "support/InternalError.h"

#include <execinfo.h>

#include <utility>

InternalError::InternalError(std::string message) : message_(std::move(message)) {
    frameCount_ = backtrace(frames_, kMaxFrames);
    if (frameCount_ < 0) frameCount_ = 0;
}
