#pragma once

class QMenu;
class QWidget;

// Where the main window and the start-up meet the error report, feedback and tools windows.
// Until those windows are part of the program these calls do nothing (and say so by their
// results); each one names what it is going to call.

// Start-up, before the main window exists: the application-wide handler for unexpected errors
// (InstallErrorReportHandler).
void InstallApplicationErrorHandler();

// Whether the tools settings window exists; the main window disables "设置我的工具..." otherwise.
bool ToolsSettingsAvailable();
// "设置我的工具..." after its right check: the settings window, modal, then the entries rebuilt
// (OpenToolsSettings).
void OpenToolsSettingsWindow(QWidget* parent, QMenu* toolsMenu);
// The operator's own tools entries after the fixed five (RebuildToolsMenu).
void RebuildToolsEntries(QMenu* toolsMenu);

// Closing, when settings key 0 asks for it: the feedback form (OfferFeedbackOnClose).
// Returns whether a form was shown.
bool OfferFeedbackForm(QWidget* parent);

// Closing: the backup on exit. The backup settings and their window are not part of the program
// yet; nothing is backed up.
void RunBackupOnExit(QWidget* parent);
