#pragma once

#include "TestDb.h"

#include "services/Operator.h"
#include "shell/Install.h"

// A database of either engine with the demonstration data, "sa" at the screen.
class DemoDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        LoadDemoData(Db());
        CurrentOperator().Clear();
        CurrentOperator().LoginId = QStringLiteral("sa");
    }
    void TearDown() override
    {
        CurrentOperator().Clear();
        DbTest::TearDown();
    }
};
