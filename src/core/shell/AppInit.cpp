#include "AppInit.h"

#include "services/Captions.h"
#include "services/Company.h"
#include "services/DisplayFormats.h"
#include "services/StartValues.h"
#include "masterdata/MasterData.h"
#include "stock/CostCalc.h"

void InitializeProgram()
{
    Company().Load();
    LoadCaptions();
    LoadStartValues();
    SharedCostCalc();
    LoadMasterData();
    BuildFormats();
}
