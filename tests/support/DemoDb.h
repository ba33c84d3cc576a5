#pragma once

#include "TestDb.h"

#include "services/Operator.h"
#include "shell/Install.h"

// A database of either engine with "sa" at the screen.
class SaDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        CurrentOperator().Clear();
        CurrentOperator().LoginId = QStringLiteral("sa");
    }
    void TearDown() override
    {
        CurrentOperator().Clear();
        DbTest::TearDown();
    }
};

// A database of either engine with the demonstration data.
class DemoDataTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        LoadDemoData(Db());
    }
};

// The demonstration data with "sa" at the screen.
class DemoDbTest : public SaDbTest {
protected:
    void SetUp() override
    {
        SaDbTest::SetUp();
        if (IsSkipped())
            return;
        LoadDemoData(Db());
    }
};
