/*
 * Does the counting for REFCOUNT_BASE: Release deletes the object once its count drops below 1,
 * and holds move both counts together.
 */
#include "engine/refcount.h"

int32_t REFCOUNT_BASE::Release() {
  if (--refCount_ < 1) {
    delete this;
    return 0;
  }
  return refCount_;
}

int32_t REFCOUNT_BASE::ReleaseHold() {
  if (holdCount_ >= 1) {
    --holdCount_;
    return Release();
  }
  return refCount_;
}

int32_t REFCOUNT_BASE::AddHold() {
  ++holdCount_;
  return ++refCount_;
}

int32_t REFCOUNT_BASE::DropHold() {
  --holdCount_;
  return --refCount_;
}
