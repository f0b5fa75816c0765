// X files: the reader of the text ("txt "), binary ("bin ") and MSZIP-compressed ("tzip",
// "bzip") forms, the data-object interface handed to the program's user-data loaders, and a
// writer of the same content in every form (tools and tests).
//
// Rules this implementation keeps (the loaders in mesh.h and the program rely on them):
// - A file is "xof " + version "0302"/"0303" + form + float size "0032"/"0064". Compressed
//   forms hold, after the 16-byte header, a 32-bit size (the decompressed size plus 16; read
//   and ignored) and blocks {16-bit decompressed size (at most 32768), 16-bit compressed size
//   counting the "CK" signature, "CK", raw deflate data}; the deflate history carries over
//   from one block to the next. Every block must inflate to exactly its stated size.
// - The standard templates (Header, Vector, Coords2d, Matrix4x4, ColorRGBA, ColorRGB,
//   IndexedColor, Boolean, Boolean2d, MaterialWrap, TextureFilename, Material, MeshFace,
//   MeshFaceWraps, MeshTextureCoords, MeshNormals, MeshVertexColors, MeshMaterialList, Mesh,
//   FrameTransformMatrix, Frame, FloatKeys, TimedFloatKeys, AnimationKey, AnimationOptions,
//   Animation, AnimationSet, XSkinMeshHeader, VertexDuplicationIndices, SkinWeights,
//   AnimTicksPerSecond) are known without being declared; a file's own template declaration
//   of the same name replaces the built-in one for the data that follows it. Objects are
//   recognised by the GUID of their template. Primitive type names and the keywords
//   "template" and "array" are matched without regard to case.
// - A data object's member values are stored packed, in template order, without padding:
//   WORD/SWORD 2 bytes, DWORD/SDWORD 4, CHAR/UCHAR/BYTE 1, FLOAT 4 (a file of 64-bit floats is
//   narrowed), DOUBLE 8, and every string type as one `const char*` pointing at the
//   NUL-terminated text (valid while the document lives). Arrays are stored element after
//   element; an array's size is a number or an earlier member of the same template instance.
// - Text numbers with a point or an exponent are floats, others integers; an integer is
//   accepted where a float is expected, never the other way round. The separators ',' and
//   ';' between values carry no meaning and may be doubled or missing.
// - An object whose template is unknown is skipped whole (brace matching). A reference
//   "{ name }" or "{ <guid> }" inside an object is kept as a child reference; it resolves to
//   the first object of that name (or id) anywhere in the file, in file order.
// - Malformed input (a count larger than the data, a value of the wrong kind, a missing
//   brace, a bad compressed block, nesting deeper than 128 levels) rejects the whole file
//   with one line "D3DX: ..." on stderr; the reader never reads outside the given bytes and
//   never allocates ahead of the values actually present.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

// ---------------------------------------------------------------------------------------
// Template identifiers of the standard templates.
extern const GUID TID_D3DRMHeader;
extern const GUID TID_D3DRMVector;
extern const GUID TID_D3DRMCoords2d;
extern const GUID TID_D3DRMMatrix4x4;
extern const GUID TID_D3DRMColorRGBA;
extern const GUID TID_D3DRMColorRGB;
extern const GUID TID_D3DRMIndexedColor;
extern const GUID TID_D3DRMTextureFilename;
extern const GUID TID_D3DRMMaterial;
extern const GUID TID_D3DRMMeshFace;
extern const GUID TID_D3DRMMeshTextureCoords;
extern const GUID TID_D3DRMMeshNormals;
extern const GUID TID_D3DRMMeshVertexColors;
extern const GUID TID_D3DRMMeshMaterialList;
extern const GUID TID_D3DRMMesh;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFloatKeys;
extern const GUID TID_D3DRMTimedFloatKeys;
extern const GUID TID_D3DRMAnimationKey;
extern const GUID TID_D3DRMAnimationOptions;
extern const GUID TID_D3DRMAnimation;
extern const GUID TID_D3DRMAnimationSet;
extern const GUID DXFILEOBJ_XSkinMeshHeader;
extern const GUID DXFILEOBJ_VertexDuplicationIndices;
extern const GUID DXFILEOBJ_SkinWeights;
extern const GUID DXFILEOBJ_AnimTicksPerSecond;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// ---------------------------------------------------------------------------------------
// The data objects handed to the program's user-data loaders. They live for the duration of
// the loader call that receives them.
struct IDirectXFileObject {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // The object's name (empty when it has none). With a null name only the size (bytes with
  // the terminating NUL) is reported; a buffer too small answers E_INVALIDARG.
  virtual HRESULT GetName(char* name, DWORD* size) = 0;
  // The object's own id (all zero when the file gives none).
  virtual HRESULT GetId(GUID* id) = 0;

 protected:
  virtual ~IDirectXFileObject() = default;
};

struct IDirectXFileData : public IDirectXFileObject {
  // The packed bytes of one top-level member of the object's template (by exact name), or of
  // the whole object with a null member. An unknown member answers E_INVALIDARG.
  virtual HRESULT GetData(const char* member, DWORD* size, void** data) = 0;
  virtual HRESULT GetType(const GUID** type) = 0;
  // The next child object (references are handed out resolved); S_FALSE and null after the
  // last one. The caller releases what it gets.
  virtual HRESULT GetNextObject(IDirectXFileData** child) = 0;
};
typedef IDirectXFileData* LPDIRECTXFILEDATA;

// ---------------------------------------------------------------------------------------
// The document model of the reader and writer.
namespace xfile {

enum class Prim : uint8_t { kNone, kWord, kDword, kFloat, kDouble, kChar, kUchar, kSword, kSdword, kString };

// The number of bytes a primitive takes in a data object's packed values.
uint32_t PrimSize(Prim p);

struct Dim {
  uint32_t fixed = 0;  // the size when member < 0
  int member = -1;     // index of the earlier member holding the size
};

struct MemberDef {
  std::string name;
  Prim prim = Prim::kNone;  // kNone: a template-typed member
  int templ = -1;           // template index when prim is kNone
  std::vector<Dim> dims;    // empty: not an array
};

struct TemplateDef {
  std::string name;
  GUID guid{};
  bool hasGuid = false;
  enum Restriction { kClosed, kOpen, kRestricted } restriction = kClosed;
  std::vector<std::string> allowed;  // names of a restricted template
  std::vector<MemberDef> members;
};

struct DataObject;

struct Child {
  std::unique_ptr<DataObject> object;  // an object, or null for a reference
  std::string refName;
  GUID refId{};
  bool refHasId = false;
  const DataObject* target = nullptr;  // a reference's resolved object (null when unresolved)
  const DataObject* Get() const { return object ? object.get() : target; }
};

struct DataObject {
  int templ = -1;
  std::string name;
  GUID id{};
  bool hasId = false;
  std::vector<uint8_t> data;  // packed member values
  struct Span {
    uint32_t offset, size;
  };
  std::vector<Span> members;        // one per top-level template member
  std::vector<std::unique_ptr<char[]>> strings;  // the texts the string pointers in data point at
  std::vector<Child> children;
};

enum class Form { kText, kBinary, kTextZip, kBinaryZip };

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Reads a whole file; false (one stderr line, the document left empty) when malformed.
  bool Parse(const void* data, size_t size);

  // Templates by index: the built-in ones first, then the file's declarations in order.
  size_t TemplateCount() const { return builtins_->size() + own_.size(); }
  const TemplateDef& Template(int i) const {
    return (size_t)i < builtins_->size() ? (*builtins_)[(size_t)i] : own_[(size_t)i - builtins_->size()];
  }
  // The templates the file declared, in order.
  const std::vector<TemplateDef>& Declared() const { return own_; }
  const TemplateDef& TemplateOf(const DataObject& o) const { return Template(o.templ); }
  const GUID& TypeOf(const DataObject& o) const { return Template(o.templ).guid; }
  const std::vector<std::unique_ptr<DataObject>>& Objects() const { return top_; }
  // The bytes of a top-level member by name (null when there is none); size gets its length.
  const uint8_t* Member(const DataObject& o, const char* name, uint32_t* size) const;
  // The index of a template by name (without regard to case; the latest declaration), or -1.
  int FindTemplate(std::string_view name) const;
  bool IsBinary() const { return binary_; }

 private:
  friend class Parser;
  const std::vector<TemplateDef>* builtins_;
  std::vector<TemplateDef> own_;
  std::vector<std::unique_ptr<DataObject>> top_;
  bool binary_ = false;
};

// Writes a document's templates (the ones the file declared) and objects in the given form,
// with 32-bit floats.
std::vector<uint8_t> Write(const Document& doc, Form form);
// Parses text X content and writes it again in the given form; empty when it does not parse.
std::vector<uint8_t> Convert(const void* data, size_t size, Form form);

}  // namespace xfile

// Wraps a document object for a user-data loader (one reference; the caller releases it).
IDirectXFileData* XFile_WrapObject(const xfile::Document* doc, const xfile::DataObject* object);
