#include "grid/GridRights.h"

#include <utility>

namespace {
TGridRightCheck& installedCheck()
{
    static TGridRightCheck check;
    return check;
}
} // namespace

void CheckGridRight(int right)
{
    if (const TGridRightCheck& check = installedCheck()) {
        check(right);
        return;
    }
    // The operator's rights are not loaded yet in this build: every grid action is allowed.
    // With operators: CurrentOperator().CheckRight(right, true);
}

TGridRightCheck SetGridRightCheck(TGridRightCheck check)
{
    return std::exchange(installedCheck(), std::move(check));
}
