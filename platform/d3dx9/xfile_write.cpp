// X-file writer: a parsed document written again as text, binary or MSZIP-compressed text or
// binary. Tools and tests use it to make one content in every form.
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3dx9/xfile.h"

namespace xfile {
namespace {

// Token codes of the binary form, each written as a 16-bit little-endian value. Only the codes
// this writer emits are listed.
enum : uint16_t {
  kTokName = 1, kTokString = 2, kTokInteger = 3, kTokGuid = 5, kTokIntegerList = 6, kTokFloatList = 7,
  kTokOBrace = 10, kTokCBrace = 11, kTokOBracket = 14, kTokCBracket = 15, kTokDot = 18, kTokComma = 19,
  kTokSemicolon = 20, kTokTemplate = 31, kTokWord = 40, kTokDword = 41, kTokFloat = 42, kTokDouble = 43,
  kTokChar = 44, kTokUchar = 45, kTokSword = 46, kTokSdword = 47, kTokLpstr = 49, kTokArray = 52,
};

const char* PrimText(Prim p) {
  switch (p) {
    case Prim::kWord: return "WORD";
    case Prim::kDword: return "DWORD";
    case Prim::kFloat: return "FLOAT";
    case Prim::kDouble: return "DOUBLE";
    case Prim::kChar: return "CHAR";
    case Prim::kUchar: return "UCHAR";
    case Prim::kSword: return "SWORD";
    case Prim::kSdword: return "SDWORD";
    case Prim::kString: return "STRING";
    default: return "VOID";
  }
}

// kString, and any primitive not listed, maps to the LPSTR token. Callers pass kNone only for
// template-typed members, and those go through Name instead.
uint16_t PrimToken(Prim p) {
  switch (p) {
    case Prim::kWord: return kTokWord;
    case Prim::kDword: return kTokDword;
    case Prim::kFloat: return kTokFloat;
    case Prim::kDouble: return kTokDouble;
    case Prim::kChar: return kTokChar;
    case Prim::kUchar: return kTokUchar;
    case Prim::kSword: return kTokSword;
    case Prim::kSdword: return kTokSdword;
    default: return kTokLpstr;
  }
}

// Gives the 8-4-4-4-12 form in upper-case hex, with the first two Data4 bytes as the fourth group.
// The 36 characters and the NUL fit in the 40-byte buffer.
std::string GuidText(const GUID& g) {
  char b[40];
  snprintf(b, sizeof(b), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", (unsigned)g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return b;
}

// One primitive value read back from packed data.
struct Value {
  // Which field is meaningful follows prim: i for the integer and char kinds, f for FLOAT and
  // DOUBLE, s for the string kinds.
  Prim prim;
  int64_t i = 0;
  double f = 0;
  const char* s = nullptr;
};

// Walks an object's packed values in template order and hands every value, and the
// boundaries text punctuation needs, to a sink.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Put(const Value& v) = 0;
  // A scalar is treated as an array of one, so it ends with last == true.
  virtual void ElementEnd(bool last) = 0;  // after each element of an array, and after a scalar
};

// Recurses into template-typed members and shares *at, so the packed offset runs on across nested
// instances. Sizes are read from the template, since the packed bytes carry no type tags.
void Walk(const Document& doc, int templ, const uint8_t* data, size_t size, size_t* at, Sink* sink) {
  const TemplateDef& def = doc.Template(templ);
  // Holds each scalar member's integer value, so a later member's dimension can name it.
  std::vector<int64_t> values(def.members.size(), 0);
  for (size_t mi = 0; mi < def.members.size(); ++mi) {
    const MemberDef& m = def.members[mi];
    uint64_t count = 1;
    // Dimensions multiply. For example, with DWORD n = 3, array Vector v[n] gives 3 elements, and
    // dims [2][3] give 6. A float-typed size member stays 0 here.
    for (const Dim& d : m.dims) count *= d.member < 0 ? d.fixed : (uint64_t)values[(size_t)d.member];
    for (uint64_t i = 0; i < count; ++i) {
      if (m.prim != Prim::kNone) {
        Value v;
        v.prim = m.prim;
        uint32_t n = PrimSize(m.prim);
        // Running out of packed bytes stops the walk at this level instead of reading past the
        // data.
        if (*at + n > size) return;
        const uint8_t* p = data + *at;
        *at += n;
        switch (m.prim) {
          case Prim::kFloat: { float f; memcpy(&f, p, 4); v.f = f; break; }
          case Prim::kDouble: memcpy(&v.f, p, 8); break;
          case Prim::kString: memcpy(&v.s, p, sizeof(v.s)); break;
          case Prim::kSword: { int16_t x; memcpy(&x, p, 2); v.i = x; break; }
          case Prim::kSdword: { int32_t x; memcpy(&x, p, 4); v.i = x; break; }
          case Prim::kWord: { uint16_t x; memcpy(&x, p, 2); v.i = x; break; }
          case Prim::kDword: { uint32_t x; memcpy(&x, p, 4); v.i = x; break; }
          // Covers CHAR and UCHAR, one byte read as unsigned, so both come out as 0 to 255.
          default: v.i = *p; break;
        }
        // Only scalars are recorded; array elements cannot serve as sizes.
        if (m.dims.empty()) values[mi] = v.i;
        sink->Put(v);
      } else {
        Walk(doc, m.templ, data, size, at, sink);
      }
      sink->ElementEnd(i + 1 == count);
    }
    // An empty array still gets its terminator, so text shows a lone ";" where the array stands.
    if (count == 0) sink->ElementEnd(true);
  }
}

// ---- text ---------------------------------------------------------------------------------
class TextSink : public Sink {
 public:
  explicit TextSink(std::string* out) : out_(out) {}
  void Put(const Value& v) override {
    char b[64];
    switch (v.prim) {
      case Prim::kFloat:
      case Prim::kDouble:
        // Non-finite values are spelled in the forms 1.#QNAN0 and 1.#INF00 rather than printf's
        // nan and inf.
        if (std::isnan(v.f)) snprintf(b, sizeof(b), "1.#QNAN0");
        else if (std::isinf(v.f)) snprintf(b, sizeof(b), v.f < 0 ? "-1.#INF00" : "1.#INF00");
        else snprintf(b, sizeof(b), v.prim == Prim::kFloat ? "%.9g" : "%.17g", v.f);
        *out_ += b;
        break;
      case Prim::kString:
        *out_ += '"';
        *out_ += v.s ? v.s : "";
        *out_ += '"';
        break;
      default:
        snprintf(b, sizeof(b), "%lld", (long long)v.i);
        *out_ += b;
        break;
    }
  }
  // An array of three WORDs comes out as "1,2,3;". A Vector element gets ";" after each of its
  // floats and then its own separator, so two Vectors come out as "1;2;3;,4;5;6;;".
  void ElementEnd(bool last) override { *out_ += last ? ";" : ","; }

 private:
  std::string* out_;
};

// Writes only what the TemplateDef holds. Member dimensions are written either as the fixed number
// or as the name of the earlier member at that index.
void TextTemplate(const Document& doc, const TemplateDef& t, std::string* out) {
  *out += "template " + t.name + " {\n";
  if (t.hasGuid) *out += " <" + GuidText(t.guid) + ">\n";
  for (const MemberDef& m : t.members) {
    *out += " ";
    if (!m.dims.empty()) *out += "array ";
    *out += m.prim != Prim::kNone ? PrimText(m.prim) : doc.Template(m.templ).name;
    // Unnamed members are allowed, so the name is optional.
    if (!m.name.empty()) *out += " " + m.name;
    for (const Dim& d : m.dims)
      *out += "[" + (d.member < 0 ? std::to_string(d.fixed) : t.members[(size_t)d.member].name) + "]";
    *out += ";\n";
  }
  if (t.restriction == TemplateDef::kOpen) {
    *out += " [...]\n";
  } else if (t.restriction == TemplateDef::kRestricted) {
    *out += " [";
    // Restricted names are joined with ", ", and an open template gets "[...]".
    for (size_t k = 0; k < t.allowed.size(); ++k) *out += (k ? ", " : "") + t.allowed[k];
    *out += "]\n";
  }
  *out += "}\n\n";
}

// Each nesting level adds one space of indent. Children follow the data line in stored order.
void TextObject(const Document& doc, const DataObject& o, int indent, std::string* out) {
  std::string pad((size_t)indent, ' ');
  *out += pad + doc.TemplateOf(o).name;
  if (!o.name.empty()) *out += " " + o.name;
  *out += " {\n";
  if (o.hasId) *out += pad + " <" + GuidText(o.id) + ">\n";
  // A template without members gets no data line at all, not an empty one.
  if (!doc.TemplateOf(o).members.empty()) {
    *out += pad + " ";
    TextSink sink(out);
    size_t at = 0;
    Walk(doc, o.templ, o.data.data(), o.data.size(), &at, &sink);
    *out += "\n";
  }
  for (const Child& c : o.children) {
    // Owned children are written in full. References are written as "{ name <guid> }" with
    // whichever parts are present, and are not resolved.
    if (c.object) {
      TextObject(doc, *c.object, indent + 1, out);
    } else {
      *out += pad + " {";
      if (!c.refName.empty()) *out += " " + c.refName;
      if (c.refHasId) *out += " <" + GuidText(c.refId) + ">";
      *out += " }\n";
    }
  }
  *out += pad + "}\n";
}

// ---- binary -------------------------------------------------------------------------------
class BinaryOut {
 public:
  explicit BinaryOut(std::vector<uint8_t>* out) : out_(out) {}
  // All multi-byte values are written little-endian, one byte at a time, so the host's byte order
  // does not matter.
  void W16(uint16_t v) {
    out_->push_back((uint8_t)v);
    out_->push_back((uint8_t)(v >> 8));
  }
  void W32(uint32_t v) {
    for (int k = 0; k < 4; ++k) out_->push_back((uint8_t)(v >> (8 * k)));
  }
  // A name token carries a 32-bit length followed by the bytes, with no terminating NUL.
  void Name(const std::string& s) {
    W16(kTokName);
    W32((uint32_t)s.size());
    out_->insert(out_->end(), s.begin(), s.end());
  }
  // The fields are written one by one (Data1 as 32 bits, Data2 and Data3 as 16, then the 8 bytes
  // of Data4), so struct padding never reaches the output.
  void Guid(const GUID& g) {
    W16(kTokGuid);
    W32(g.Data1);
    W16(g.Data2);
    W16(g.Data3);
    out_->insert(out_->end(), g.Data4, g.Data4 + 8);
  }

 private:
  std::vector<uint8_t>* out_;
};

class BinarySink : public Sink {
 public:
  explicit BinarySink(std::vector<uint8_t>* out) : out_(out), w_(out) {}
  void Put(const Value& v) override {
    // Consecutive values of the same numeric kind share one list token, even across members and
    // nested instances. A Mesh with 3 vertices gives an integer list [3], then a float list of 9,
    // then an integer list starting with the face count.
    Kind k = v.prim == Prim::kString ? kString : (v.prim == Prim::kFloat || v.prim == Prim::kDouble) ? kFloat : kInt;
    if (k != kind_) Flush();
    kind_ = k;
    if (k == kString) {
      std::string s = v.s ? v.s : "";
      w_.W16(kTokString);
      w_.W32((uint32_t)s.size());
      out_->insert(out_->end(), s.begin(), s.end());
      w_.W16(kTokSemicolon);
      // Each string is a token of its own followed by a semicolon. Resetting the kind makes the
      // next number start a new list.
      kind_ = kNone;
    } else if (k == kFloat) {
      // Doubles are narrowed too, matching the "0032" float size in the header.
      float f = (float)v.f;
      uint32_t bits;
      memcpy(&bits, &f, 4);
      list_.push_back(bits);
    } else {
      list_.push_back((uint32_t)v.i);
    }
  }
  // Binary lists need no separators, so element boundaries are ignored.
  void ElementEnd(bool) override {}
  // Must be called after the walk, or the last pending list is lost.
  void Flush() {
    if (!list_.empty()) {
      w_.W16(kind_ == kFloat ? kTokFloatList : kTokIntegerList);
      w_.W32((uint32_t)list_.size());
      for (uint32_t x : list_) w_.W32(x);
      list_.clear();
    }
    kind_ = kNone;
  }

 private:
  enum Kind { kNone, kInt, kFloat, kString };
  std::vector<uint8_t>* out_;
  BinaryOut w_;
  std::vector<uint32_t> list_;
  Kind kind_ = kNone;
};

// Token for token, this mirrors TextTemplate. The open form is written as three dot tokens inside
// brackets.
void BinaryTemplate(const Document& doc, const TemplateDef& t, BinaryOut* w) {
  w->W16(kTokTemplate);
  w->Name(t.name);
  w->W16(kTokOBrace);
  if (t.hasGuid) w->Guid(t.guid);
  for (const MemberDef& m : t.members) {
    if (!m.dims.empty()) w->W16(kTokArray);
    if (m.prim != Prim::kNone) w->W16(PrimToken(m.prim));
    else w->Name(doc.Template(m.templ).name);
    if (!m.name.empty()) w->Name(m.name);
    for (const Dim& d : m.dims) {
      w->W16(kTokOBracket);
      if (d.member < 0) {
        w->W16(kTokInteger);
        w->W32(d.fixed);
      } else {
        w->Name(t.members[(size_t)d.member].name);
      }
      w->W16(kTokCBracket);
    }
    w->W16(kTokSemicolon);
  }
  if (t.restriction == TemplateDef::kOpen) {
    w->W16(kTokOBracket);
    for (int k = 0; k < 3; ++k) w->W16(kTokDot);
    w->W16(kTokCBracket);
  } else if (t.restriction == TemplateDef::kRestricted) {
    w->W16(kTokOBracket);
    for (size_t k = 0; k < t.allowed.size(); ++k) {
      if (k) w->W16(kTokComma);
      w->Name(t.allowed[k]);
    }
    w->W16(kTokCBracket);
  }
  w->W16(kTokCBrace);
}

void BinaryObject(const Document& doc, const DataObject& o, std::vector<uint8_t>* out) {
  BinaryOut w(out);
  w.Name(doc.TemplateOf(o).name);
  if (!o.name.empty()) w.Name(o.name);
  w.W16(kTokOBrace);
  if (o.hasId) w.Guid(o.id);
  // The sink appends to the same buffer right after the GUID. Flush comes before the children so
  // the values precede them.
  BinarySink sink(out);
  size_t at = 0;
  Walk(doc, o.templ, o.data.data(), o.data.size(), &at, &sink);
  sink.Flush();
  for (const Child& c : o.children) {
    if (c.object) {
      BinaryObject(doc, *c.object, out);
    } else {
      w.W16(kTokOBrace);
      if (!c.refName.empty()) w.Name(c.refName);
      if (c.refHasId) w.Guid(c.refId);
      w.W16(kTokCBrace);
    }
  }
  w.W16(kTokCBrace);
}

// ---- compression --------------------------------------------------------------------------
void Compress(const std::vector<uint8_t>& body, std::vector<uint8_t>* out) {
  BinaryOut w(out);
  // The stored size is the uncompressed body plus 16, which counts the header.
  w.W32((uint32_t)body.size() + 16);
  z_stream z;
  memset(&z, 0, sizeof(z));
  // Raw deflate (negative window bits, so no zlib header or checksum) at level 9.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> packed;
  // The body is cut into 32768-byte blocks, so 70000 bytes give 32768, 32768 and 4464. An empty
  // body writes no block, only the size field.
  for (size_t at = 0; at < body.size(); at += 32768) {
    size_t n = body.size() - at < 32768 ? body.size() - at : 32768;
    // Each block is deflated as a stream of its own, ended by Z_FINISH, and so does not refer back
    // to earlier blocks.
    deflateReset(&z);
    // A buffer of deflateBound plus slack lets the single Z_FINISH call finish the block in one
    // pass.
    packed.assign(deflateBound(&z, (uLong)n) + 16, 0);
    z.next_in = const_cast<Bytef*>(body.data() + at);
    z.avail_in = (uInt)n;
    z.next_out = packed.data();
    z.avail_out = (uInt)packed.size();
    deflate(&z, Z_FINISH);
    size_t m = packed.size() - z.avail_out;
    w.W16((uint16_t)n);
    // The compressed size counts the two "CK" bytes as well, hence m + 2.
    w.W16((uint16_t)(m + 2));
    out->push_back('C');
    out->push_back('K');
    out->insert(out->end(), packed.begin(), packed.begin() + (long)m);
  }
  deflateEnd(&z);
}

}  // namespace

// Writes only the file's declared templates, since built-in ones are known without being declared,
// then the top-level objects in order.
std::vector<uint8_t> Write(const Document& doc, Form form) {
  std::vector<uint8_t> body;
  bool binary = form == Form::kBinary || form == Form::kBinaryZip;
  if (binary) {
    BinaryOut w(&body);
    for (const TemplateDef& t : doc.Declared()) BinaryTemplate(doc, t, &w);
    for (const auto& o : doc.Objects()) BinaryObject(doc, *o, &body);
  } else {
    // The header carries no line break, so the text starts with one.
    std::string text = "\n";
    for (const TemplateDef& t : doc.Declared()) TextTemplate(doc, t, &text);
    for (const auto& o : doc.Objects()) {
      TextObject(doc, *o, 0, &text);
      text += "\n";
    }
    body.assign(text.begin(), text.end());
  }
  std::vector<uint8_t> out;
  // Every form is written as version 0303 with 32-bit floats. Each header is exactly 16 bytes.
  const char* head = form == Form::kText     ? "xof 0303txt 0032"
                     : form == Form::kBinary ? "xof 0303bin 0032"
                     : form == Form::kTextZip ? "xof 0303tzip0032"
                                              : "xof 0303bzip0032";
  if (form == Form::kText || form == Form::kBinary) {
    out.resize(16 + body.size());
    std::memcpy(out.data(), head, 16);
    // The copy is skipped for an empty body, whose data pointer may be null.
    if (!body.empty()) std::memcpy(out.data() + 16, body.data(), body.size());
  } else {
    out.assign(head, head + 16);
    Compress(body, &out);
  }
  return out;
}

// The document lives until Write returns, which keeps the string pointers in its packed data valid
// while they are written.
std::vector<uint8_t> Convert(const void* data, size_t size, Form form) {
  Document doc;
  if (!doc.Parse(data, size)) return {};
  return Write(doc, form);
}

}  // namespace xfile
