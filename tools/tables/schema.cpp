// Field lists of every record type, taken from the game's record structs.
#include "schema.h"

#include <cstddef>
#include <strings.h>

#include "rules/action_records.h"
#include "rules/unit_records.h"
#include "rules/visual_records.h"

namespace {

// Builds a FIELD from its offset and type. count and rows default to 1, which marks a scalar.
// stride keeps the struct default of 4, which matches every 4-byte numeric type below.
FIELD Num(const char* name, uint32_t offset, FIELD_TYPE type, uint32_t count = 1,
          uint32_t rows = 1) {
  FIELD f;
  f.name = name;
  f.offset = offset;
  f.type = type;
  f.count = count;
  f.rows = rows;
  return f;
}
// One shorthand per FIELD_TYPE. Only U passes rows, for a two-level array such as the gem
// "abilities": 3 rows of 3 u32 make 9 elements, 36 bytes at stride 4.
FIELD I(const char* n, uint32_t o, uint32_t c = 1) { return Num(n, o, FIELD_I32, c); }
FIELD U(const char* n, uint32_t o, uint32_t c = 1, uint32_t r = 1) {
  return Num(n, o, FIELD_U32, c, r);
}
// Flag and mask words are always single values, so H takes no count.
FIELD H(const char* n, uint32_t o) { return Num(n, o, FIELD_HEX); }
FIELD F(const char* n, uint32_t o, uint32_t c = 1) { return Num(n, o, FIELD_F32, c); }
// For texts, count holds the byte length of the fixed Shift-JIS field, not an element count.
// T("name", o, 32) covers 32 bytes starting at o, whatever the UTF-8 length of the text.
FIELD T(const char* n, uint32_t o, uint32_t size) {
  FIELD f = Num(n, o, FIELD_TEXT);
  f.count = size;
  return f;
}
// A group is count elements of stride bytes each, and the sub-field offsets are relative to the
// start of each element. The "drops" group below is 4 BtDrop elements, and each element repeats
// the id, kind, count and probability layout.
FIELD G(const char* n, uint32_t o, uint32_t count, uint32_t stride, std::vector<FIELD> sub) {
  FIELD f = Num(n, o, FIELD_GROUP, count);
  f.stride = stride;
  f.sub = std::move(sub);
  return f;
}

// Offsets are shifted by base so the head could sit inside a larger struct. Both callers pass 0,
// so the unit head starts each BtPlayer and BtEnemy record, and the shared fields carry the same
// names in both tables.
std::vector<FIELD> UnitHead(uint32_t base) {
  const uint32_t b = base;
  return {
      I("id", b + offsetof(BtUnitHead, id)),
      I("icon part", b + offsetof(BtUnitHead, iconPart)),
      I("element", b + offsetof(BtUnitHead, element)),
      H("unit flags", b + offsetof(BtUnitHead, unitFlags)),
      T("name", b + offsetof(BtUnitHead, name), 32),
      I("visual id", b + offsetof(BtUnitHead, visualId)),
      I("base level", b + offsetof(BtUnitHead, baseLevel)),
      F("base vitals", b + offsetof(BtUnitHead, baseVitals), 2),
      F("base stats", b + offsetof(BtUnitHead, baseStats), 7),
      F("vital growth", b + offsetof(BtUnitHead, vitalGrowth), 2),
      F("stat growth", b + offsetof(BtUnitHead, statGrowth), 7),
      F("element attack", b + offsetof(BtUnitHead, elementAttack), 6),
      F("element resistance", b + offsetof(BtUnitHead, elementResistance), 6),
      F("radius", b + offsetof(BtUnitHead, radius)),
      F("size", b + offsetof(BtUnitHead, size)),
      F("scale", b + offsetof(BtUnitHead, scale)),
      F("centre offset", b + offsetof(BtUnitHead, centreOffset), 3),
  };
}

// Unlike UnitHead it has no base: the action head always starts the record. It is shared by
// BtMagic, BtTechnique, BtEquip, BtItem and BtAction, so those tables name their common bytes
// alike.
std::vector<FIELD> ActionHead() {
  return {
      I("id", offsetof(BtActionHead, id)),
      I("type", offsetof(BtActionHead, type)),
      H("action flags", offsetof(BtActionHead, actionFlags)),
      T("name", offsetof(BtActionHead, name), 32),
      F("speed modifier", offsetof(BtActionHead, speedModifier)),
      I("reach rules", offsetof(BtActionHead, reachRules), 2),
      H("target mask", offsetof(BtActionHead, targetMask)),
      I("target mode", offsetof(BtActionHead, targetMode)),
      H("damage flags", offsetof(BtActionHead, damageFlags)),
      F("spread range", offsetof(BtActionHead, spreadRange)),
      I("element", offsetof(BtActionHead, element)),
      H("reaction flags", offsetof(BtActionHead, reactionFlags)),
      I("order", offsetof(BtActionHead, order)),
      I("weight", offsetof(BtActionHead, weight)),
      U("affect set", offsetof(BtActionHead, affectSet)),
      U("visual set", offsetof(BtActionHead, visualSet)),
  };
}

// Takes a by value and appends b, giving the shared head fields followed by the table's own
// fields.
std::vector<FIELD> Join(std::vector<FIELD> a, std::vector<FIELD> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Creates one TABLE_SCHEMA per table, 13 in all. The braced form fills table, file, recordSize and
// fields in that order. setRanges, setIds and textsOnly keep their defaults unless they are set on
// a named local before push_back.
std::vector<TABLE_SCHEMA> MakeSchemas() {
  std::vector<TABLE_SCHEMA> s;
  s.push_back({"BtPlayer", "BtPlayer.dat", sizeof(BtPlayer),
               Join(UnitHead(0),
                    {
                        I("initial level", offsetof(BtPlayer, initialLevel)),
                        F("initial gem levels", offsetof(BtPlayer, initialGemLevels), 16),
                        U("initial equipment", offsetof(BtPlayer, initialEquipment), 3),
                        U("unarmed attack", offsetof(BtPlayer, unarmedAttack)),
                        I("deploy row", offsetof(BtPlayer, deployRow)),
                        U("party flag", offsetof(BtPlayer, partyFlag)),
                    })});
  // Enemies add drops as a group, so each of the 4 drop slots appears as a small object rather
  // than as parallel arrays.
  s.push_back({"BtEnemy", "BtEnemy.dat", sizeof(BtEnemy),
               Join(UnitHead(0),
                    {
                        F("elevation", offsetof(BtEnemy, elevation)),
                        U("action sources", offsetof(BtEnemy, actionSources), 4),
                        I("hit sound", offsetof(BtEnemy, hitSound)),
                        I("experience", offsetof(BtEnemy, experience)),
                        F("experience per level", offsetof(BtEnemy, experiencePerLevel)),
                        I("money", offsetof(BtEnemy, money)),
                        G("drops", offsetof(BtEnemy, drops), 4, sizeof(BtDrop),
                          {U("id", offsetof(BtDrop, id)), I("kind", offsetof(BtDrop, kind)),
                           I("count", offsetof(BtDrop, count)),
                           F("probability", offsetof(BtDrop, probability))}),
                    })});
  // Only the id and the 32-byte model name are described. Any other bytes of the record dump as
  // "unused@<offset>" entries when they are not zero.
  s.push_back({"BtObject", "BtObject.dat", sizeof(BtObject),
               {I("id", offsetof(BtObject, id)), T("model name", offsetof(BtObject, modelName), 32)}});
  // "abilities" is the two-level field here: 3 rows of 3 u32.
  s.push_back({"BtGem", "BtGem.dat", sizeof(BtGem),
               {
                   I("id", offsetof(BtGem, id)),
                   H("list mask", offsetof(BtGem, listMask)),
                   T("short name", offsetof(BtGem, shortName), 8),
                   T("name", offsetof(BtGem, name), 48),
                   U("grows", offsetof(BtGem, grows)),
                   I("points to level 2", offsetof(BtGem, pointsToLevel2)),
                   I("points to level 3", offsetof(BtGem, pointsToLevel3)),
                   U("magic", offsetof(BtGem, magic), 3),
                   U("abilities", offsetof(BtGem, abilities), 3, 3),
                   T("description", offsetof(BtGem, description), 512),
               }});
  // BtMagic, BtTechnique, BtEquip and BtItem differ only in what follows the action head. BtEquip
  // places its description before its masks and bonuses, following the struct's offsets.
  s.push_back({"BtMagic", "BtMagic.dat", sizeof(BtMagic),
               Join(ActionHead(),
                    {
                        H("context mask", offsetof(BtMagic, contextMask)),
                        F("MP cost", offsetof(BtMagic, mpCost)),
                        I("casts to level 2", offsetof(BtMagic, castsToLevel2)),
                        I("casts to level 3", offsetof(BtMagic, castsToLevel3)),
                        I("battle event", offsetof(BtMagic, battleEvent)),
                        U("gem id", offsetof(BtMagic, gemId)),
                        T("description", offsetof(BtMagic, description), 128),
                    })});
  s.push_back({"BtTechnique", "BtTechnique.dat", sizeof(BtTechnique),
               Join(ActionHead(),
                    {
                        H("context mask", offsetof(BtTechnique, contextMask)),
                        F("MP cost", offsetof(BtTechnique, mpCost)),
                        I("owner", offsetof(BtTechnique, owner)),
                        I("required level", offsetof(BtTechnique, requiredLevel)),
                        T("description", offsetof(BtTechnique, description), 128),
                    })});
  s.push_back({"BtEquip", "BtEquip.dat", sizeof(BtEquip),
               Join(ActionHead(),
                    {
                        I("slot kind", offsetof(BtEquip, slotKind)),
                        T("description", offsetof(BtEquip, description), 128),
                        H("user mask", offsetof(BtEquip, userMask)),
                        U("visual id", offsetof(BtEquip, visualId)),
                        I("fixed sockets", offsetof(BtEquip, fixedSockets)),
                        I("free sockets", offsetof(BtEquip, freeSockets)),
                        F("vital bonus", offsetof(BtEquip, vitalBonus), 2),
                        F("stat bonus", offsetof(BtEquip, statBonus), 7),
                        F("element attack bonus", offsetof(BtEquip, elementAttackBonus), 6),
                        F("element resistance bonus", offsetof(BtEquip, elementResistanceBonus), 6),
                        I("hit sound", offsetof(BtEquip, hitSound)),
                    })});
  s.push_back({"BtItem", "BtItem.dat", sizeof(BtItem),
               Join(ActionHead(),
                    {
                        H("context mask", offsetof(BtItem, contextMask)),
                        U("consumed", offsetof(BtItem, consumed)),
                    })});
  // A nonzero setRanges marks the table as having set records. A type 1 record lists up to 3
  // [first, end] ranges, and types 2 and 3 list up to 6 ids, in place of the fields that share
  // those bytes.
  TABLE_SCHEMA action{"BtAction", "BtAction.dat", sizeof(BtAction), ActionHead()};
  action.setRanges = 3;
  action.setIds = 6;
  s.push_back(action);
  // The six parameters are six scalar fields 4 bytes apart, not one count-6 field, so each gets
  // its own name in the source. For example, "parameter 3" sits at offsetof(parameter) + 8.
  TABLE_SCHEMA affect{"BtAffect", "BtAffect.dat", sizeof(BtAffect),
                      {
                          I("id", offsetof(BtAffect, id)),
                          I("type", offsetof(BtAffect, type)),
                          I("parameter 1", offsetof(BtAffect, parameter) + 0),
                          I("parameter 2", offsetof(BtAffect, parameter) + 4),
                          I("parameter 3", offsetof(BtAffect, parameter) + 8),
                          I("parameter 4", offsetof(BtAffect, parameter) + 12),
                          I("parameter 5", offsetof(BtAffect, parameter) + 16),
                          I("parameter 6", offsetof(BtAffect, parameter) + 20),
                          I("hit rule", offsetof(BtAffect, hitRule)),
                          F("accuracy factor", offsetof(BtAffect, accuracyFactor)),
                          F("accuracy addend", offsetof(BtAffect, accuracyAddend)),
                      }};
  // BtAffect set records have the same limits as BtAction: 3 ranges or 6 ids.
  affect.setRanges = 3;
  affect.setIds = 6;
  s.push_back(affect);
  // "steps" is a group of 4 BtVisualStep elements, each holding a flag word and a value.
  TABLE_SCHEMA visual{
      "BtVisual",
      "BtVisual.dat",
      sizeof(BtVisual),
      {
          I("id", offsetof(BtVisual, id)),
          I("type", offsetof(BtVisual, type)),
          G("steps", offsetof(BtVisual, steps), 4, sizeof(BtVisualStep),
            {H("step flags", offsetof(BtVisualStep, flags)), I("value", offsetof(BtVisualStep, value))}),
          H("visual flags", offsetof(BtVisual, visualFlags)),
          I("animation base", offsetof(BtVisual, animationBase)),
          H("point flags", offsetof(BtVisual, pointFlags)),
          F("point distance", offsetof(BtVisual, pointDistance)),
          I("hit effect", offsetof(BtVisual, hitEffect)),
          I("other hit effect", offsetof(BtVisual, otherHitEffect)),
          I("hit sound", offsetof(BtVisual, hitSound)),
          I("voice", offsetof(BtVisual, voice)),
          H("motion flags", offsetof(BtVisual, motionFlags)),
          F("shake strength", offsetof(BtVisual, shakeStrength)),
          F("shake time", offsetof(BtVisual, shakeTime)),
          U("shake kind", offsetof(BtVisual, shakeKind)),
          F("damage time", offsetof(BtVisual, damageTime)),
          I("effect or missile", offsetof(BtVisual, effect)),
          H("effect word", offsetof(BtVisual, effectWord)),
          I("motion parameter", offsetof(BtVisual, motionParameter)),
          H("action point flags", offsetof(BtVisual, actionPointFlags)),
          F("action point distance", offsetof(BtVisual, actionPointDistance)),
          F("lift factor", offsetof(BtVisual, liftFactor)),
          F("hit time", offsetof(BtVisual, hitTime)),
          F("end time", offsetof(BtVisual, endTime)),
          T("action sound", offsetof(BtVisual, actionSound), 32),
      }};
  // Visual set records hold more than the other two set tables: 4 ranges for type 1, 8 ids for
  // types 2 and 3.
  visual.setRanges = 4;
  visual.setIds = 8;
  s.push_back(visual);
  // Map records are described entirely by scalar and vector floats around one 32-byte text.
  s.push_back({"BtMap", "BtMap.dat", sizeof(BtMap),
               {
                   I("id", offsetof(BtMap, id)),
                   F("angle", offsetof(BtMap, angle)),
                   T("field map", offsetof(BtMap, fieldMap), 32),
                   F("first eye distance", offsetof(BtMap, firstEyeDistance)),
                   F("formation spacing", offsetof(BtMap, formationSpacing)),
                   F("second eye distance", offsetof(BtMap, secondEyeDistance)),
                   F("camera yaw", offsetof(BtMap, cameraYaw)),
                   F("camera pitch", offsetof(BtMap, cameraPitch)),
                   F("camera distance", offsetof(BtMap, cameraDistance)),
                   F("camera target", offsetof(BtMap, cameraTarget), 3),
                   F("camera up", offsetof(BtMap, cameraUp), 3),
                   F("near", offsetof(BtMap, nearPlane)),
                   F("far", offsetof(BtMap, farPlane)),
                   F("field of view", offsetof(BtMap, fieldOfView)),
                   F("aspect", offsetof(BtMap, aspect)),
                   F("camera offset", offsetof(BtMap, cameraOffset), 3),
                   F("opening easing", offsetof(BtMap, openingEasing)),
                   F("fade-in time", offsetof(BtMap, fadeInTime)),
                   F("HUD scale", offsetof(BtMap, hudScale)),
               }});
  // Each BtText record is one 32-byte text. textsOnly makes its source a plain list of texts
  // rather than a list of objects with a "text" key.
  TABLE_SCHEMA text{"BtText", "BtText.dat", sizeof(BtText), {T("text", offsetof(BtText, text), 32)}};
  text.textsOnly = true;
  s.push_back(text);
  return s;
}

}  // namespace

// The function-local static is built on the first call, and its initialisation is thread-safe
// under the language rules. Every later call returns the same vector, so pointers returned by
// FindSchema stay valid for the life of the program.
const std::vector<TABLE_SCHEMA>& AllSchemas() {
  static const std::vector<TABLE_SCHEMA> schemas = MakeSchemas();
  return schemas;
}

// Scans the tables in order and compares the name with both the table name and the file name,
// ignoring ASCII case. For example, "btplayer.DAT" matches BtPlayer. A name that still contains a
// folder does not match, which is why main passes only filename().
const TABLE_SCHEMA* FindSchema(const std::string& name) {
  for (const TABLE_SCHEMA& s : AllSchemas())
    if (strcasecmp(s.table.c_str(), name.c_str()) == 0 ||
        strcasecmp(s.file.c_str(), name.c_str()) == 0)
      return &s;
  // Reached when no table matches; callers must handle a null result.
  return nullptr;
}
