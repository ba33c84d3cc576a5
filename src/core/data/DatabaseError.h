#pragma once

#include "base/Errors.h"

// A statement the database refused, with the database's own text and the statement. Windows
// show it through the error window (a plain first line, then these details to report), never
// as a bare message box of technical text.
class EDatabaseError : public EZnError {
public:
    using EZnError::EZnError;
};
