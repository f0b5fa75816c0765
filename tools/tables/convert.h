// Conversion between the text form (JSON) and the binary table files.
//
// A table source is one JSON object per file:
//   {"table": "BtPlayer", "records": [{"id": 1, "name": "...", ...}, ...]}
// with the fields of schema.cpp by name; a field left out is 0. Texts are UTF-8 in the source
// and Shift-JIS in the file; a text that is not plain text is written {"bytes": "<hex>"}.
// Flags and masks may be written as "0x..." texts. Bytes that no field names are kept as
// "unused@<offset>": "<hex>" (only written when not zero). A set record of "BtAction",
// "BtAffect" or "BtVisual" (type 1, 2 or 3) is written with "ranges" ([[first, end], ...]) or
// "ids" ([...]) instead of the fields that share its bytes.
// "BtText" sources hold "records" as a list of texts; "BtBalancer" sources hold "values", a
// list of floats (31 for a complete file). Battle group files ("BtG%05d.dat", table "BtGroup")
// hold "groups": [{"map": id, "flags": ..., "enemies": [{"id": ..., "flags": ..., "level": ...,
// "row": ..., "x": float}, ...]}, ...]; the header's words 3 to 5 and an enemy line's word 3
// may be given as "word 3" to "word 5".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Builds the bytes of a table file from its source text. False with a message on error.
bool BuildTableFile(const std::string& source, std::vector<uint8_t>* bytes, std::string* error);

// Writes the source text of a table file. table names the table ("BtPlayer" or "BtPlayer.dat").
// Trailing bytes that do not fill a record are reported in warning and not written.
bool DumpTableFile(const std::string& table, const uint8_t* bytes, size_t size,
                   std::string* source, std::string* error, std::string* warning);
