#include "AppInit.h"

#include "services/Captions.h"
#include "services/Company.h"
#include "services/DisplayFormats.h"
#include "services/StartValues.h"
#include "masterdata/MasterData.h"
#include "stock/CostCalc.h"
#include "maintenance/Backup.h"
#include "maintenance/SchemaUpgrade.h"
#include "data/Database.h"

void InitializeProgram()
{
    // copies an interrupted backup or restore left behind hold the whole database
    RemoveLeftovers(Db());
    // an older database is brought up to date (after a backup); a newer one is refused
    EnsureSchemaVersion(Db());
    Company().Load();
    LoadCaptions();
    LoadStartValues();
    SharedCostCalc();
    LoadMasterData();
    BuildFormats();
}

void ReloadSettings()
{
    Company().Load();
    // as confirming the options window does, so open bills read their price option again
    ApplySettings();
}
