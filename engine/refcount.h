// The roots of the object framework: OBJECT_BASE (a releasable object) and REFCOUNT_BASE
// (reference-counted; users release it, never delete it).
#pragma once
#include <cstdint>

class OBJECT_BASE {
 public:
  virtual ~OBJECT_BASE() = default;
  virtual int32_t Release() = 0;

 protected:
  OBJECT_BASE() = default;
  OBJECT_BASE(const OBJECT_BASE&) = delete;
  OBJECT_BASE& operator=(const OBJECT_BASE&) = delete;
};

// Reference count 1 after construction, hold count 0. A hold is a reference that is also
// counted as a hold, so that a holder can drop exactly what it took.
//
// OBJECT_BASE is a virtual base: an object that is both a system and another OBJECT_BASE
// interface (a battle character object) keeps one root, one Release and one deleting
// destructor.
class REFCOUNT_BASE : public virtual OBJECT_BASE {
 public:
  REFCOUNT_BASE() = default;
  ~REFCOUNT_BASE() override = default;

  // Lowers the count; below 1 the object deletes itself and 0 is returned, else the count.
  int32_t Release() override;
  // With a hold: lowers the hold count and releases one reference; without: the count.
  virtual int32_t ReleaseHold();

  int32_t AddRef() { return ++refCount_; }
  // Raises both counts by one; returns the reference count.
  int32_t AddHold();
  // Lowers both counts by one without deleting; returns the reference count.
  int32_t DropHold();

  int32_t GetRefCount() const { return refCount_; }
  int32_t GetHoldCount() const { return holdCount_; }

 protected:
  int32_t refCount_ = 1;
  int32_t holdCount_ = 0;
};
