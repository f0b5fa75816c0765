// Calls of the native commands (ExecFunction) as the script machine makes them: a list of
// operands handed over as the machine's argument list.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "script/native_commands.h"
#include "script/script_machine.h"
#include "script/script_value.h"

namespace native_call {

typedef std::vector<CScriptOperand> Args;

inline CScriptOperand I(int32_t v) { return CScriptOperand::Int(v); }
inline CScriptOperand F(float f) { return CScriptOperand::Float(f); }
inline CScriptOperand V(uint32_t index) { return CScriptOperand::Variable(index); }

// Runs the command of `group` whose sub-command is the first operand; its answer.
inline bool Exec(uint32_t group, Args args, float dt = 0.02f) {
  std::vector<CScriptOperand*> items;
  for (CScriptOperand& a : args) items.push_back(&a);
  SCRIPT_ARGS sa;
  sa.items = items.data();
  sa.count = (uint32_t)items.size();
  return ExecFunction(group, sa, dt);
}

}  // namespace native_call
