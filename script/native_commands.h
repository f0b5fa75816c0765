// The native command dispatcher: the one way in which scripts reach the rest of the game.
// Groups 1 to 33 are the story commands; group 0 carries a sub-command number in its first
// argument (system, field, screen, battle and party commands). A command answers true to let
// the script go on in the same frame and false to yield until a later frame.
//
// Each family of commands lives in a file of its own and enters the dispatcher's table:
// story_commands.cpp (messages, waits, registry values, random numbers, voices, selections,
// branches, the save point), sound_commands.cpp (music and sound channels), the picture,
// standing-character and movie commands, and group 0 (system_commands.h).
#pragma once
#include <cstdint>

#include "script/script_machine.h"

// The highest defined command group.
constexpr uint32_t kNativeCommandLastGroup = 33;

// Reads a command's arguments in their fixed forms. Argument 0 is the deepest value-stack
// entry; argument i is present when the count is greater than i, and a missing one reads as
// the default given (0 or null for the arguments a script must supply).
class CMD_ARGS {
 public:
  explicit CMD_ARGS(const SCRIPT_ARGS& args) : m_args(args) {}
  uint32_t Count() const { return m_args.count; }
  bool Has(uint32_t i) const { return m_args.count > i; }
  int32_t Int(uint32_t i, int32_t def = 0) const { return Has(i) ? m_args[i].GetInt() : def; }
  uint32_t U32(uint32_t i, uint32_t def = 0) const { return Has(i) ? m_args[i].GetU32() : def; }
  uint16_t U16(uint32_t i, uint16_t def = 0) const { return Has(i) ? m_args[i].GetU16() : def; }
  uint8_t U8(uint32_t i, uint8_t def = 0) const { return Has(i) ? m_args[i].GetU8() : def; }
  float Float(uint32_t i, float def = 0) const { return Has(i) ? m_args[i].GetFloat() : def; }
  // The text; null for a variable reference (and for a missing argument without default).
  const char* Text(uint32_t i, const char* def = nullptr) const { return Has(i) ? m_args[i].GetText() : def; }

 private:
  const SCRIPT_ARGS& m_args;
};

// One command: its group (some commands serve two), its arguments and the frame time.
typedef bool (*NATIVE_COMMAND)(uint32_t group, const CMD_ARGS& args, float dt);

// Executes one native command (the script machine's function instruction).
bool ExecFunction(uint32_t group, const SCRIPT_ARGS& args, float dt);
