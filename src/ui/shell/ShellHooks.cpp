/*
 * Every hook does nothing; the two returning bool report false, so callers treat them as absent.
 */
#include "shell/ShellHooks.h"

void InstallApplicationErrorHandler() {}

bool ToolsSettingsAvailable() { return false; }

void OpenToolsSettingsWindow(QWidget*, QMenu*) {}

void RebuildToolsEntries(QMenu*) {}

bool OfferFeedbackForm(QWidget*) { return false; }

void RunBackupOnExit(QWidget*) {}
