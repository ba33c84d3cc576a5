#pragma once

// Installs Qt's own Simplified Chinese texts (file dialogs, the edit boxes' context menu, the
// standard buttons) into the application. Whether they were found.
bool LoadQtTranslations();

// What the program sets on the application before its first window: its name (which places
// its data folder), the Chinese locale and Qt's Chinese texts. No display name: a window's title
// reads exactly as the window names itself.
void PrepareApplication();

// Keys every window of the program shares, whatever its class: Ctrl+Enter presses a dialog's
// 确定 (its default button), and Tab leaves a multi-line note instead of typing a tab.
// PrepareApplication installs them.
void InstallDialogKeys();
