// The party panel (the deploy grid with the deployed units' faces, HP and MP) that the
// formation screen and the member menu show. The panel belongs to the battle's presentation,
// which sits above the script side; the program installs these hooks at start-up
// (PartyPanel_InstallScriptHooks). Without hooks no panel is made, and a screen simply shows
// none.
#pragma once

struct PARTY_PANEL_HOOKS {
  // A new panel of the current deploy grid (its handle), or null.
  void* (*Create)() = nullptr;
  void (*Draw)(void* panel) = nullptr;
  void (*Delete)(void* panel) = nullptr;
};

// Installs the hooks (copied); null removes them.
void SetPartyPanelHooks(const PARTY_PANEL_HOOKS* hooks);

// Null without a hook.
void* PartyPanel_Create();
// Nothing for a null panel.
void PartyPanel_Draw(void* panel);
void PartyPanel_Delete(void* panel);
