#include "Schema.h"
#include "Database.h"
void CreateDatabase(TDatabase&) {}
