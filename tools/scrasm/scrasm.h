// The script assembler and disassembler: a readable text form of ".scr" files, written to and
// read from files through the game's own script file writer and reader. The program
// `scrasm` wraps it; tests and benchmarks include it to build their scripts.
//
// Text form, one item per line; ';' starts a comment:
//   .header WORD                  the second header word (default 0)
//   .global [NAME=]VALUE ...      global initial words; NAME lets code write g:NAME
//   .globals COUNT                COUNT more global words of 0
//   .local [NAME=]VALUE ...       local initial words; NAME lets code write l:NAME
//   .locals COUNT                 COUNT more local words of 0
//   .label NAME [OFFSET]          a label record at this point of the code (or at OFFSET);
//                                 NAME is a word or a "quoted" text
//   .position OFFSET              a position-table entry given by its code offset
//   .byte B ...   .word W ...     raw code bytes / little-endian words
//   NAME:                         a jump target: the next position-table entry, at this point
//   push int N | float F | floatbits W | text "..." | g:N | l:N   (N a number or a NAME)
//   pop | end
//   op NAME                       operator by name (postinc postdec preinc predec plus neg
//                                 not compl mul div rem add sub shl shr lt gt le ge eq ne and
//                                 xor or assign muleq diveq remeq addeq subeq shleq shreq andeq
//                                 oreq xoreq, or the symbols * / % + - << >> < > <= >= == != &
//                                 ^ | = *= /= %= += -= <<= >>= &= |= ^=), op cast KIND (bool s8
//                                 u8 s16 u16 s32 int u32 float or a number), op #N (any byte)
//   jump T | jf T | jt T | case T T a jump target's NAME or #INDEX of the position table
//   goto "label"   jumpfile "file" "label"   callfile "file" "label"   msg "text"
//   cmd GROUP ARGC                native command
// The position table holds the jump targets and .position entries in the order they appear.
// Texts are written in UTF-8 and stored as Shift-JIS; \" \\ \n \r \t and \xHH (a raw byte)
// are the escapes.
#pragma once
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/mbcs.h"
#include "script/script_file.h"

namespace scrasm {

inline const char* const kOperatorNames[39] = {
    "postinc", "postdec", "preinc", "predec", "plus", "neg", "not", "compl", "cast", "mul",
    "div", "rem", "add", "sub", "shl", "shr", "lt", "gt", "le", "ge",
    "eq", "ne", "and", "xor", "or", nullptr, nullptr, nullptr, "assign", "muleq",
    "diveq", "remeq", "addeq", "subeq", "shleq", "shreq", "andeq", "oreq", "xoreq"};

inline const char* const kKindNames[10] = {nullptr, "bool", "s8", "u8", "s16", "u16", "s32", "int", "u32", "float"};

inline int OperatorByName(const std::string& s) {
  static const std::map<std::string, int> symbols = {
      {"*", 9}, {"/", 10}, {"%", 11}, {"+", 12}, {"-", 13}, {"<<", 14}, {">>", 15}, {"<", 16},
      {">", 17}, {"<=", 18}, {">=", 19}, {"==", 20}, {"!=", 21}, {"&", 22}, {"^", 23}, {"|", 24},
      {"=", 28}, {"*=", 29}, {"/=", 30}, {"%=", 31}, {"+=", 32}, {"-=", 33}, {"<<=", 34},
      {">>=", 35}, {"&=", 36}, {"|=", 37}, {"^=", 38}, {"!", 6}, {"~", 7}};
  for (int i = 0; i < 39; ++i)
    if (kOperatorNames[i] && s == kOperatorNames[i]) return i;
  auto it = symbols.find(s);
  return it == symbols.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Assembler

class Assembler {
 public:
  bool Run(const std::string& source, SCRIPT_FILE_IMAGE* out, std::string* error) {
    size_t start = 0;
    while (start <= source.size()) {
      size_t end = source.find('\n', start);
      if (end == std::string::npos) end = source.size();
      ++m_line;
      if (!Line(source.substr(start, end - start))) {
        if (error) *error = "line " + std::to_string(m_line) + ": " + m_error;
        return false;
      }
      start = end + 1;
    }
    for (const Fixup& f : m_fixups) {
      auto it = m_targets.find(f.target);
      if (it == m_targets.end()) {
        if (error) *error = "line " + std::to_string(f.line) + ": undefined jump target " + f.target;
        return false;
      }
      std::memcpy(m_img.code.data() + f.at, &it->second, 4);
    }
    *out = std::move(m_img);
    return true;
  }

  // The names that `.global` gave, by word index (after Run).
  const std::map<std::string, uint32_t>& GlobalNames() const { return m_globalNames; }

 private:
  struct Token {
    std::string text;  // the word, or the converted bytes of a quoted text
    bool quoted = false;
  };
  struct Fixup {
    uint32_t at;
    std::string target;
    int line;
  };

  SCRIPT_FILE_IMAGE m_img;
  std::map<std::string, uint32_t> m_targets;  // name -> position-table index
  std::map<std::string, uint32_t> m_globalNames, m_localNames;
  std::vector<Fixup> m_fixups;
  int m_line = 0;
  std::string m_error;

  bool Fail(const std::string& message) {
    m_error = message;
    return false;
  }

  // Splits a line into words and quoted texts (converted to Shift-JIS).
  bool Tokenize(const std::string& line, std::vector<Token>* tokens) {
    size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
        ++i;
      } else if (c == ';') {
        break;
      } else if (c == '"') {
        Token t;
        t.quoted = true;
        std::string utf8;
        auto flush = [&]() {
          if (utf8.empty()) return true;
          std::string sjis;
          if (!Win32_Utf8ToCp932(utf8, &sjis)) return false;
          t.text += sjis;
          utf8.clear();
          return true;
        };
        ++i;
        bool closed = false;
        while (i < line.size()) {
          const char d = line[i];
          if (d == '"') {
            closed = true;
            ++i;
            break;
          }
          if (d == '\\' && i + 1 < line.size()) {
            const char e = line[i + 1];
            if (e == 'x' && i + 3 < line.size() && isxdigit((unsigned char)line[i + 2]) &&
                isxdigit((unsigned char)line[i + 3])) {
              if (!flush()) return Fail("text does not convert to Shift-JIS");
              const unsigned byte = (unsigned)std::strtoul(line.substr(i + 2, 2).c_str(), nullptr, 16);
              if (byte == 0) return Fail("a text cannot hold a NUL byte");
              t.text += (char)byte;
              i += 4;
              continue;
            }
            const char* simple = e == 'n' ? "\n" : e == 'r' ? "\r" : e == 't' ? "\t" : e == '"' ? "\"" : e == '\\' ? "\\" : nullptr;
            if (!simple) return Fail(std::string("unknown escape \\") + e);
            utf8 += simple;
            i += 2;
            continue;
          }
          utf8 += d;
          ++i;
        }
        if (!closed) return Fail("unterminated text");
        if (!flush()) return Fail("text does not convert to Shift-JIS");
        tokens->push_back(std::move(t));
      } else {
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != ',' &&
               line[j] != ';' && line[j] != '"')
          ++j;
        Token t;
        t.text = line.substr(i, j - i);
        tokens->push_back(std::move(t));
        i = j;
      }
    }
    return true;
  }

  bool Number(const Token& t, uint32_t* v) {
    if (t.quoted || t.text.empty()) return Fail("number expected");
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(t.text.c_str(), &end, 0);
    if (*end || errno || n < -2147483648LL || n > 4294967295LL) return Fail("bad number " + t.text);
    *v = (uint32_t)n;
    return true;
  }

  void Emit8(uint8_t b) { m_img.code.push_back(b); }
  void Emit32(uint32_t w) {
    for (int i = 0; i < 4; ++i) m_img.code.push_back((uint8_t)(w >> (8 * i)));
  }
  void EmitText(const std::string& s) {
    m_img.code.insert(m_img.code.end(), s.begin(), s.end());
    m_img.code.push_back(0);
  }
  uint32_t Here() const { return (uint32_t)m_img.code.size(); }

  bool Words(const std::vector<Token>& tk, std::vector<uint32_t>* words, std::map<std::string, uint32_t>* names) {
    for (size_t i = 1; i < tk.size(); ++i) {
      Token value = tk[i];
      const size_t eq = value.text.find('=');
      if (!value.quoted && eq != std::string::npos) {
        (*names)[value.text.substr(0, eq)] = (uint32_t)words->size();
        value.text = value.text.substr(eq + 1);
      }
      uint32_t v;
      if (!Number(value, &v)) return false;
      words->push_back(v);
    }
    return true;
  }

  bool Variable(const std::string& ref, uint8_t* kind, uint32_t* index) {
    const bool global = ref.rfind("g:", 0) == 0;
    if (!global && ref.rfind("l:", 0) != 0) return Fail("push: unknown operand " + ref);
    *kind = global ? 11 : 12;
    const std::string rest = ref.substr(2);
    const std::map<std::string, uint32_t>& names = global ? m_globalNames : m_localNames;
    auto it = names.find(rest);
    if (it != names.end()) {
      *index = it->second;
      return true;
    }
    Token t;
    t.text = rest;
    return Number(t, index);
  }

  // The bytes of a text operand: a quoted text as converted, a bare word converted likewise.
  bool TextArg(const Token& t, std::string* out) {
    if (t.quoted) {
      *out = t.text;
      return true;
    }
    if (!Win32_Utf8ToCp932(t.text, out)) return Fail("text does not convert to Shift-JIS");
    return true;
  }

  bool Jump(uint8_t opcode, const Token& target) {
    Emit8(opcode);
    if (!target.quoted && target.text.size() > 1 && target.text[0] == '#') {
      Token n;
      n.text = target.text.substr(1);
      uint32_t index;
      if (!Number(n, &index)) return false;
      Emit32(index);
      return true;
    }
    m_fixups.push_back({Here(), target.text, m_line});
    Emit32(0);
    return true;
  }

  bool Line(const std::string& line) {
    std::vector<Token> tk;
    if (!Tokenize(line, &tk)) return false;
    if (tk.empty()) return true;
    const std::string& w = tk[0].text;
    const size_t n = tk.size();
    auto args = [&](size_t lo, size_t hi) {
      if (n - 1 < lo || n - 1 > hi) return Fail(w + ": wrong number of operands");
      return true;
    };

    if (!tk[0].quoted && w.size() > 1 && w.back() == ':' && n == 1) {
      const std::string name = w.substr(0, w.size() - 1);
      if (m_targets.count(name)) return Fail("jump target defined twice: " + name);
      m_targets[name] = (uint32_t)m_img.positions.size();
      m_img.positions.push_back(Here());
      return true;
    }
    if (w == ".header") {
      return args(1, 1) && Number(tk[1], &m_img.reserved);
    }
    if (w == ".global") return args(1, 1u << 30) && Words(tk, &m_img.globals, &m_globalNames);
    if (w == ".local") return args(1, 1u << 30) && Words(tk, &m_img.locals, &m_localNames);
    if (w == ".globals" || w == ".locals") {
      uint32_t count;
      if (!args(1, 1) || !Number(tk[1], &count)) return false;
      if (count > 0x100000) return Fail("too many words");
      (w == ".globals" ? m_img.globals : m_img.locals).resize((w == ".globals" ? m_img.globals : m_img.locals).size() + count, 0);
      return true;
    }
    if (w == ".label") {
      if (!args(1, 2)) return false;
      SCRIPT_LABEL_RECORD rec;
      if (!TextArg(tk[1], &rec.name)) return false;
      rec.offset = Here();
      if (n == 3 && !Number(tk[2], &rec.offset)) return false;
      m_img.labels.push_back(rec);
      return true;
    }
    if (w == ".position") {
      uint32_t offset;
      if (!args(1, 1) || !Number(tk[1], &offset)) return false;
      m_img.positions.push_back(offset);
      return true;
    }
    if (w == ".byte" || w == ".word") {
      if (!args(1, 1u << 30)) return false;
      for (size_t i = 1; i < n; ++i) {
        uint32_t v;
        if (!Number(tk[i], &v)) return false;
        if (w == ".byte") {
          if (v > 255) return Fail("byte out of range");
          Emit8((uint8_t)v);
        } else {
          Emit32(v);
        }
      }
      return true;
    }
    if (w == "push") {
      if (!args(1, 2)) return false;
      const std::string& k = tk[1].text;
      if (n == 2 && !tk[1].quoted) {
        uint8_t kind;
        uint32_t index;
        if (!Variable(k, &kind, &index)) return false;
        Emit8(0);
        Emit8(kind);
        Emit32(index);
        return true;
      }
      if (n != 3) return Fail("push: operand expected");
      if (k == "int") {
        uint32_t v;
        if (!Number(tk[2], &v)) return false;
        Emit8(0), Emit8(6), Emit32(v);
        return true;
      }
      if (k == "float") {
        if (tk[2].quoted) return Fail("float expected");
        char* end = nullptr;
        const float f = std::strtof(tk[2].text.c_str(), &end);
        if (*end || tk[2].text.empty()) return Fail("bad float " + tk[2].text);
        Emit8(0), Emit8(9), Emit32(std::bit_cast<uint32_t>(f));
        return true;
      }
      if (k == "floatbits") {
        uint32_t v;
        if (!Number(tk[2], &v)) return false;
        Emit8(0), Emit8(9), Emit32(v);
        return true;
      }
      if (k == "text") {
        if (!tk[2].quoted) return Fail("push text: quoted text expected");
        Emit8(0), Emit8(10), EmitText(tk[2].text);
        return true;
      }
      return Fail("push: unknown kind " + k);
    }
    if (w == "pop") return args(0, 0) && (Emit8(1), true);
    if (w == "end") return args(0, 0) && (Emit8(3), true);
    if (w == "op") {
      if (!args(1, 2)) return false;
      int op;
      if (!tk[1].quoted && tk[1].text.size() > 1 && tk[1].text[0] == '#') {
        Token t;
        t.text = tk[1].text.substr(1);
        uint32_t v;
        if (!Number(t, &v) || v > 255) return Fail("bad operator number");
        op = (int)v;
      } else {
        op = OperatorByName(tk[1].text);
        if (op < 0) return Fail("unknown operator " + tk[1].text);
      }
      Emit8(2);
      Emit8((uint8_t)op);
      if (op == 8) {
        if (n != 3) return Fail("op cast: kind expected");
        int kind = -1;
        for (int i = 1; i <= 9; ++i)
          if (tk[2].text == kKindNames[i]) kind = i;
        if (kind < 0) {
          uint32_t v;
          if (!Number(tk[2], &v) || v > 255) return Fail("bad cast kind");
          kind = (int)v;
        }
        Emit8((uint8_t)kind);
      } else if (n != 2) {
        return Fail("op: one operand expected");
      }
      return true;
    }
    if (w == "jump" || w == "jf" || w == "jt" || w == "case") {
      if (!args(1, 1)) return false;
      return Jump(w == "jump" ? 4 : w == "jf" ? 5 : w == "jt" ? 6 : 7, tk[1]);
    }
    if (w == "goto" || w == "msg") {
      if (!args(1, 1)) return false;
      std::string t;
      if (!TextArg(tk[1], &t)) return false;
      Emit8(w == "goto" ? 8 : 11);
      EmitText(t);
      return true;
    }
    if (w == "jumpfile" || w == "callfile") {
      if (!args(2, 2)) return false;
      std::string file, label;
      if (!TextArg(tk[1], &file) || !TextArg(tk[2], &label)) return false;
      Emit8(w == "jumpfile" ? 9 : 10);
      EmitText(file);
      EmitText(label);
      return true;
    }
    if (w == "cmd") {
      uint32_t group, count;
      if (!args(2, 2) || !Number(tk[1], &group) || !Number(tk[2], &count)) return false;
      if (count > 255) return Fail("cmd: argument count above 255");
      Emit8(12), Emit32(group), Emit8((uint8_t)count);
      return true;
    }
    return Fail("unknown instruction " + w);
  }
};

// Assembles the text form into a file image.
inline bool AssembleImage(const std::string& source, SCRIPT_FILE_IMAGE* out, std::string* error) {
  Assembler a;
  return a.Run(source, out, error);
}

// Assembles the text form into the bytes of a ".scr" file (appended to out).
inline bool Assemble(const std::string& source, std::vector<uint8_t>* out, std::string* error) {
  SCRIPT_FILE_IMAGE img;
  if (!AssembleImage(source, &img, error)) return false;
  BuildScriptFile(img, out);
  return true;
}

// The developer's variable list ("script\\variable.txt", which the game's variable dialog reads)
// of a script's text form, normally the global script's: "var", one line per global word in
// order with its name, then "end", each line ending in CR LF. The dialog cuts a name at its first
// character that is not a letter or digit, so every other character is left out and the letter
// after it raised ("cam_yaw" is written "camYaw"); a word without a name is written "g" and its
// number. False, with the reason, when the text does not assemble.
inline bool VariableList(const std::string& source, std::string* out, std::string* error) {
  Assembler a;
  SCRIPT_FILE_IMAGE img;
  if (!a.Run(source, &img, error)) return false;
  std::vector<std::string> names(img.globals.size());
  for (const auto& [name, index] : a.GlobalNames())
    if (index < names.size()) names[index] = name;
  *out = "var\r\n";
  for (size_t i = 0; i < names.size(); ++i) {
    std::string word;
    bool raise = false;
    for (const char c : names[i]) {
      if (!std::isalnum(static_cast<unsigned char>(c))) {
        raise = !word.empty();
        continue;
      }
      word += raise ? (char)std::toupper(static_cast<unsigned char>(c)) : c;
      raise = false;
    }
    // A name that does not begin with a letter or digit would be skipped and take no number.
    *out += (word.empty() ? "g" + std::to_string(i) : word) + "\r\n";
  }
  *out += "end\r\n";
  return true;
}

// ---------------------------------------------------------------------------------------------
// Disassembler

// A Shift-JIS text written as a quoted UTF-8 text; characters that do not convert both ways
// unchanged are written as \xHH escapes.
inline std::string QuoteText(const std::string& sjis) {
  std::string out = "\"";
  char buf[8];
  for (size_t i = 0; i < sjis.size();) {
    const unsigned char c = (unsigned char)sjis[i];
    if (c < 0x80) {
      if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c < 0x20 || c == 0x7F) {
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
      } else {
        out += (char)c;
      }
      ++i;
      continue;
    }
    const size_t len = (IsDBCSLeadByte(c) && i + 1 < sjis.size()) ? 2 : 1;
    const std::string ch = sjis.substr(i, len);
    std::string utf8, back;
    if (Win32_Cp932ToUtf8(ch, &utf8) && Win32_Utf8ToCp932(utf8, &back) && back == ch && utf8 != ch) {
      out += utf8;
    } else {
      for (size_t k = 0; k < len; ++k) {
        std::snprintf(buf, sizeof buf, "\\x%02X", (unsigned char)ch[k]);
        out += buf;
      }
    }
    i += len;
  }
  return out + "\"";
}

inline std::string FloatText(uint32_t bits) {
  const float f = std::bit_cast<float>(bits);
  char buf[64];
  if (!std::isnan(f) && !std::isinf(f)) {
    std::snprintf(buf, sizeof buf, "%.9g", f);
    if (std::bit_cast<uint32_t>(std::strtof(buf, nullptr)) == bits) return std::string("float ") + buf;
  }
  std::snprintf(buf, sizeof buf, "floatbits 0x%08X", bits);
  return buf;
}

// One decoded unit of code: its length and its text (with jump targets still as indices).
struct DecodedUnit {
  uint32_t at;
  uint32_t length;
  std::string text;
  bool isJump = false;  // the position-table index follows the opcode
};

inline std::vector<DecodedUnit> DecodeCode(const std::vector<uint8_t>& code) {
  std::vector<DecodedUnit> units;
  const uint32_t size = (uint32_t)code.size();
  auto u32 = [&](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, code.data() + at, 4);
    return v;
  };
  auto text = [&](uint32_t at, uint32_t* len) -> std::string {
    if (at >= size) return *len = 0, std::string();
    const void* nul = std::memchr(code.data() + at, 0, size - at);
    if (!nul) return *len = 0, std::string();
    *len = (uint32_t)(static_cast<const uint8_t*>(nul) - (code.data() + at)) + 1;
    return std::string(reinterpret_cast<const char*>(code.data() + at), *len - 1);
  };
  char buf[128];
  uint32_t at = 0;
  while (at < size) {
    DecodedUnit u;
    u.at = at;
    u.length = 0;
    const uint8_t op = code[at];
    const uint32_t left = size - at - 1;
    switch (op) {
      case 0:
        if (left >= 1) {
          const uint8_t kind = code[at + 1];
          if ((kind == 6 || kind == 9 || kind == 11 || kind == 12) && left >= 5) {
            const uint32_t v = u32(at + 2);
            if (kind == 6) std::snprintf(buf, sizeof buf, "push int %d", (int32_t)v), u.text = buf;
            else if (kind == 9) u.text = "push " + FloatText(v);
            else std::snprintf(buf, sizeof buf, "push %s:%u", kind == 11 ? "g" : "l", v), u.text = buf;
            u.length = 6;
          } else if (kind == 10) {
            uint32_t len;
            const std::string s = text(at + 2, &len);
            if (len) u.text = "push text " + QuoteText(s), u.length = 2 + len;
          } else if (kind != 6 && kind != 9 && kind != 11 && kind != 12) {
            std::snprintf(buf, sizeof buf, ".byte 0 %u", kind);
            u.text = buf;
            u.length = 2;
          }
        }
        break;
      case 1: u.text = "pop", u.length = 1; break;
      case 3: u.text = "end", u.length = 1; break;
      case 2:
        if (left >= 1) {
          const uint8_t o = code[at + 1];
          if (o == 8) {
            if (left >= 2) {
              const uint8_t k = code[at + 2];
              if (k >= 1 && k <= 9) u.text = std::string("op cast ") + kKindNames[k];
              else u.text = "op cast " + std::to_string(k);
              u.length = 3;
            }
          } else {
            u.text = (o < 39 && kOperatorNames[o]) ? std::string("op ") + kOperatorNames[o] : "op #" + std::to_string(o);
            u.length = 2;
          }
        }
        break;
      case 4: case 5: case 6: case 7:
        if (left >= 4) {
          static const char* const names[] = {"jump", "jf", "jt", "case"};
          u.text = names[op - 4];
          u.isJump = true;
          u.length = 5;
        }
        break;
      case 8: case 11: {
        uint32_t len;
        const std::string s = text(at + 1, &len);
        if (len) u.text = std::string(op == 8 ? "goto " : "msg ") + QuoteText(s), u.length = 1 + len;
        break;
      }
      case 9: case 10: {
        uint32_t l1, l2 = 0;
        const std::string f = text(at + 1, &l1);
        const std::string l = l1 ? text(at + 1 + l1, &l2) : std::string();
        if (l1 && l2) u.text = std::string(op == 9 ? "jumpfile " : "callfile ") + QuoteText(f) + " " + QuoteText(l), u.length = 1 + l1 + l2;
        break;
      }
      case 12:
        if (left >= 5) {
          std::snprintf(buf, sizeof buf, "cmd %u %u", u32(at + 1), code[at + 5]);
          u.text = buf;
          u.length = 6;
        }
        break;
      default:
        std::snprintf(buf, sizeof buf, ".byte %u", op);
        u.text = buf;
        u.length = 1;
        break;
    }
    if (u.length == 0) {
      // An instruction cut off by the end of the code: its bytes one by one.
      for (uint32_t k = at; k < size; ++k) {
        std::snprintf(buf, sizeof buf, ".byte %u", code[k]);
        DecodedUnit b;
        b.at = k;
        b.length = 1;
        b.text = buf;
        units.push_back(b);
      }
      break;
    }
    units.push_back(u);
    at += u.length;
  }
  return units;
}

// Writes a script file back in the text form; assembling the text gives the same bytes (a
// global or local section whose byte count is not a multiple of 4 loses its odd bytes).
inline bool Disassemble(const void* data, size_t size, std::string* out, std::string* error) {
  SCRIPT_FILE_IMAGE img;
  if (!ParseScriptFile(data, size, "", &img)) {
    if (error) *error = "not a valid script file";
    return false;
  }
  const std::vector<DecodedUnit> units = DecodeCode(img.code);
  std::set<uint32_t> boundaries;
  for (const DecodedUnit& u : units) boundaries.insert(u.at);
  boundaries.insert((uint32_t)img.code.size());

  // Targets and labels are written in place when their order follows the code and each stands
  // at an instruction; otherwise they are listed with their offsets before the code.
  bool targetsInline = true;
  for (size_t i = 0; i < img.positions.size(); ++i)
    if (!boundaries.count(img.positions[i]) || (i && img.positions[i] < img.positions[i - 1])) targetsInline = false;
  bool labelsInline = true;
  for (size_t i = 0; i < img.labels.size(); ++i)
    if (!boundaries.count(img.labels[i].offset) || (i && img.labels[i].offset < img.labels[i - 1].offset))
      labelsInline = false;

  std::string s;
  char buf[64];
  s += "; script file\n";
  if (img.reserved) {
    s += ".header ";
    s += std::to_string(img.reserved);
    s += '\n';
  }
  auto words = [&](const char* directive, const std::vector<uint32_t>& v) {
    for (size_t i = 0; i < v.size(); i += 8) {
      s += directive;
      for (size_t k = i; k < v.size() && k < i + 8; ++k) {
        s += ' ';
        s += std::to_string((int32_t)v[k]);
      }
      s += "\n";
    }
  };
  words(".global", img.globals);
  words(".local", img.locals);
  if (!targetsInline)
    for (uint32_t p : img.positions) s += ".position " + std::to_string(p) + "\n";
  if (!labelsInline)
    for (const SCRIPT_LABEL_RECORD& l : img.labels) s += ".label " + QuoteText(l.name) + " " + std::to_string(l.offset) + "\n";

  size_t nextTarget = 0, nextLabel = 0;
  auto marks = [&](uint32_t at) {
    while (targetsInline && nextTarget < img.positions.size() && img.positions[nextTarget] == at) {
      std::snprintf(buf, sizeof buf, "T%zu:\n", nextTarget++);
      s += buf;
    }
    while (labelsInline && nextLabel < img.labels.size() && img.labels[nextLabel].offset == at)
      s += ".label " + QuoteText(img.labels[nextLabel++].name) + "\n";
  };
  for (const DecodedUnit& u : units) {
    marks(u.at);
    s += "  " + u.text;
    if (u.isJump) {
      uint32_t index;
      std::memcpy(&index, img.code.data() + u.at + 1, 4);
      if (targetsInline && index < img.positions.size()) s += " T" + std::to_string(index);
      else s += " #" + std::to_string(index);
    }
    s += "\n";
  }
  marks((uint32_t)img.code.size());
  *out = std::move(s);
  return true;
}

}  // namespace scrasm
