/*
 * Counts live PhraseDepth guards in one global depth. A guard created past kMaxDepth marks itself
 * exceeded and warns once, until the outermost guard ends.
 */
#include "cpp/PhraseDepth.h"

#include <string>

#include "messages/zMessage.h"

namespace {

int gDepth = 0;
bool gWarned = false;

}  // namespace

PhraseDepth::PhraseDepth() {
    ++gDepth;
    if (gDepth <= kMaxDepth) return;
    exceeded_ = true;
    if (gWarned) return;
    gWarned = true;
    gMessage.Message(kMsgWarn, "Phrase: Expression nested deeper than " + std::to_string(kMaxDepth) +
                                   " levels, the rest is cut");
}

PhraseDepth::~PhraseDepth() {
    if (--gDepth == 0) gWarned = false;
}
