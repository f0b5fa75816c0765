// Shared libraries opened on first use: the stand-ins that forward to FreeType and fontconfig,
// FFmpeg and libjpeg do not link them, so that none is loaded before something needs it. Each
// library is opened once (also when that fails); a failure to open it or to find a function in
// it is reported on stderr under the stand-in's tag. Lookups may come from any thread.
#pragma once
#include <dlfcn.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <mutex>

template <size_t N>
class LazyLibraries {
 public:
  // `names`: the sonames, indexed as the callers' library numbers.
  LazyLibraries(const char* tag, const std::array<const char*, N>& names) : tag_(tag), names_(names) {}

  // The function `name` of the library; null when the library or the function is missing.
  void* Symbol(size_t library, const char* name) {
    if (library >= N) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tried_[library]) {
      tried_[library] = true;
      handles_[library] = dlopen(names_[library], RTLD_NOW | RTLD_LOCAL);
      if (!handles_[library]) std::fprintf(stderr, "%s: %s\n", tag_, dlerror());
    }
    if (!handles_[library]) return nullptr;
    void* symbol = dlsym(handles_[library], name);
    if (!symbol) std::fprintf(stderr, "%s: %s has no %s\n", tag_, names_[library], name);
    return symbol;
  }

 private:
  const char* tag_;
  std::array<const char*, N> names_;
  std::mutex mutex_;
  std::array<void*, N> handles_{};
  std::array<bool, N> tried_{};
};
