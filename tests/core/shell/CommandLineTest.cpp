/*
 * Checks TakeLoginArguments, which turns the arguments after the program name into a login list.
 * Three given parameters pass through, and the password slot in argv is overwritten with zero
 * bytes. A login id given alone takes its password from ZNCK_PASSWORD. The variable is unset
 * afterwards in every case.
 */
#include "shell/CommandLine.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>
#include <vector>

namespace {

// An argument vector in writable memory, as the process gets it.
struct TArgv {
    // data() on each non-const element detaches it from the caller's shared list, so blanking
    // writes only into this copy, which the test can then inspect.
    explicit TArgv(const QList<QByteArray>& args) : store(args)
    {
        for (QByteArray& a : store)
            pointers.push_back(a.data());
    }
    QList<QByteArray> store;
    std::vector<char*> pointers;
};

TEST(CommandLine, ThePasswordParameterIsReadThenBlankedInTheProcessMemory)
{
    // Cleared so that a variable left by another test cannot supply the password here.
    qunsetenv("ZNCK_PASSWORD");
    TArgv argv({"znck", "sa", "机密", "x"});
    const QStringList args = TakeLoginArguments(4, argv.pointers.data());
    EXPECT_EQ(args, (QStringList{"sa", QStringLiteral("机密"), "x"}));
    // Compares over the whole stored size, so all six UTF-8 bytes of the two characters must be
    // zero, not just the first.
    EXPECT_EQ(QByteArray(argv.store[2].constData(), argv.store[2].size()), QByteArray(argv.store[2].size(), '\0'));
    EXPECT_EQ(argv.store[1], QByteArray("sa"));
}

TEST(CommandLine, ALoginIdAloneTakesThePasswordFromTheEnvironmentWhichIsThenGone)
{
    const struct {
        const char* name;
        QList<QByteArray> argv;
        const char* env;   // null: not set
        QStringList expected;
    } cases[] = {
        {"login id and ZNCK_PASSWORD", {"znck", "li"}, "pw", {"li", "pw", ""}},
        {"empty ZNCK_PASSWORD is a password too", {"znck", "sa"}, "", {"sa", "", ""}},
        {"login id without ZNCK_PASSWORD", {"znck", "li"}, nullptr, {"li"}},
        {"three parameters win", {"znck", "li", "p", "x"}, "env", {"li", "p", "x"}},
        {"no parameters", {"znck"}, "pw", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.env)
            qputenv("ZNCK_PASSWORD", c.env);
        else
            qunsetenv("ZNCK_PASSWORD");
        TArgv argv(c.argv);
        EXPECT_EQ(TakeLoginArguments(int(argv.pointers.size()), argv.pointers.data()), c.expected);
        // Checked after every row, including the three-parameter row and the empty one, so the
        // variable never outlives the call.
        EXPECT_FALSE(qEnvironmentVariableIsSet("ZNCK_PASSWORD"));
    }
}

} // namespace
