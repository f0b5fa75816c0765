// libjpeg, opened when the first JPEG picture is read. Linked the ordinary way, the library is
// loaded and its symbols bound before the program's first line runs, on every start, for
// pictures most games keep as PNG or BMP. This file defines each libjpeg function the image
// reader calls (checked against libjpeg's own declarations) and forwards it to the real one,
// looked up in the library on first call. When the library cannot be opened, a decompression
// fails through the caller's error handler (error_exit), the way libjpeg reports a bad file, so
// the picture is refused and nothing else changes.
//
// A new libjpeg call in the reader needs its line here; the link names any that is missing.
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>

#include <jpeglib.h>

#include "platform/win32/lazy_libraries.h"

namespace {

// The soname of the ABI the program was built against.
constexpr const char* kLibraryName = JPEG_LIB_VERSION == 62   ? "libjpeg.so.62"
                                     : JPEG_LIB_VERSION == 70 ? "libjpeg.so.7"
                                                              : "libjpeg.so.8";

void* Symbol(const char* name) {
  static LazyLibraries<1> library("D3DX", {kLibraryName});
  return library.Symbol(0, name);
}

template <typename Function>
Function Lookup(const char* name) {
  return reinterpret_cast<Function>(Symbol(name));
}

// Without the library a decompression ends in the caller's error handler, which does not
// return.
void Fail(j_common_ptr cinfo) {
  if (cinfo && cinfo->err && cinfo->err->error_exit) cinfo->err->error_exit(cinfo);
}

}  // namespace

extern "C" {

struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* err) {
  static const auto real = Lookup<struct jpeg_error_mgr* (*)(struct jpeg_error_mgr*)>("jpeg_std_error");
  if (real) return real(err);
  std::memset(err, 0, sizeof *err);
  return err;
}

void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize) {
  static const auto real = Lookup<void (*)(j_decompress_ptr, int, size_t)>("jpeg_CreateDecompress");
  if (real) return real(cinfo, version, structsize);
  Fail(reinterpret_cast<j_common_ptr>(cinfo));
}

void jpeg_destroy_decompress(j_decompress_ptr cinfo) {
  static const auto real = Lookup<void (*)(j_decompress_ptr)>("jpeg_destroy_decompress");
  if (real) real(cinfo);
}

void jpeg_mem_src(j_decompress_ptr cinfo, const unsigned char* buffer, unsigned long size) {
  static const auto real = Lookup<void (*)(j_decompress_ptr, const unsigned char*, unsigned long)>("jpeg_mem_src");
  if (real) return real(cinfo, buffer, size);
  Fail(reinterpret_cast<j_common_ptr>(cinfo));
}

int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image) {
  static const auto real = Lookup<int (*)(j_decompress_ptr, boolean)>("jpeg_read_header");
  if (real) return real(cinfo, require_image);
  Fail(reinterpret_cast<j_common_ptr>(cinfo));
  return JPEG_SUSPENDED;
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
  static const auto real = Lookup<boolean (*)(j_decompress_ptr)>("jpeg_start_decompress");
  if (real) return real(cinfo);
  Fail(reinterpret_cast<j_common_ptr>(cinfo));
  return FALSE;
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines) {
  static const auto real = Lookup<JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION)>("jpeg_read_scanlines");
  if (real) return real(cinfo, scanlines, max_lines);
  Fail(reinterpret_cast<j_common_ptr>(cinfo));
  return 0;
}

boolean jpeg_finish_decompress(j_decompress_ptr cinfo) {
  static const auto real = Lookup<boolean (*)(j_decompress_ptr)>("jpeg_finish_decompress");
  if (real) return real(cinfo);
  Fail(reinterpret_cast<j_common_ptr>(cinfo));
  return FALSE;
}

}  // extern "C"
