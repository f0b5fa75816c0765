// The program's heap array of plain elements: {element pointer, count}. Elements are plain
// memory, never constructed, destroyed or copied one by one; a resize copies the overlap byte
// for byte and leaves new elements unset. The array owns its block and moves, never copies.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <typename T>
class RAWARRAY {
  static_assert(std::is_trivially_copyable_v<T>, "RAWARRAY holds plain elements only");

 public:
  RAWARRAY() = default;
  // A new unset block of n elements (empty when the block cannot be had).
  explicit RAWARRAY(uint32_t n) { Resize(n); }
  ~RAWARRAY() { Free(); }
  RAWARRAY(const RAWARRAY&) = delete;
  RAWARRAY& operator=(const RAWARRAY&) = delete;
  RAWARRAY(RAWARRAY&& other) noexcept : data_(other.data_), count_(other.count_) {
    other.data_ = nullptr;
    other.count_ = 0;
  }
  RAWARRAY& operator=(RAWARRAY&& other) noexcept {
    if (this != &other) {
      Free();
      data_ = other.data_;
      count_ = other.count_;
      other.data_ = nullptr;
      other.count_ = 0;
    }
    return *this;
  }

  // A new block of n elements with the overlap of the old contents; false (unchanged) when
  // the block cannot be had. n = 0 frees.
  bool Resize(uint32_t n) {
    if (n == 0) {
      Free();
      return true;
    }
    T* block = static_cast<T*>(std::malloc((size_t)n * sizeof(T)));
    if (!block) return false;
    const uint32_t keep = n < count_ ? n : count_;
    if (keep) std::memcpy((void*)block, (const void*)data_, (size_t)keep * sizeof(T));
    std::free(data_);
    data_ = block;
    count_ = n;
    return true;
  }
  void Free() {
    std::free(data_);
    data_ = nullptr;
    count_ = 0;
  }

  // A pointer to element i; null past the end.
  T* At(uint32_t i) { return i < count_ ? data_ + i : nullptr; }
  const T* At(uint32_t i) const { return i < count_ ? data_ + i : nullptr; }
  T& operator[](uint32_t i) { return data_[i]; }
  const T& operator[](uint32_t i) const { return data_[i]; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  uint32_t Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

 private:
  T* data_ = nullptr;
  uint32_t count_ = 0;
};
