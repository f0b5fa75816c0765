// The program's side of the settings dialog: the host that connects the dialog's pages to the
// live settings record and to the sound, music, script and device services, and the copy of
// the cursor settings that the cursor keeps for itself.
#pragma once

struct MainSettings;

// Installs the host over the program's live settings (the record start-up read); null removes it.
void InstallSettingsHost(MainSettings* live);
// After the settings dialog closed: the cursor takes its auto-move switch and speed from the
// live record again (it keeps copies of its own).
void ApplySettingsDialogResults();
