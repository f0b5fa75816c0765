#include "platform/win32/mbcs.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

BOOL IsDBCSLeadByte(BYTE c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

LPSTR CharNextA(LPCSTR p) {
  if (!p) return nullptr;
  if (!*p) return const_cast<LPSTR>(p);
  if (IsDBCSLeadByte((BYTE)p[0]) && p[1]) return const_cast<LPSTR>(p + 2);
  return const_cast<LPSTR>(p + 1);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
  if (!start || !current || current <= start) return const_cast<LPSTR>(start);
  LPCSTR p = start;
  for (;;) {
    LPCSTR next = CharNextA(p);
    if (next >= current || next == p) return const_cast<LPSTR>(p);
    p = next;
  }
}

namespace {
// One character at p: its value and its length in bytes.
unsigned FoldedChar(const unsigned char* p, int* len) {
  unsigned c = p[0];
  if (IsDBCSLeadByte((BYTE)c) && p[1]) {
    *len = 2;
    c = c * 256 + p[1];
    if (c >= 0x8260 && c <= 0x8279) c += 0x21;  // full-width A..Z -> a..z
    return c;
  }
  *len = 1;
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  return c;
}

// One converter per thread and direction, opened on first use and closed with the thread.
struct Converter {
  iconv_t cd = (iconv_t)-1;
  const char* to;
  const char* from;
  Converter(const char* t, const char* f) : to(t), from(f) {}
  ~Converter() {
    if (cd != (iconv_t)-1) iconv_close(cd);
  }
  bool Convert(const std::string& in, std::string* out) {
    if (cd == (iconv_t)-1) {
      cd = iconv_open(to, from);
      if (cd == (iconv_t)-1) return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string result;
    result.resize(in.size() * 3 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = result.data();
    size_t dstLeft = result.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == (size_t)-1) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == (size_t)-1) return false;
    result.resize(result.size() - dstLeft);
    *out = std::move(result);
    return true;
  }
};

bool HasHighBytes(const std::string& s) {
  for (unsigned char c : s)
    if (c & 0x80) return true;
  return false;
}

bool ConvertText(Converter& conv, const std::string& in, std::string* out) {
  if (!HasHighBytes(in)) {
    *out = in;
    return true;
  }
  std::string result;
  if (conv.Convert(in, &result)) {
    *out = std::move(result);
    return true;
  }
  *out = in;
  return false;
}
}  // namespace

int _mbsicmp(const unsigned char* a, const unsigned char* b) {
  for (;;) {
    int la = 0, lb = 0;
    unsigned ca = *a ? FoldedChar(a, &la) : 0;
    unsigned cb = *b ? FoldedChar(b, &lb) : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    a += la;
    b += lb;
  }
}

bool Win32_Cp932ToUtf8(const std::string& in, std::string* out) {
  thread_local Converter conv("UTF-8", "CP932");
  return ConvertText(conv, in, out);
}

bool Win32_Utf8ToCp932(const std::string& in, std::string* out) {
  thread_local Converter conv("CP932", "UTF-8");
  return ConvertText(conv, in, out);
}
