#pragma once

#include <QStringList>

// The login parameters of the command line (the arguments after the program name, as Qt left
// them in `argv`): login id, password and an unused third. The password is blanked in the
// process's argument memory once read, so the process list no longer shows it. With only a
// login id given, the password comes from the environment variable ZNCK_PASSWORD, which is then
// removed so that no program started later inherits it.
QStringList TakeLoginArguments(int argc, char** argv);
