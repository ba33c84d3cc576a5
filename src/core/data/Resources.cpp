/*
 * Registers the compiled-in core resources once per process.
 */
#include "Resources.h"

#include <QtGlobal>

static void initCoreResources() { Q_INIT_RESOURCE(resources); }

void EnsureCoreResources()
{
    // The static initialiser runs the registration only on the first call.
    static const bool done = (initCoreResources(), true);
    Q_UNUSED(done);
}
