/*
 * Counts references and flattens destruction. Release either deletes an object that drops to zero
 * or, while another deletion is running, queues it. The outermost Release then drains that queue,
 * so nested releases never deepen the call stack.
 */
#include "cpp/zRefObj.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Objects whose last reference went while another object was being
// destroyed; the outermost Release destroys them one after the other.
std::vector<zRefObj*>& DeferredDeletes() {
    static std::vector<zRefObj*> deferred;
    return deferred;
}
bool gDestroying = false;

}  // namespace

// A count of kDestroyed is below zero, so a later AddRef or Release on this storage goes to
// UsedAfterRelease and does not quietly carry on.
zRefObj::~zRefObj() { count_ = kDestroyed; }

void zRefObj::UsedAfterRelease(const char* operation) const {
    std::fprintf(stderr, "zRefObj: %s on an object whose reference count is %d (used after its last Release)\n",
                 operation, int(count_));
    std::abort();
}

void zRefObj::AddRef() {
    if (count_ <= 0) UsedAfterRelease("AddRef");
    ++count_;
}

void zRefObj::Release() {
    if (count_ <= 0) UsedAfterRelease("Release");
    if (--count_ > 0) return;
    std::vector<zRefObj*>& deferred = DeferredDeletes();
    // Set only inside the outermost Release, so any release reaching zero from a destructor lands
    // here.
    if (gDestroying) {
        deferred.push_back(this);
        return;
    }
    gDestroying = true;
    delete this;
    // Deleting a queued object can queue more objects, because its own releases still see
    // gDestroying set, so the loop runs until the queue is empty.
    while (!deferred.empty()) {
        zRefObj* next = deferred.back();
        deferred.pop_back();
        delete next;
    }
    gDestroying = false;
}
