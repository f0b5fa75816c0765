// CExtendParser: the reader of a map's "@"-keyword description files. It loads the file,
// splits it into tokens (separated by commas and white space; double quotes keep blanks and
// commas inside one token; Shift-JIS aware, so a trail byte never ends or splits a token),
// hands them out one at a time with one token of push-back, skips "//" comments to the end of
// their line, and reports errors as one log line naming the reader, the file and the line:
//   "<reader>: error: file(<path>): line(<n>): <message>"
// The messages are Japanese Shift-JIS texts. Reading stops at the first error; what the
// keywords before it did stays done.
//
// The splitting position is one per process, so only one file is parsed at a time. Tokens
// point into the load buffer and live only while Parse runs.
#pragma once
#include <cstdint>
#include <string>

#include "engine/rawarray.h"

// Indices of the keyword table shared by both readers; kExtendKeywordNone for null or no match.
enum EXTEND_KEYWORD {
  kExtendTexture = 0,
  kExtendMaterial = 1,
  kExtendBlend = 2,
  kExtendCopy = 3,
  kExtendAlpha = 4,
  kExtendAdd = 5,
  kExtendSub = 6,
  kExtendAnti = 7,
  kExtendAlpha2 = 8,
  kExtendLayer = 9,
  kExtendPoket = 10,
  kExtendClip = 11,
  kExtendTrans = 12,
  kExtendWater = 13,
  kExtendReflect = 14,
  kExtendBump = 15,
  kExtendMulti = 16,
  kExtendScroll = 17,
  kExtendEffectOnly = 18,
  kExtendNormalLight = 19,
  kExtendTitle = 20,
  kExtendSky = 21,
  kExtendCamera = 22,
  kExtendCameraSpeed = 23,
  kExtendCameraZoom = 24,
  kExtendCameraAxis = 25,
  kExtendCameraAngle = 26,
  kExtendPerspective = 27,
  kExtendLight = 28,
  kExtendAmbient = 29,
  kExtendFog = 30,
  kExtendKeywordNone = 31,
};

// The table index of a token (whole token, case ignored), kExtendKeywordNone when none.
int FindExtendKeyword(const char* token);

// Splits off the next token. A non-null start begins a new text; null continues where the last
// call stopped. Writes a zero byte after each token. Null at the end of the text. The text must
// end in two zero bytes.
char* ExtendTokenize(char* start, const char* delimiters);

// The message shared by both readers for a token that is not allowed where it stands.
extern const char kExtendBadTokenMessage[];

class CExtendParser {
 public:
  explicit CExtendParser(const char* parserName);
  virtual ~CExtendParser();
  CExtendParser(const CExtendParser&) = delete;
  CExtendParser& operator=(const CExtendParser&) = delete;

  virtual const char* GetDelimiters();
  virtual bool IsKeywordStart(unsigned char c);
  // A token that may be read as an integer: a digit, "+" or "-".
  virtual bool IsNumberStart(unsigned char c);
  // A token that may be read as a real: a number start or ".".
  virtual bool IsNumberChar(unsigned char c);
  // The grammar of the concrete reader, from the first token (null for an empty text).
  virtual bool Parse(char* token) = 0;

  // Reads the whole file and parses it; false for a missing or empty file (nothing logged
  // here) and for a parse that stopped at an error.
  bool Load(const char* path);
  // Starts splitting a working text of length bytes that ends in two zero bytes; answers the
  // first token after comments, or null.
  char* Begin(char* text, uint32_t length);
  // The next token (the current one again after Unget), or null at the end.
  char* Next();
  bool Unget();
  // Writes the error line for the current token's line (the line after the last at the end).
  void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const char* GetParserName() const { return m_ParserName.c_str(); }
  const char* GetFileName() const { return m_FileName.c_str(); }
  char* GetCurrentToken() const { return m_pToken; }

 protected:
  // How an argument reader ended: a value was read, an optional argument was absent (end of
  // the text, or a keyword that was pushed back), or an error line was written.
  enum ArgResult { kArgRead, kArgAbsent, kArgFailed };
  // Argument readers: integer (atoi), real (atof), name (any token not beginning with the
  // keyword mark). A missing or wrong required argument, a wrong optional one and a number that
  // is not finite write message with the offending token (or "null") and fail.
  ArgResult ReadInt(bool optional, int32_t* out, const char* message);
  ArgResult ReadReal(bool optional, float* out, const char* message);
  ArgResult ReadName(bool optional, const char** out, const char* message);
  // The token, or "null" when there is none, for messages.
  static const char* Shown(const char* token) { return token ? token : "null"; }

 private:
  void SkipComment();
  // The 1-based line of a byte offset of the text; the line after the last for no offset.
  int LineOfOffset(const char* token) const;
  // The offset just past the end of the line that holds offset, or -1 when that line is the
  // last one and no line end follows.
  int64_t NextLineStart(uint32_t offset) const;
  ArgResult TakeArgument(bool optional, bool (CExtendParser::*kind)(unsigned char), const char* message);

  std::string m_ParserName;
  std::string m_FileName;
  RAWARRAY<char> m_LineCopy;  // the text and two zero bytes, untouched
  char* m_pText = nullptr;
  char* m_pToken = nullptr;
  int32_t m_Unget = 0;
};

// Number conversions of the description files, as the C runtime's atoi and atof read them
// (optional blanks and sign, decimal digits, for reals a fraction and an exponent; the longest
// valid prefix, 0 when there is none). Integers saturate at the 32-bit range.
int32_t ExtendAtoi(const char* text);
double ExtendAtof(const char* text);
// A real truncated toward zero, saturating at the 32-bit range (NaN gives 0).
int32_t ExtendTruncate(float value);
