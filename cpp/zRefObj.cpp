#include "cpp/zRefObj.h"

zRefObj::~zRefObj() { count_ = kDestroyed; }

void zRefObj::AddRef() { ++count_; }

void zRefObj::Release() {
    if (--count_ == 0) delete this;
}
