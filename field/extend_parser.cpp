/*
 * Reads a text file of @-keyword directives with numeric and name arguments. Load copies the file
 * into a buffer ending in two zero bytes. Begin also keeps an unmodified line copy, because
 * tokenizing writes zeros into the text. ExtendTokenize splits in place from one process-wide
 * position, stepping by whole double-byte characters. Next, Unget and SkipComment hand tokens to
 * Parse, and ReadInt, ReadReal and ReadName check and convert arguments. Error reports the line
 * counted from the copy.
 */
#include "field/extend_parser.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/file.h"
#include "engine/log.h"
#include "engine/math_util.h"
#include "engine/safe_release.h"
#include "platform/win32/mbcs.h"

// 拡張データの記述が間違ってます。%s
const char kExtendBadTokenMessage[] =
    "\x8A\x67\x92\xA3\x83\x66\x81\x5B\x83\x5E\x82\xCC\x8B\x4C\x8F\x71\x82\xAA\x8A\xD4\x88\xE1\x82\xC1\x82\xC4\x82"
    "\xDC\x82\xB7\x81\x42%s";

namespace {

// The index of each keyword is its enum value; kExtendKeywordNone is both the count and the
// no-match result.
const char* const kKeywords[kExtendKeywordNone] = {
    "@texture", "@material", "@blend",  "copy",         "alpha",         "add",         "sub",
    "anti",     "alpha2",    "@layer",  "@poket",       "@clip",         "@trans",      "@water",
    "@reflect", "@bump",     "@multi",  "@scroll",      "@effect_only",  "@normal_light", "@title",
    "@sky",     "@camera",   "@camera_speed", "@camera_zoom", "@camera_axis", "@camera_angle",
    "@perspective", "@light", "@ambient", "@fog",
};

constexpr const char kDelimiters[] = ", \t\r\n";
// A log entry holds 1 KB; longer error lines are cut on a character boundary below this.
constexpr size_t kErrorLineMax = 1024;

// The splitting position, one for the process.
char* g_position = nullptr;

// The zero byte is excluded because strchr would find the delimiter string's own terminator.
bool IsDelimiter(char c, const char* delimiters) { return c != 0 && std::strchr(delimiters, c) != nullptr; }

}  // namespace

int FindExtendKeyword(const char* token) {
  if (!token) return kExtendKeywordNone;
  for (int i = 0; i < kExtendKeywordNone; ++i) {
    if (CompareNoCase(token, kKeywords[i]) == 0) return i;
  }
  return kExtendKeywordNone;
}

// As with strtok, a non-null start begins a new text and null continues the last one. The shared
// g_position allows only one text to be split at a time.
char* ExtendTokenize(char* start, const char* delimiters) {
  if (start) g_position = start;
  char* p = g_position;
  while (p && *p && IsDelimiter(*p, delimiters)) p = CharNextA(p);
  if (!p || !*p) {
    g_position = nullptr;
    return nullptr;
  }
  char* token;
  if (*p == '"') {
    // Quoted: up to the next quote, by whole characters; to the end of the text without one.
    token = ++p;
    while (*p && *p != '"') p = CharNextA(p);
  } else {
    token = p;
    // Up to the next delimiter; a lead byte takes its trail byte with it, but never a
    // terminating zero.
    while (*p && !IsDelimiter(*p, delimiters)) {
      if (IsDBCSLeadByte((BYTE)*p) && p[1]) ++p;
      ++p;
    }
  }
  // p is at the closing quote, the delimiter or the terminating zero: the byte after it is
  // still inside the text, which ends in two zero bytes.
  *p = 0;
  // The next call resumes just past the zero written here.
  g_position = p + 1;
  return token;
}

// ---- numbers ------------------------------------------------------------------------------
namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int32_t ExtendAtoi(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; IsDigit(*p); ++p) {
    // Growth stops once the value passes INT32_MAX + 1, so long digit runs cannot overflow the
    // 64-bit sum. For example, "-2147483648" gives INT32_MIN and "99999999999" gives INT32_MAX.
    if (value <= (int64_t)INT32_MAX + 1) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return (int32_t)value;
}

double ExtendAtof(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (IsBlank(*p)) ++p;
  // The decimal form only: sign, digits, fraction, exponent (no hexadecimal, no words).
  const char* begin = p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  const char* digits = q;
  while (IsDigit(*q)) ++q;
  bool any = q > digits;
  if (*q == '.') {
    ++q;
    const char* fraction = q;
    while (IsDigit(*q)) ++q;
    any = any || q > fraction;
  }
  // At least one digit, before or after the point, is required: "." or "-" alone gives 0.
  if (!any) return 0.0;
  // An exponent is taken only with digits after it, so "1e" reads as 1.
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      q = e;
    }
  }
  // strtod sees only the accepted span, so it cannot read further than this scan allows.
  std::string number(begin, (size_t)(q - begin));
  return std::strtod(number.c_str(), nullptr);
}

int32_t ExtendTruncate(float value) {
  if (std::isnan(value)) return 0;
  // 2147483648.0f is 2^31; values at or beyond either end clamp, and NaN gives 0.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return (int32_t)value;
}

// ---- CExtendParser ------------------------------------------------------------------------
CExtendParser::CExtendParser(const char* parserName) : m_ParserName(parserName ? parserName : "") {}

CExtendParser::~CExtendParser() { m_LineCopy.Free(); }

const char* CExtendParser::GetDelimiters() { return kDelimiters; }
bool CExtendParser::IsKeywordStart(unsigned char c) { return c == '@'; }
// A real may start with '.', but an integer may not.
bool CExtendParser::IsNumberStart(unsigned char c) { return IsDigit((char)c) || c == '+' || c == '-'; }
bool CExtendParser::IsNumberChar(unsigned char c) { return IsNumberStart(c) || c == '.'; }

bool CExtendParser::Load(const char* path) {
  uint32_t size = 0;
  char* file = static_cast<char*>(LoadFile(path, &size, 0));
  if (!file || size == 0) {
    SafeLocalFree(file);
    return false;
  }
  RAWARRAY<char> text;
  // Two zero bytes follow the text, because the tokenizer writes a zero at the token's end and
  // resumes one byte later.
  if (!text.Resize(size + 2)) {
    SafeLocalFree(file);
    return false;
  }
  std::memcpy(text.Data(), file, size);
  text[size] = 0;
  text[size + 1] = 0;
  m_FileName = path ? path : "";
  char* first = Begin(text.Data(), size);
  const bool ok = Parse(first);
  SafeLocalFree(file);
  // Tokens point into text, so they end here with it, and the pointers and split position are
  // cleared.
  text.Free();
  m_pText = nullptr;
  m_pToken = nullptr;
  g_position = nullptr;
  return ok;
}

char* CExtendParser::Begin(char* text, uint32_t length) {
  if (!m_LineCopy.Resize(length + 2)) {
    m_pText = nullptr;
    m_pToken = nullptr;
    g_position = nullptr;
    return nullptr;
  }
  // The copy keeps the original delimiters that tokenizing overwrites with zeros. Line breaks are
  // found there, at the same offsets from m_pText.
  std::memcpy(m_LineCopy.Data(), text, length);
  m_LineCopy[length] = 0;
  m_LineCopy[length + 1] = 0;
  m_pText = text;
  m_Unget = 0;
  m_pToken = ExtendTokenize(text, GetDelimiters());
  SkipComment();
  return m_pToken;
}

char* CExtendParser::Next() {
  // After Unget, the same token is returned once more.
  if (m_Unget) {
    m_Unget = 0;
    return m_pToken;
  }
  m_pToken = ExtendTokenize(nullptr, GetDelimiters());
  SkipComment();
  return m_pToken;
}

bool CExtendParser::Unget() {
  m_Unget = 1;
  return true;
}

int64_t CExtendParser::NextLineStart(uint32_t offset) const {
  // The length leaves out the two trailing zero bytes.
  const uint32_t length = m_LineCopy.Count() >= 2 ? m_LineCopy.Count() - 2 : 0;
  const char* text = m_LineCopy.Data();
  for (uint32_t i = offset; i < length; ++i) {
    // CRLF counts as one break; the result is the offset of the next line, or -1 when no break
    // follows.
    if (text[i] == '\r') return (i + 1 < length && text[i + 1] == '\n') ? (int64_t)i + 2 : (int64_t)i + 1;
    if (text[i] == '\n') return (int64_t)i + 1;
  }
  return -1;
}

void CExtendParser::SkipComment() {
  // A token beginning with "//" discards the rest of its line, and tokenizing restarts at the next
  // line; this repeats over consecutive comment lines.
  while (m_pToken && m_pToken[0] == '/' && m_pToken[1] == '/') {
    const int64_t next = NextLineStart((uint32_t)(m_pToken - m_pText));
    if (next < 0) {
      // A comment on the last line: the text ends here, and stays ended.
      m_pToken = nullptr;
      g_position = nullptr;
      return;
    }
    m_pToken = ExtendTokenize(m_pText + next, GetDelimiters());
  }
}

int CExtendParser::LineOfOffset(const char* token) const {
  const uint32_t length = m_LineCopy.Count() >= 2 ? m_LineCopy.Count() - 2 : 0;
  uint32_t end = length;
  // A null token or one outside the text counts every line break.
  if (token && m_pText && token >= m_pText && (uint32_t)(token - m_pText) < length) end = (uint32_t)(token - m_pText);
  const char* text = m_LineCopy.Data();
  int line = 1;
  for (uint32_t i = 0; i < end; ++i) {
    if (text[i] == '\r') {
      ++line;
      if (i + 1 < end && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      ++line;
    }
  }
  return line;
}

void CExtendParser::Error(const char* format, ...) {
  char head[1100];
  std::snprintf(head, sizeof head, "%s: error: file(%s): line(%d): ", m_ParserName.c_str(), m_FileName.c_str(),
                LineOfOffset(m_pToken));
  char message[1100];
  va_list ap;
  va_start(ap, format);
  if (format)
    std::vsnprintf(message, sizeof message, format, ap);
  else
    message[0] = 0;
  va_end(ap);
  std::string line = std::string(head) + message;
  if (line.size() > kErrorLineMax) {
    // Cut at the last whole character that fits.
    size_t cut = 0;
    while (cut < line.size()) {
      // A lead byte and its trail byte are kept or dropped together, so the cut never splits a
      // character.
      const size_t step = (IsDBCSLeadByte((BYTE)line[cut]) && cut + 1 < line.size()) ? 2 : 1;
      if (cut + step > kErrorLineMax) break;
      cut += step;
    }
    line.resize(cut);
  }
  WriteLog("%s", line.c_str());
}

CExtendParser::ArgResult CExtendParser::TakeArgument(bool optional, bool (CExtendParser::*kind)(unsigned char),
                                                     const char* message) {
  char* token = Next();
  if (!token) {
    if (optional) return kArgAbsent;
    Error(message, Shown(token));
    return kArgFailed;
  }
  // An optional argument that meets a keyword pushes the keyword back for the next directive.
  if (optional && IsKeywordStart((unsigned char)token[0])) {
    Unget();
    return kArgAbsent;
  }
  // With no kind test, any token that is not a keyword is accepted as a name.
  if (kind ? !(this->*kind)((unsigned char)token[0]) : IsKeywordStart((unsigned char)token[0])) {
    Error(message, token);
    return kArgFailed;
  }
  return kArgRead;
}

CExtendParser::ArgResult CExtendParser::ReadInt(bool optional, int32_t* out, const char* message) {
  const ArgResult r = TakeArgument(optional, &CExtendParser::IsNumberStart, message);
  // IsNumberStart accepts "12.5", and ExtendAtoi reads it as 12.
  if (r == kArgRead) *out = ExtendAtoi(m_pToken);
  return r;
}

CExtendParser::ArgResult CExtendParser::ReadReal(bool optional, float* out, const char* message) {
  const ArgResult r = TakeArgument(optional, &CExtendParser::IsNumberChar, message);
  if (r != kArgRead) return r;
  const float value = (float)ExtendAtof(m_pToken);
  if (!std::isfinite(value)) {
    // A value out of the float range would poison the camera, fog or light.
    Error(message, m_pToken);
    return kArgFailed;
  }
  *out = value;
  return kArgRead;
}

CExtendParser::ArgResult CExtendParser::ReadName(bool optional, const char** out, const char* message) {
  const ArgResult r = TakeArgument(optional, nullptr, message);
  // The name points into the loaded text and stays valid only while Load runs.
  if (r == kArgRead) *out = m_pToken;
  return r;
}
