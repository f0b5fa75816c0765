/*
 * Reads and writes the byte form of sprite files. The reader walks the buffer through a Cursor
 * that hands out only spans lying wholly inside it, decodes little-endian fields with the
 * U16/U32/F32 helpers, and refuses bad counts, names and indices as it goes. The writer builds the
 * bytes in one vector. A section lambda appends each section and records where it starts. Once
 * every position is known, it patches the version-3 section table and each animation record's
 * script offset and length. In version 3 the scripts are placed before the sections; in older
 * versions they come after them.
 */
#include "sprite/sprite_file.h"

#include <cstring>

namespace {

// Row 1 is the 3-D family and row 0 the flat one; the column is the version index returned by
// SpriteFile_MagicVersion.
const char* const kMagics[2][4] = {
    {"QJA2", "QJA3", "QJA4", "QJA5"},
    {"QJX0", "QJX3", "QJX4", "QJX5"},
};

// Little-endian decoders; byte 0 is the lowest. F32 copies the 32-bit pattern into a float
// unchanged.
uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
int16_t I16(const uint8_t* p) { return (int16_t)U16(p); }
uint32_t U32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }
float F32(const uint8_t* p) {
  uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// A bounded view of the file: every section is checked to lie wholly inside it before it is
// read. Lengths are 64-bit so that a count times a record size cannot wrap.
class Cursor {
 public:
  // emptyAnywhere: a section of no bytes is taken wherever its offset points (nothing is read
  // there); otherwise its offset too must lie inside the file.
  Cursor(const uint8_t* data, uint64_t size, bool emptyAnywhere)
      : data_(data), size_(size), emptyAnywhere_(emptyAnywhere) {}
  // May move beyond the end of the file; Take then refuses any span there, except an empty one
  // under emptyAnywhere.
  void Seek(uint64_t offset) { pos_ = offset; }
  uint64_t Pos() const { return pos_; }
  // The next `length` bytes, or null when they do not lie inside the file.
  const uint8_t* Take(uint64_t length) {
    // An empty span under emptyAnywhere yields a pointer that is never dereferenced (every loop
    // over it runs zero times), and the position stays put.
    if (length == 0 && emptyAnywhere_) return data_;
    // Tests pos_ > size_ first so that size_ - pos_ cannot wrap: size 100, pos 96, length 8 gives
    // 4 < 8 and null.
    if (pos_ > size_ || size_ - pos_ < length) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += length;
    return p;
  }

 private:
  const uint8_t* data_;
  uint64_t size_;
  bool emptyAnywhere_;
  uint64_t pos_ = 0;
};

// A text stored in a fixed field; false when it has no NUL inside the field.
bool FieldText(const uint8_t* p, size_t field, std::string* out) {
  // The search is bounded by the field, so a 252-byte name with no NUL is refused instead of
  // running into the next record.
  const void* nul = std::memchr(p, 0, field);
  if (!nul) return false;
  out->assign(reinterpret_cast<const char*>(p), (size_t)(static_cast<const uint8_t*>(nul) - p));
  return true;
}

// Put16 and Put32 overwrite bytes already in the vector, so it must be large enough; Append16 and
// Append32 grow it.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
void Append16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void Append32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}
void AppendF32(std::vector<uint8_t>& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Append32(b, u);
}

}  // namespace

int SpriteFile_MagicVersion(const void* magic, bool* is3D) {
  if (!magic) return -1;
  // Returns the column of the first matching row; is3D may be null when only the version is
  // wanted.
  for (int family = 1; family >= 0; --family)
    for (int v = 0; v < 4; ++v)
      if (std::memcmp(magic, kMagics[family][v], 4) == 0) {
        if (is3D) *is3D = family == 1;
        return v;
      }
  return -1;
}

const char* SpriteFile_MagicFor(bool is3D, int version) {
  if (version < 0 || version > 3) return nullptr;
  return kMagics[is3D ? 1 : 0][version];
}

bool SpriteFile_Read(const void* data, size_t size, uint32_t flags, SpriteFileData* out) {
  // With at least 12 bytes present, the header Take below cannot return null.
  if (!data || !out || size < kSpriteHeaderSize) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const bool emptyAnywhere = (flags & SPRITE_READ_EMPTY_ANYWHERE) != 0;
  Cursor cur(bytes, size, emptyAnywhere);
  *out = SpriteFileData();
  const uint8_t* h = cur.Take(kSpriteHeaderSize);
  std::memcpy(out->magic, h, 4);
  out->version = SpriteFile_MagicVersion(h, &out->is3D);
  if (out->version < 0) return false;
  // Counts are signed 16-bit, so a stored value of 0x8000 or more reads as negative and is refused
  // on the next line.
  int32_t textureCount = I16(h + 4), partCount = I16(h + 6), pageCount = I16(h + 8), animeCount = I16(h + 10);
  if (textureCount < 0 || partCount < 0 || pageCount < 0 || animeCount < 0) return false;
  out->pageCount = pageCount;

  uint32_t table[SPRITE_SECTION_COUNT] = {};
  const bool v3 = out->version == 3;
  if (v3) {
    const uint8_t* t = cur.Take(kSpriteSectionTableSize);
    if (!t) return false;
    // The table is 24 bytes, four bytes then five offsets, so entry i lies at t + 4 + 4*i; the
    // writer stores the table size in those first four bytes.
    for (int i = 0; i < SPRITE_SECTION_COUNT; ++i) table[i] = U32(t + 4 + 4 * i);
    // In versions 0 to 2 no seek happens: each section continues where the previous one ended.
    cur.Seek(table[SPRITE_SECTION_TEXTURES]);
  }

  // Textures.
  const uint8_t* p = cur.Take((uint64_t)textureCount * kSpriteTextureRecordSize);
  // Null when the block does not fit: 3 textures need 768 bytes from the cursor.
  if (!p) return false;
  out->textures.resize((size_t)textureCount);
  for (int32_t i = 0; i < textureCount; ++i, p += kSpriteTextureRecordSize) {
    SpriteTextureRecord& t = out->textures[(size_t)i];
    if (!FieldText(p, kSpriteTextureNameSize, &t.name)) return false;
    t.blendLevel = (int32_t)U32(p + kSpriteTextureNameSize);
  }

  // Page points.
  if (v3) cur.Seek(table[SPRITE_SECTION_POINTS]);
  // Version 1 has two 8-byte slots per page. An empty first slot drops the page's second slot too.
  // Version 0 leaves points empty.
  if (out->version == 1) {
    p = cur.Take((uint64_t)pageCount * 8);
    if (!p) return false;
    out->points.resize((size_t)pageCount);
    for (int32_t i = 0; i < pageCount; ++i, p += 8) {
      uint32_t a = U32(p), b = U32(p + 4);
      if (a == kSpriteEmptyPoint) continue;
      out->points[(size_t)i].push_back(a);
      if (b != kSpriteEmptyPoint) out->points[(size_t)i].push_back(b);
    }
  } else if (out->version >= 2) {
    out->points.resize((size_t)pageCount);
    for (int32_t i = 0; i < pageCount; ++i) {
      p = cur.Take(4);
      if (!p) return false;
      uint32_t n = U32(p);
      p = cur.Take((uint64_t)n * 4);
      if (!p) return false;
      std::vector<uint32_t>& pts = out->points[(size_t)i];
      pts.resize(n);
      for (uint32_t k = 0; k < n; ++k) pts[k] = U32(p + 4 * k);
    }
  }

  // Parts.
  if (v3) cur.Seek(table[SPRITE_SECTION_PARTS]);
  p = cur.Take((uint64_t)partCount * kSpritePartRecordSize);
  if (!p) return false;
  out->parts.resize((size_t)partCount);
  // Counts the parts of each page, so that an extra's part index can be checked against its own
  // page.
  std::vector<uint32_t> partsOfPage((size_t)pageCount, 0);
  for (int32_t i = 0; i < partCount; ++i, p += kSpritePartRecordSize) {
    SpritePartRecord& r = out->parts[(size_t)i];
    r.texture = U16(p);
    r.page = U16(p + 2);
    r.sourceX = I16(p + 4);
    r.sourceY = I16(p + 6);
    r.width = I16(p + 8);
    r.height = I16(p + 10);
    r.offsetX = I16(p + 12);
    r.offsetY = I16(p + 14);
    const bool inRange = r.page < pageCount && r.texture < textureCount;
    // Under SPRITE_READ_ANY_PART_INDEX an out-of-range part is kept. It adds to partsOfPage only
    // when its page exists.
    if (!inRange && !(flags & SPRITE_READ_ANY_PART_INDEX)) return false;
    if (r.page < pageCount) ++partsOfPage[r.page];
  }
  // Versions 0 to 2 have their animation records right after the parts.
  const uint64_t afterParts = cur.Pos();

  // Part extras.
  if (v3 && (flags & SPRITE_READ_EXTRAS)) {
    cur.Seek(table[SPRITE_SECTION_EXTRAS]);
    p = cur.Take(4);
    if (!p) return false;
    uint32_t n = U32(p);
    p = cur.Take((uint64_t)n * kSpritePartExtraSize);
    if (!p) return false;
    out->extras.resize(n);
    for (uint32_t i = 0; i < n; ++i, p += kSpritePartExtraSize) {
      SpritePartExtra& e = out->extras[i];
      e.page = U16(p);
      e.part = U16(p + 2);
      for (int k = 0; k < 3; ++k) {
        e.rotation[k] = F32(p + 4 + 4 * k);
        e.scale[k] = F32(p + 16 + 4 * k);
      }
      // Checked after decoding: a page holding 3 parts accepts part indices 0 to 2.
      if (e.page >= pageCount || e.part >= partsOfPage[e.page]) return false;
    }
  }

  // Animations; their script texts lie anywhere in the file.
  cur.Seek(v3 ? table[SPRITE_SECTION_ANIMES] : afterParts);
  p = cur.Take((uint64_t)animeCount * kSpriteAnimeRecordSize);
  if (!p) return false;
  out->animes.resize((size_t)animeCount);
  for (int32_t i = 0; i < animeCount; ++i, p += kSpriteAnimeRecordSize) {
    SpriteAnimeRecord& a = out->animes[(size_t)i];
    if (!FieldText(p, kSpriteLabelSize, &a.label)) return false;
    a.scriptOffset = U16(p + 32);
    a.scriptLength = U16(p + 34);
    // The script text is checked against the whole buffer, not the cursor. Without the flag, a
    // zero-length script still needs its offset to be no greater than the file size.
    if (a.scriptLength == 0 && emptyAnywhere) continue;  // an empty script, wherever it points
    if ((uint64_t)a.scriptOffset + a.scriptLength > size) return false;
    a.script.assign(reinterpret_cast<const char*>(bytes + a.scriptOffset), a.scriptLength);
  }
  return true;
}

bool SpriteFile_Write(const SpriteFileData& d, const SpriteFileLayout& layout, std::vector<uint8_t>* out,
                      std::string* error) {
  // Returns false after storing the reason. Because it captures by reference, the section lambda
  // can also return it.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!out) return fail("no output");
  const char* magic = SpriteFile_MagicFor(d.is3D, d.version);
  if (!magic) return fail("version must be 0 to 3");
  // 32767 is the largest count the reader accepts as a signed 16-bit value.
  if (d.textures.size() > 32767 || d.parts.size() > 32767 || d.animes.size() > 32767 || d.pageCount < 0 ||
      d.pageCount > 32767)
    return fail("a count lies outside 0..32767");
  const bool v3 = d.version == 3;
  // Fewer point lists than pages are allowed; the missing pages are written as having no points.
  if (d.version >= 1 && d.points.size() > (size_t)d.pageCount) return fail("points given for pages beyond the page count");
  if (!v3 && !d.extras.empty()) return fail("part extras need a version-3 file");
  bool seen[SPRITE_SECTION_COUNT] = {};
  for (int s : layout.order) {
    // The order has five slots and may repeat none, so every section appears exactly once.
    if (s < 0 || s >= SPRITE_SECTION_COUNT || seen[s]) return fail("the section order must name each section once");
    seen[s] = true;
  }

  std::vector<uint8_t>& b = *out;
  // The header starts zeroed and only its counts are patched in. A version-3 file grows by the
  // 24-byte table, whose offsets are filled in only after all sections exist.
  b.assign(kSpriteHeaderSize, 0);
  std::memcpy(b.data(), magic, 4);
  Put16(b, 4, (uint16_t)d.textures.size());
  Put16(b, 6, (uint16_t)d.parts.size());
  Put16(b, 8, (uint16_t)d.pageCount);
  Put16(b, 10, (uint16_t)d.animes.size());
  if (v3) {
    b.resize(kSpriteHeaderSize + kSpriteSectionTableSize, 0);
    Put32(b, 12, kSpriteSectionTableSize);
  }

  // Script texts: in a version-3 file right after the section table, so that they stay within
  // reach of their 16-bit offsets whatever the sections hold; otherwise after the sections.
  std::vector<uint16_t> scriptOffsets(d.animes.size());
  auto writeScripts = [&]() -> bool {
    for (size_t i = 0; i < d.animes.size(); ++i) {
      // Each start offset and each length must fit 16 bits.
      if (b.size() > 0xFFFF || d.animes[i].script.size() > 0xFFFF) return false;
      scriptOffsets[i] = (uint16_t)b.size();
      b.insert(b.end(), d.animes[i].script.begin(), d.animes[i].script.end());
    }
    return true;
  };
  // In version 3 the scripts start at byte 36, right after the table, before any section can push
  // them past 65535.
  if (v3 && !writeScripts()) return fail("a script text lies beyond the first 65535 bytes");

  uint32_t offsets[SPRITE_SECTION_COUNT] = {};
  size_t animeRecordsAt = 0;
  auto section = [&](int s) -> bool {
    offsets[s] = (uint32_t)b.size();
    switch (s) {
      case SPRITE_SECTION_TEXTURES:
        for (const SpriteTextureRecord& t : d.textures) {
          // A name must leave at least one NUL inside its 252-byte field, as the reader demands,
          // so at most 251 characters fit.
          if (t.name.size() >= kSpriteTextureNameSize) return fail("texture name too long: " + t.name);
          size_t at = b.size();
          b.resize(at + kSpriteTextureRecordSize, 0);
          std::memcpy(&b[at], t.name.data(), t.name.size());
          Put32(b, at + kSpriteTextureNameSize, (uint32_t)t.blendLevel);
        }
        return true;
      case SPRITE_SECTION_POINTS:
        if (d.version == 0) return true;
        for (int32_t page = 0; page < d.pageCount; ++page) {
          static const std::vector<uint32_t> none;
          const std::vector<uint32_t>& pts = (size_t)page < d.points.size() ? d.points[(size_t)page] : none;
          if (d.version == 1) {
            if (pts.size() > kSpriteV1PointSlots) return fail("a version-1 page holds at most two points");
            for (const uint32_t pt : pts)
              if (pt == kSpriteEmptyPoint) return fail("the point (32767, 32767) cannot be stored in a version-1 file");
            Append32(b, pts.size() > 0 ? pts[0] : kSpriteEmptyPoint);
            Append32(b, pts.size() > 1 ? pts[1] : kSpriteEmptyPoint);
          } else {
            Append32(b, (uint32_t)pts.size());
            for (uint32_t pt : pts) Append32(b, pt);
          }
        }
        return true;
      case SPRITE_SECTION_PARTS:
        for (const SpritePartRecord& r : d.parts) {
          Append16(b, r.texture);
          Append16(b, r.page);
          Append16(b, (uint16_t)r.sourceX);
          Append16(b, (uint16_t)r.sourceY);
          Append16(b, (uint16_t)r.width);
          Append16(b, (uint16_t)r.height);
          Append16(b, (uint16_t)r.offsetX);
          Append16(b, (uint16_t)r.offsetY);
        }
        return true;
      case SPRITE_SECTION_EXTRAS:
        if (!v3) return true;
        Append32(b, (uint32_t)d.extras.size());
        for (const SpritePartExtra& e : d.extras) {
          Append16(b, e.page);
          Append16(b, e.part);
          for (float f : e.rotation) AppendF32(b, f);
          for (float f : e.scale) AppendF32(b, f);
        }
        return true;
      case SPRITE_SECTION_ANIMES:
        // Animation records get only their labels here. The script offset and length at +32 and
        // +34 are patched at the end, once the scripts' positions are known.
        animeRecordsAt = b.size();
        for (const SpriteAnimeRecord& a : d.animes) {
          if (a.label.size() >= kSpriteLabelSize) return fail("label too long: " + a.label);
          b.resize(b.size() + kSpriteAnimeRecordSize, 0);
          std::memcpy(&b[b.size() - kSpriteAnimeRecordSize], a.label.data(), a.label.size());
        }
        return true;
    }
    return false;
  };
  if (v3) {
    for (int s : layout.order)
      if (!section(s)) return false;
  } else {
    // Versions 0 to 2 use the fixed order with no extras section, and their scripts follow the
    // animation records.
    for (int s : {SPRITE_SECTION_TEXTURES, SPRITE_SECTION_POINTS, SPRITE_SECTION_PARTS, SPRITE_SECTION_ANIMES})
      if (!section(s)) return false;
    if (!writeScripts()) return fail("a script text lies beyond the first 65535 bytes");
  }
  // Table entry s lies at 16 + 4*s, after the size word at offset 12.
  if (v3)
    for (int s = 0; s < SPRITE_SECTION_COUNT; ++s) Put32(b, 16 + 4 * s, offsets[s]);
  for (size_t i = 0; i < d.animes.size(); ++i) {
    size_t at = animeRecordsAt + i * kSpriteAnimeRecordSize;
    Put16(b, at + 32, scriptOffsets[i]);
    Put16(b, at + 34, (uint16_t)d.animes[i].script.size());
  }
  return true;
}
