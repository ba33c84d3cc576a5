#pragma once

#include <QString>
#include <functional>

// Every window action runs through RunAction, so no exception ever reaches Qt's event loop:
// EAbort ends the action silently, EZnError shows its message with ShowInfo, and anything else
// goes to the application-wide handler. Returns normally in every case.
void RunAction(const std::function<void()>& action);

using TUnhandledErrorHandler = std::function<void(const QString& message)>;

// Installs the handler for unexpected exceptions; an empty one restores the default, which shows
// the text in an error box. Returns the previous handler (empty when it was the default).
TUnhandledErrorHandler SetUnhandledErrorHandler(TUnhandledErrorHandler handler);
