/*
 * Handles Shift-JIS text on the lead-byte test: character stepping and case-folded comparison walk
 * the bytes themselves, while conversions go through iconv. Each direction keeps one iconv
 * converter per thread, opened on first use. Text with no byte above 0x7F skips iconv entirely and
 * is copied or widened unit for unit. MultiByteToWideChar and WideCharToMultiByte first convert
 * the whole input into a temporary string, then let Hand either answer the size query or copy into
 * the caller's buffer.
 */
#include "platform/win32/mbcs.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/win32/error.h"

BOOL IsDBCSLeadByte(BYTE c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

LPSTR CharNextA(LPCSTR p) {
  if (!p) return nullptr;
  if (!*p) return const_cast<LPSTR>(p);
  // A lead byte just before the NUL counts as one byte, so the terminator is never stepped over.
  if (IsDBCSLeadByte((BYTE)p[0]) && p[1]) return const_cast<LPSTR>(p + 2);
  return const_cast<LPSTR>(p + 1);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
  // Null pointers, and a current at or before start, all answer start.
  if (!start || !current || current <= start) return const_cast<LPSTR>(start);
  LPCSTR p = start;
  // Walks forward from start, since a trail byte alone cannot be told from a lead byte. For
  // "A\x82\xA0B" with current at the B, the walk visits offsets 0, 1 and 3 and answers 1.
  for (;;) {
    LPCSTR next = CharNextA(p);
    // next == p stops the walk at the NUL, where CharNextA no longer advances.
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
    // Bytes 0x82 0x60 give 0x8260, which is folded to 0x8281.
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
  // -1 means not yet opened, or an open that failed; the next Convert call tries to open it again.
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
    // Resets the shift state, which a conversion that failed part way may have left behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string result;
    // Allows three output bytes per input byte, plus slack for the flush; a result that still
    // overflows fails rather than grows.
    result.resize(in.size() * 3 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = result.data();
    size_t dstLeft = result.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == (size_t)-1) return false;
    // Flushes any output the converter still holds.
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == (size_t)-1) return false;
    // Trims the result to the bytes actually written. On any failure *out is left as it was.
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
  // ASCII-only text is the same in both encodings, so it is copied without iconv.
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
    // At the end of a text the character is 0, which is below every real character, so a prefix
    // sorts first and two ends compare equal.
    unsigned ca = *a ? FoldedChar(a, &la) : 0;
    unsigned cb = *b ? FoldedChar(b, &lb) : 0;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    a += la;
    b += lb;
  }
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a ? a : ""),
                  reinterpret_cast<const unsigned char*>(b ? b : ""));
}

bool Win32_Cp932ToUtf8(const std::string& in, std::string* out) {
  thread_local Converter conv("UTF-8", "CP932");
  return ConvertText(conv, in, out);
}

bool Win32_Utf8ToCp932(const std::string& in, std::string* out) {
  thread_local Converter conv("CP932", "UTF-8");
  return ConvertText(conv, in, out);
}

namespace {

bool ToUtf16(UINT codePage, const std::string& in, std::u16string* out) {
  std::string bytes;
  if (!HasHighBytes(in)) {
    // Each ASCII byte widens to one unit.
    out->assign(in.begin(), in.end());
    return true;
  }
  if (codePage == CP_UTF8) {
    thread_local Converter conv("UTF-16LE", "UTF-8");
    if (!conv.Convert(in, &bytes)) return false;
  } else {
    thread_local Converter conv("UTF-16LE", "CP932");
    if (!conv.Convert(in, &bytes)) return false;
  }
  // The UTF-16LE bytes are joined into units, low byte first.
  out->resize(bytes.size() / 2);
  for (size_t i = 0; i < out->size(); ++i)
    (*out)[i] = (char16_t)((uint8_t)bytes[2 * i] | ((uint8_t)bytes[2 * i + 1] << 8));
  return true;
}

bool FromUtf16(UINT codePage, const std::u16string& in, std::string* out) {
  bool wide = false;
  for (char16_t c : in) wide = wide || c > 0x7F;
  if (!wide) {
    // Every unit fits in one byte here, so each is narrowed as it is.
    out->assign(in.begin(), in.end());
    return true;
  }
  // Split into little-endian byte pairs as iconv's UTF-16LE input.
  std::string bytes(in.size() * 2, '\0');
  for (size_t i = 0; i < in.size(); ++i) {
    bytes[2 * i] = (char)(in[i] & 0xFF);
    bytes[2 * i + 1] = (char)(in[i] >> 8);
  }
  if (codePage == CP_UTF8) {
    thread_local Converter conv("UTF-8", "UTF-16LE");
    return conv.Convert(bytes, out);
  }
  thread_local Converter conv("CP932", "UTF-16LE");
  return conv.Convert(bytes, out);
}

template <typename Out, typename Text>
int Hand(const Text& text, Out* out, int outLength) {
  // Size query: "abc" with inLength -1 holds four units, NUL included, so 4 is returned.
  if (outLength == 0) return (int)text.size();
  if (!out || (size_t)outLength < text.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Only the converted units are written; nothing is appended.
  for (size_t i = 0; i < text.size(); ++i) out[i] = (Out)text[i];
  return (int)text.size();
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR in, int inLength, LPWSTR out, int outLength) {
  if (!in || inLength == 0 || inLength < -1 || outLength < 0 ||
      (codePage != CP_ACP && codePage != 932 && codePage != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1 converts the terminating NUL too, so that it is counted and written.
  std::string text = inLength < 0 ? std::string(in, strlen(in) + 1) : std::string(in, (size_t)inLength);
  std::u16string wide;
  if (!ToUtf16(codePage, text, &wide)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Hand(wide, out, outLength);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR in, int inLength, LPSTR out, int outLength,
                        LPCSTR, BOOL* usedDefault) {
  // Cleared first, because no default character is ever substituted.
  if (usedDefault) *usedDefault = FALSE;
  if (!in || inLength == 0 || inLength < -1 || outLength < 0 ||
      (codePage != CP_ACP && codePage != 932 && codePage != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  // Counts the units up to the NUL and adds one for the NUL itself.
  if (inLength < 0) {
    while (in[n]) ++n;
    ++n;
  } else {
    n = (size_t)inLength;
  }
  std::string text;
  if (!FromUtf16(codePage, std::u16string(in, n), &text)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return Hand(text, out, outLength);
}
