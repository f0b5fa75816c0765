// The two services of the script side that the party's debug commands use: writing a script
// variable (the result register 9) and showing a line of message text. The rules do not link
// the script machine or the story mode; whoever runs scripts installs these hooks (tests
// install their own to capture what is written). Without hooks both do nothing.
#pragma once
#include <cstdint>

struct PARTY_SCRIPT_HOOKS {
  void (*SetVar)(uint32_t index, uint32_t value) = nullptr;
  bool (*ShowMessageText)(const char* text) = nullptr;
};

// Installs the hooks (copied); null removes them.
void SetPartyScriptHooks(const PARTY_SCRIPT_HOOKS* hooks);

// The script variable that carries the result of a command.
constexpr uint32_t SCRIPT_VAR_RESULT = 9;

void Party_SetVar(uint32_t index, uint32_t value);
// false when no hook shows it.
bool Party_ShowMessageText(const char* text);
