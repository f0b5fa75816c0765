// X-file reader: the four forms read alike, templates and data layout, references, the
// text oddities real exporters write, MSZIP history, and rejection of malformed files
// (cut at every length and byte-flipped under the sanitizers).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/xfile.h"
#include "support/xfile_fixtures.h"

namespace {

using xfile::DataObject;
using xfile::Document;
using xfile::Form;

// Hands Parse the vector's own data pointer and exact length, so the parser sees no bytes past the
// vector's end.
bool Parse(Document* doc, const std::vector<uint8_t>& bytes) { return doc->Parse(bytes.data(), bytes.size()); }
bool Parse(Document* doc, const std::string& text) { return doc->Parse(text.data(), text.size()); }

// A document written back as text: equal texts mean equal templates, names, values and tree.
std::string Canonical(const Document& doc) {
  // Writes the document out in the text form and returns those bytes as a string, so two documents
  // can be compared with one string equality.
  std::vector<uint8_t> t = xfile::Write(doc, Form::kText);
  return std::string(t.begin(), t.end());
}

// Depth-first, pre-order search from o that returns the first object whose name matches; children
// that are references have no object of their own and are not followed, so a reference never
// yields its target here.
const DataObject* Find(const Document& doc, const DataObject* o, const std::string& name) {
  if (o->name == name) return o;
  for (const xfile::Child& c : o->children)
    if (c.object)
      if (const DataObject* f = Find(doc, c.object.get(), name)) return f;
  return nullptr;
}
// Tries each top-level object in document order and returns the first match anywhere in its
// subtree, or nullptr when no object has that name.
const DataObject* Find(const Document& doc, const std::string& name) {
  for (const auto& o : doc.Objects())
    if (const DataObject* f = Find(doc, o.get(), name)) return f;
  return nullptr;
}

// Member reports the member's size in bytes, so the vector holds n/4 floats: a 12-byte member
// gives three; a missing member leaves p null and n at 0, giving an empty vector.
std::vector<float> Floats(const Document& doc, const DataObject& o, const char* member) {
  uint32_t n = 0;
  const uint8_t* p = doc.Member(o, member, &n);
  std::vector<float> f(n / 4);
  if (p && n) memcpy(f.data(), p, n);
  return f;
}
// Same as Floats but for 32-bit integers: the two faces of the skinned mesh come back as 32 bytes,
// eight DWORDs.
std::vector<uint32_t> Dwords(const Document& doc, const DataObject& o, const char* member) {
  uint32_t n = 0;
  const uint8_t* p = doc.Member(o, member, &n);
  std::vector<uint32_t> d(n / 4);
  if (p && n) memcpy(d.data(), p, n);
  return d;
}

// The text form's parse is the reference; the binary and both compressed forms of the same fixture
// must write back to identical canonical text.
TEST(XFileReader, EveryFormReadsTheSameDocument) {
  Document text;
  ASSERT_TRUE(Parse(&text, XText(kSkinnedX)));
  std::string expected = Canonical(text);
  for (Form f : {Form::kBinary, Form::kTextZip, Form::kBinaryZip}) {
    std::vector<uint8_t> bytes = XForm(kSkinnedX, f);
    ASSERT_FALSE(bytes.empty());
    Document doc;
    // The form's number is streamed into any failure message so a failing form can be told apart.
    ASSERT_TRUE(Parse(&doc, bytes)) << (int)f;
    EXPECT_EQ(Canonical(doc), expected) << (int)f;
  }
  // The binary form really is binary, the compressed forms compressed.
  EXPECT_EQ(std::string((const char*)XForm(kSkinnedX, Form::kBinary).data(), 16), "xof 0303bin 0032");
  EXPECT_EQ(std::string((const char*)XForm(kSkinnedX, Form::kBinaryZip).data(), 16), "xof 0303bzip0032");
}

TEST(XFileReader, MembersArePackedInTemplateOrder) {
  Document doc;
  ASSERT_TRUE(Parse(&doc, XText(kSkinnedX)));
  const DataObject* mesh = Find(doc, "Body");
  ASSERT_NE(mesh, nullptr);
  // A lone DWORD member comes back as one value, the vertex count 4.
  EXPECT_EQ(Dwords(doc, *mesh, "nVertices"), (std::vector<uint32_t>{4}));
  // Four vertices of three floats each, packed flat in file order: twelve floats.
  EXPECT_EQ(Floats(doc, *mesh, "vertices"), (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 2, 0}));
  // faces: {3; 0,1,3} {3; 1,2,3}
  EXPECT_EQ(Dwords(doc, *mesh, "faces"), (std::vector<uint32_t>{3, 0, 1, 3, 3, 1, 2, 3}));
  // The program's event record: a string pointer, two DWORDs and a two-dimensional array.
  const DataObject* events = nullptr;
  // Keeps the last top-level object whose template has this name, so the search does not depend on
  // where the record sits.
  for (const auto& o : doc.Objects())
    if (doc.TemplateOf(*o).name == "AnimationEvents") events = o.get();
  ASSERT_NE(events, nullptr);
  uint32_t n = 0;
  const uint8_t* p = doc.Member(*events, "Name", &n);
  // A string member is stored as a pointer to the text, so its size is a pointer's, not the length
  // of "wave".
  ASSERT_EQ(n, sizeof(const char*));
  const char* name;
  // The pointer is copied out with memcpy because the member's bytes need not be aligned for a
  // pointer.
  memcpy(&name, p, sizeof(name));
  EXPECT_STREQ(name, "wave");
  // The two-dimensional array is flattened row after row into six DWORDs.
  EXPECT_EQ(Dwords(doc, *events, "Data"), (std::vector<uint32_t>{15, 5, 7, 30, 6, 0}));
  // TypeOf answers with the GUID of the object's template.
  EXPECT_EQ(doc.TypeOf(*events),
            (GUID{0x46787183, 0xA277, 0x4CCB, {0xB4, 0xFB, 0xFA, 0x4E, 0xCA, 0x56, 0x76, 0xF6}}));
}

TEST(XFileReader, DataObjectInterfaceAnswersMembersByName) {
  Document doc;
  ASSERT_TRUE(Parse(&doc, XText(kSkinnedX)));
  const DataObject* tr = nullptr;
  for (const auto& o : doc.Objects())
    if (doc.TemplateOf(*o).name == "ObjectTransform") tr = o.get();
  ASSERT_NE(tr, nullptr);
  // The wrapper exposes the object through the IDirectXFileData interface and holds a reference
  // the test gives back with Release.
  IDirectXFileData* d = XFile_WrapObject(&doc, tr);
  const GUID* type = nullptr;
  ASSERT_EQ(d->GetType(&type), S_OK);
  EXPECT_EQ(*type, (GUID{0xDC2BED6E, 0x02A4, 0x41C5, {0x98, 0xE9, 0xA3, 0x82, 0x69, 0xDE, 0x04, 0x59}}));
  DWORD size = 0;
  void* data = nullptr;
  // A named member returns a pointer into the packed data and its byte size: Rotate is three
  // floats, 12 bytes.
  ASSERT_EQ(d->GetData("Rotate", &size, &data), S_OK);
  ASSERT_EQ(size, 12u);
  float r[3];
  memcpy(r, data, 12);
  EXPECT_EQ(r[1], 90.0f);
  // A null name asks for the whole packed record, 36 bytes for this object.
  ASSERT_EQ(d->GetData(nullptr, &size, &data), S_OK);
  EXPECT_EQ(size, 36u);
  // A name the template does not have is refused with E_INVALIDARG rather than an empty result.
  EXPECT_EQ(d->GetData("Missing", &size, &data), E_INVALIDARG);
  d->Release();
}

TEST(XFileReader, ReferencesResolveByNameAndUnknownObjectsAreSkippedWhole) {
  std::string text = R"(xof 0302txt 0064
Material Red { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; }
Gadget Strange { "}{ not a brace"; { Red } Inner { 1; } ; }
Frame A { { Red } { <3D82AB43-62DA-11cf-AB39-0020AF71E433> } }
Header H { <3D82AB43-62DA-11cf-AB39-0020AF71E433> 1; 0; 1; }
)";
  Document doc;
  ASSERT_TRUE(Parse(&doc, text));
  // The Gadget has no known template, so it is dropped with everything inside it: the brace within
  // its string, its reference and its nested Inner object.
  ASSERT_EQ(doc.Objects().size(), 3u);  // Material, Frame, Header: the Gadget is gone
  const DataObject* frame = Find(doc, "A");
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->children.size(), 2u);
  // A braced name becomes a child with no object of its own whose target is the named top-level
  // object.
  EXPECT_EQ(frame->children[0].target, Find(doc, "Red"));
  // A braced GUID resolves to the object whose own id matches; Header H carries that GUID as its
  // first token.
  EXPECT_EQ(frame->children[1].target, Find(doc, "H"));  // by the object's own id
}

TEST(XFileReader, TextOddities) {
  // Comments of both kinds, names with '-', '.' and Shift-JIS bytes, a name starting with a
  // digit, doubled and missing separators, exponents and the C runtime's NaN spelling,
  // lower-case primitive names in a template, a multi-dimensional array.
  std::string text =
      "xof 0303txt 0032\n"
      "# a comment\n"
      "template Pair { <11111111-2222-3333-4444-555555555555> array float v[2][2]; WORD w; }\n"
      "Pair Box-01.001 { 1e-005, -2.5E+1 ;; 1.#IND00;3 ,, ; 7 }  // trailing\n"
      "Frame \x83\x65\x83\x58\x83\x67 { Frame 1stBone { } }\n";
  Document doc;
  ASSERT_TRUE(Parse(&doc, text));
  const DataObject* pair = Find(doc, "Box-01.001");
  ASSERT_NE(pair, nullptr);
  std::vector<float> v = Floats(doc, *pair, "v");
  ASSERT_EQ(v.size(), 4u);
  // 1e-005 reads as an ordinary exponent; EXPECT_FLOAT_EQ allows for rounding.
  EXPECT_FLOAT_EQ(v[0], 1e-5f);
  EXPECT_EQ(v[1], -25.0f);
  // The 1.#IND00 spelling must come back as a NaN, not as 1 followed by junk.
  EXPECT_TRUE(std::isnan(v[2]));
  EXPECT_EQ(v[3], 3.0f);
  uint32_t n = 0;
  const uint8_t* w = doc.Member(*pair, "w", &n);
  // A WORD member occupies 2 bytes, and its first byte holds the 7.
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(w[0], 7);
  // Names made of raw non-ASCII bytes are kept byte for byte and found again by the same bytes.
  EXPECT_NE(Find(doc, "\x83\x65\x83\x58\x83\x67"), nullptr);
  EXPECT_NE(Find(doc, "1stBone"), nullptr);
}

// A binary file written token by token.
struct Bin {
  // The file's bytes, beginning with the 16-byte header.
  std::vector<uint8_t> b;
  // Copies exactly 16 characters of head, so head must have at least that many.
  explicit Bin(const char* head) : b(head, head + 16) {}
  // Appends a 16-bit value low byte first: 10 becomes 0A 00.
  Bin& W(uint16_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
    return *this;
  }
  // Appends a 32-bit value low byte first, four bytes.
  Bin& D(uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back((uint8_t)(v >> (8 * k)));
    return *this;
  }
  // A name token: the token word 1, a DWORD length, then the characters with no terminator;
  // "Vector" takes 2 + 4 + 6 = 12 bytes.
  Bin& Name(const std::string& s) {
    W(1).D((uint32_t)s.size());
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

TEST(XFileReader, BinaryDoublesAndLongStringTerminators) {
  // A 64-bit-float file: a Vector of three doubles, then a TextureFilename whose string ends
  // in a 32-bit terminator.
  Bin f("xof 0302bin 0064");
  // The 3 is the list's count, the three doubles that follow.
  f.Name("Vector").W(10).W(7).D(3);
  for (double d : {1.5, -2.0, 1e10}) {
    uint64_t bits;
    memcpy(&bits, &d, 8);
    // Each double's 64 bits are written as its low DWORD then its high DWORD, eight little-endian
    // bytes, as the 0064 float size of the header asks.
    f.D((uint32_t)bits).D((uint32_t)(bits >> 32));
  }
  f.W(11);
  f.Name("TextureFilename").W(10).W(2).D(5);
  // The string's characters go in one by one with no terminator; the terminator comes next as a
  // separate 32-bit value.
  for (char c : std::string("a.png")) f.b.push_back((uint8_t)c);
  f.D(20).W(11);
  Document doc;
  ASSERT_TRUE(Parse(&doc, f.b));
  ASSERT_EQ(doc.Objects().size(), 2u);
  // The doubles are stored by the reader as 4-byte floats, since Floats reads the member as
  // floats: 1.5 stays 1.5.
  EXPECT_EQ(Floats(doc, *doc.Objects()[0], "x"), (std::vector<float>{1.5f}));
  // 1e10 survives narrowing only as the nearest float, 1e10f.
  EXPECT_EQ(Floats(doc, *doc.Objects()[0], "z"), (std::vector<float>{1e10f}));
  uint32_t n = 0;
  const uint8_t* p = doc.Member(*doc.Objects()[1], "filename", &n);
  const char* s;
  memcpy(&s, p, sizeof(s));
  EXPECT_STREQ(s, "a.png");
}

// Raw deflate of data, optionally with a preset dictionary (the MSZIP history).
std::vector<uint8_t> Deflate(const std::string& data, const std::string& dictionary) {
  z_stream z;
  memset(&z, 0, sizeof(z));
  // Negative window bits give raw deflate with no zlib header or checksum; level 9 is the
  // strongest.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The dictionary must be set before any input so back-references of this block can reach into
  // the previous block's bytes.
  if (!dictionary.empty()) deflateSetDictionary(&z, (const Bytef*)dictionary.data(), (uInt)dictionary.size());
  // Sized to deflateBound plus slack so the single Z_FINISH call below finishes in one pass.
  std::vector<uint8_t> out(deflateBound(&z, (uLong)data.size()) + 64);
  z.next_in = (Bytef*)data.data();
  z.avail_in = (uInt)data.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  deflate(&z, Z_FINISH);
  // Trims the buffer to the bytes deflate actually wrote.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// A block is the 16-bit plain size, the 16-bit size of the rest counting the 2-byte "CK"
// signature, then "CK" and the deflate data: 20 plain bytes packed to 18 give 14 00 14 00.
void AddBlock(std::vector<uint8_t>* f, const std::string& plain, const std::vector<uint8_t>& packed) {
  uint16_t a = (uint16_t)plain.size(), b = (uint16_t)(packed.size() + 2);
  f->push_back((uint8_t)a);
  f->push_back((uint8_t)(a >> 8));
  f->push_back((uint8_t)b);
  f->push_back((uint8_t)(b >> 8));
  f->push_back('C');
  f->push_back('K');
  f->insert(f->end(), packed.begin(), packed.end());
}

TEST(XFileReader, CompressedBlocksKeepTheDeflateHistory) {
  // The second block is compressed against the first as its history: it only inflates with
  // the first block's bytes as dictionary.
  std::string body = "\nFrame A { Frame B { } }\nFrame C { }\n";
  // The cut at byte 20 falls just after Frame B's opening brace, so B's braces are split across
  // the two blocks.
  std::string first = body.substr(0, 20), second = body.substr(20);
  std::vector<uint8_t> f;
  const char* head = "xof 0303tzip0032";
  f.assign(head, head + 16);
  // The DWORD after the header is the uncompressed file size, header included.
  uint32_t total = (uint32_t)body.size() + 16;
  for (int k = 0; k < 4; ++k) f.push_back((uint8_t)(total >> (8 * k)));
  AddBlock(&f, first, Deflate(first, ""));
  // The second block is packed with the first block's plain text as its preset dictionary.
  AddBlock(&f, second, Deflate(second, first));
  Document doc;
  ASSERT_TRUE(Parse(&doc, f));
  EXPECT_NE(Find(doc, "B"), nullptr);
  EXPECT_NE(Find(doc, "C"), nullptr);
}

TEST(XFileReader, LargeFilesSpanSeveralCompressedBlocks) {
  std::string text = "xof 0303txt 0032\nMesh Big {\n 6000;\n";
  // 6000 vertex lines of three values each, separated by commas, with a semicolon after the last.
  for (int i = 0; i < 6000; ++i) text += std::to_string(i) + ";" + std::to_string(i % 7) + ".5;0;" + (i < 5999 ? "," : ";") + "\n";
  // One triangle closes the mesh so the file parses as a whole Mesh.
  text += " 1; 3;0,1,2;;\n}\n";
  // Convert does the splitting into blocks itself; the test only checks the result reads back
  // alike.
  std::vector<uint8_t> z = xfile::Convert(text.data(), text.size(), Form::kTextZip);
  ASSERT_GT(z.size(), 16u);
  Document a, b;
  ASSERT_TRUE(Parse(&a, text));
  ASSERT_TRUE(Parse(&b, z));
  EXPECT_EQ(Canonical(a), Canonical(b));
  // AddBlock writes the plain size in 16 bits, so text over 65536 bytes cannot fit in one block.
  EXPECT_GT(text.size(), 65536u);  // at least three blocks
}

TEST(XFileReader, MalformedFilesAreRefusedWithALogLine) {
  std::string base = "xof 0303txt 0032\n";
  std::string deep = base;
  // 200 nested anonymous frames, to pass the reader's nesting limit.
  for (int i = 0; i < 200; ++i) deep += "Frame {";
  for (int i = 0; i < 200; ++i) deep += "}";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no header", "Frame A { }"},
      {"unknown form", "xof 0303abc 0032\nFrame A { }"},
      {"bad float size", "xof 0303txt 0016\nFrame A { }"},
      {"missing brace", base + "Frame A { Frame B { }"},
      {"count beyond the data", base + "Mesh M { 100; 0;0;0;; 0;; }"},
      {"float for a DWORD", base + "Mesh M { 1.5; 0;0;0;; 0;; }"},
      {"string for a float", base + "Vector V { \"x\"; 0; 0; }"},
      {"unterminated string", base + "TextureFilename T { \"abc; }"},
      {"bad GUID", base + "template T { <1234> DWORD a; }"},
      {"template of an unknown type", base + "template T { <11111111-2222-3333-4444-555555555555> Nope a; }"},
      {"array size naming no member", base + "template T { <11111111-2222-3333-4444-555555555555> array DWORD a[n]; }"},
      {"stray data in an object", base + "Frame A { 12 }"},
      {"nesting too deep", deep},
      {"bad compressed block", std::string("xof 0303tzip0032") + std::string("\x10\0\0\0\x05\0\x09\0XYabcdefg", 17)},
      {"compressed block shorter than stated",
       std::string("xof 0303tzip0032") + std::string("\x10\0\0\0\xff\0\x04\0CK\x03\0", 12)},
  };
  // Each case captures stderr, must fail, must log a line with the reader's prefix, and must leave
  // no objects behind from a partial parse.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    Document doc;
    bool ok = doc.Parse(c.bytes.data(), c.bytes.size());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(err.find("D3DX: X file: "), std::string::npos) << c.what;
    EXPECT_TRUE(doc.Objects().empty()) << c.what;
  }
}

TEST(XFileReader, CutAndFlippedFilesNeverReadOutside) {
  // Every prefix and every single-byte change of every form either parses or is refused;
  // the sanitizers catch any read outside the buffer.
  testing::internal::CaptureStderr();
  int parsed = 0, refused = 0;
  for (const std::vector<uint8_t>& full : XAllForms(kSkinnedX)) {
    // n runs to full.size() inclusive, so the empty file and the whole file are both tried.
    for (size_t n = 0; n <= full.size(); ++n) {
      // The prefix lives in its own exactly sized vector so a read one byte past its end leaves
      // the allocation and the sanitizer sees it.
      std::vector<uint8_t> cut(full.begin(), full.begin() + (long)n);  // own buffer: exact bounds
      Document doc;
      (doc.Parse(cut.data(), cut.size()) ? parsed : refused)++;
    }
    for (size_t i = 0; i < full.size(); ++i) {
      std::vector<uint8_t> flipped = full;
      // Inverts all eight bits of one byte at a time, every byte of the file in turn.
      flipped[i] ^= 0xFF;
      Document doc;
      (doc.Parse(flipped.data(), flipped.size()) ? parsed : refused)++;
    }
  }
  // The refusals' log lines are discarded.
  testing::internal::GetCapturedStderr();
  // Both outcomes must occur: neither every damaged file accepted nor every one refused.
  EXPECT_GT(parsed, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
