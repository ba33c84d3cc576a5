/*
 * Tests TDBConfiger, which reads cfg.ini from the home folder when constructed, writes it back
 * with Save and SaveLastLoginId, and builds the connection string for the kind chosen by
 * ProviderIdx. The fixture deletes cfg.ini around every test, so each construction sees only what
 * the test wrote. Prompts are recorded by a TScriptedPrompter, so tests can demand silence or one
 * exact message. A small local TCP server answers as the directory service over HTTP. An in-memory
 * ISecretStore installed with SetSecretStore shows where server passwords end up.
 */
#include "shell/DBConfiger.h"

#include "data/Database.h"
#include "base/Errors.h"
#include "base/Home.h"
#include "shell/SecretStore.h"
#include "base/TextUtils.h"
#include "ScriptedPrompter.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Text that the Info prompt must contain whenever no connection could be got from the directory
// service.
const QString kDipFailed = QStringLiteral("无法获得DIP连接信息,请检查网络是否畅通.");

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // An absent or unreadable file reads as empty, so a comparison against it fails instead of
    // stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // A fatal assertion here ends only this helper; the calling test goes on and fails on its own
    // later checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

unsigned ModeOf(const QString& path)
{
    struct stat st {};
    // Only the permission bits are returned, e.g. 0600 for owner read and write. A failed stat
    // gives 0, which no expected mode matches.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Every test starts without cfg.ini in the home folder, as on a fresh installation.
class DBConfigerTest : public testing::Test {
protected:
    // Removed on both sides, so a file left by a failing test cannot leak into the next one.
    void SetUp() override { QFile::remove(ConfigFilePath()); }
    void TearDown() override { QFile::remove(ConfigFilePath()); }

    // Every text field holds something an INI line or a connection string could mishandle:
    // non-ASCII text, inner spaces, an '=' in the password, a '#' in the path. ProviderIdx,
    // DefaultCon and SmartConnect keep what the constructor read.
    static TDBConfiger Filled()
    {
        TDBConfiger c;
        c.MssqlServer = QStringLiteral("db.仓库.local");
        c.MssqlPort = 6543;
        c.MssqlDb = QStringLiteral("znck_2008");
        c.MssqlUser = QStringLiteral("王 经理");
        c.MssqlPw = QStringLiteral("p=w 1");
        c.JetFile = QStringLiteral("/data/仓库 #1.db");
        c.JetUser = QStringLiteral("管理员");
        c.JetPw = QStringLiteral("jetsecret");
        c.DipUrl = QStringLiteral("http://dip.example.com/conn.asp");
        c.DipUser = QStringLiteral("分店一");
        return c;
    }

    // Tests that expect no prompt check that its Entries stay empty after the calls.
    TScriptedPrompter Script;
};

TEST_F(DBConfigerTest, MissingFileGivesTheDefaults)
{
    const TDBConfiger c;
    // Without a path argument the configuration uses ConfigFilePath; the unwritable-file test
    // passes its own path instead.
    EXPECT_EQ(c.FileName(), ConfigFilePath());
    EXPECT_EQ(c.ProviderIdx, 0);
    EXPECT_TRUE(c.DefaultCon);
    EXPECT_EQ(c.MssqlPort, 5432);
    EXPECT_FALSE(c.SmartConnect);
    for (const QString& text : {c.MssqlServer, c.MssqlDb, c.MssqlUser, c.MssqlPw, c.JetFile, c.JetUser,
                                c.JetPw, c.DipUrl, c.DipUser, c.ConnStr, c.LastLoginId})
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    // Kind 0 with nothing stored: the first attempt fails and the window opens.
    EXPECT_EQ(c.ConnectionString(), QString());
    EXPECT_TRUE(Script.Entries.isEmpty());
}

TEST_F(DBConfigerTest, EveryKeyRoundTripsThroughAPlainIniFile)
{
    TDBConfiger c = Filled();
    c.ProviderIdx = 1;
    c.DefaultCon = false;
    // Two separate write paths must end in the same file: Save writes the db section and
    // SaveLastLoginId the Login section.
    c.Save();
    c.SaveLastLoginId(QStringLiteral("店长"));

    const TDBConfiger back;
    EXPECT_EQ(back.MssqlServer, c.MssqlServer);
    EXPECT_EQ(back.MssqlPort, 6543);
    EXPECT_EQ(back.MssqlDb, c.MssqlDb);
    EXPECT_EQ(back.MssqlUser, c.MssqlUser);
    EXPECT_EQ(back.MssqlPw, c.MssqlPw);
    EXPECT_EQ(back.JetFile, c.JetFile);
    EXPECT_EQ(back.JetUser, c.JetUser);
    EXPECT_EQ(back.JetPw, c.JetPw);
    EXPECT_EQ(back.DipUrl, c.DipUrl);
    EXPECT_EQ(back.DipUser, c.DipUser);
    EXPECT_EQ(back.ProviderIdx, 1);
    EXPECT_FALSE(back.DefaultCon);
    // ConnStr is built during Save from ProviderIdx 1 with DefaultCon false, so it names JetFile
    // rather than the server.
    EXPECT_EQ(back.ConnStr, QStringLiteral("Provider=QSQLITE;Data Source=/data/仓库 #1.db;"));
    EXPECT_EQ(back.LastLoginId, QStringLiteral("店长"));

    // Plain UTF-8 lines an operator can read and edit.
    const QString text = QString::fromUtf8(ReadFile(ConfigFilePath()));
    // Whole lines are matched, so a value written with quotes, padding or escapes would not be
    // found.
    const QStringList lines = text.split(u'\n');
    for (const char* line : {"[db]", "mssqlServer=db.仓库.local", "mssqlPort=6543", "mssqlUser=王 经理",
                             "jetUser=管理员", "dipUser=分店一", "providerIdx=1", "defaultCon=0",
                             "[Login]", "LastLoginId=店长"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
}

TEST_F(DBConfigerTest, ScrambledValuesAreUnreadableAndSurviveAnyCharacter)
{
    // Ends with spaces, ";", "%", "=", a tab and a line break: all of them an INI line would mangle.
    const QString awkward[] = {QStringLiteral(" 前后有空格 "), QStringLiteral("a;b=c%41"), QStringLiteral("tab\there\nnext"),
                               QStringLiteral("!!!!")};
    // Each pass saves over the previous pass's file; the checks concern only the value just
    // written.
    for (const QString& value : awkward) {
        TDBConfiger c;
        c.ProviderIdx = 2;   // no connection string to refuse the ";"
        c.MssqlPw = value;
        c.JetFile = value + QStringLiteral("/file.db");
        c.JetPw = value + QStringLiteral("jet");
        c.Save();

        const QByteArray file = ReadFile(ConfigFilePath());
        // The trimmed text must be absent too, so a writer that dropped the outer spaces but kept
        // the rest readable would still fail.
        EXPECT_FALSE(file.contains(value.trimmed().toUtf8())) << file.toStdString();
        EXPECT_FALSE(file.contains("file.db"));
        // "[db]" and its fourteen keys: the line break in the value started no line of its own.
        EXPECT_EQ(QString::fromUtf8(file).split(u'\n', Qt::SkipEmptyParts).size(), 15) << file.toStdString();

        // without a server there is no login to keep a server password for: it is not kept at all
        const TDBConfiger back;
        EXPECT_TRUE(back.MssqlPw.isEmpty());
        EXPECT_EQ(back.JetFile, c.JetFile);
        EXPECT_EQ(back.JetPw, c.JetPw);
        EXPECT_EQ(back.ProviderIdx, 2);
    }
}

TEST_F(DBConfigerTest, HandWrittenFileIsReadAndItsOtherLinesKept)
{
    // Written by hand on another machine: byte-order mark, CRLF, other case, comments, a bad number.
    WriteFile(ConfigFilePath(), QByteArray("\xEF\xBB\xBF; 仓库连接\r\n[DB]\r\nMSSQLSERVER = 10.0.0.5 \r\n"
                                           "mssqlPort=abc\r\nProviderIdx=1\r\ndefaultCon=false\r\n\r\n"
                                           "[Backup]\r\nfolder=/srv/备份\r\n"));
    // Keys match regardless of case and values are trimmed. "abc" leaves the port at 5432, and
    // "false" reads as false.
    TDBConfiger c;
    EXPECT_EQ(c.MssqlServer, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(c.MssqlPort, 5432);
    EXPECT_EQ(c.ProviderIdx, 1);
    EXPECT_FALSE(c.DefaultCon);

    c.MssqlDb = QStringLiteral("stock");
    // The comment line and the Backup section come back with LF endings, and the existing [DB]
    // section is reused.
    c.Save();
    const QString text = QString::fromUtf8(ReadFile(ConfigFilePath()));
    EXPECT_TRUE(text.contains(QStringLiteral("; 仓库连接\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Backup]\nfolder=/srv/备份\n")));
    // The two brackets are those of [DB] and [Backup].
    EXPECT_EQ(text.count(QStringLiteral("[")), 2) << text.toStdString();   // no second db section
    EXPECT_EQ(TDBConfiger().MssqlDb, QStringLiteral("stock"));
}

// Edge cases of the file itself: what is written back must select the same database next time.
TEST_F(DBConfigerTest, IniEdgeCasesKeepTheirMeaningOnWriteBack)
{
    const struct {
        const char* what;
        QByteArray file;
        int providerIdx;   // read before and after writing back
        QByteArray kept;   // must survive the write-back as it stands
    } cases[] = {
        {"an empty section header keeps its keys out of [db]",
         "[db]\nproviderIdx=1\n[]\nproviderIdx=0\n", 1, "[]\nproviderIdx=0\n"},
        {"a lone CR ends a line", "[db]\rproviderIdx=1\r[x]\ra=b\r", 1, "[x]\na=b\n"},
        {"the first of two equal keys wins", "[DB]\nProviderIdx=1\nproviderIdx=0\n", 1, "providerIdx=0\n"},
        {"the first of two equal sections wins", "[db]\nproviderIdx=1\n[Db]\nproviderIdx=0\n", 1, "[Db]\nproviderIdx=0\n"},
    };
    // Each case loads, changes a value through both write paths, and loads again. ProviderIdx must
    // match before and after, and the unrelated lines must survive unchanged.
    for (const auto& c : cases) {
        WriteFile(ConfigFilePath(), c.file);
        TDBConfiger read;
        EXPECT_EQ(read.ProviderIdx, c.providerIdx) << c.what;
        read.SaveLastLoginId(QStringLiteral("sa"));
        read.MssqlDb = QStringLiteral("stock");
        read.Save();
        EXPECT_EQ(TDBConfiger().ProviderIdx, c.providerIdx) << c.what;
        EXPECT_TRUE(ReadFile(ConfigFilePath()).contains(c.kept)) << c.what << "\n" << ReadFile(ConfigFilePath()).toStdString();
    }
}

TEST_F(DBConfigerTest, FileOverOneMegabyteIsNotReadAndKeptAsideWhenSaved)
{
    QByteArray big("[db]\nproviderIdx=1\nmssqlServer=far\n");
    // One megabyte of ';' after the header pushes the file past the limit, so nothing of it is
    // read.
    big += QByteArray(1024 * 1024, ';');
    WriteFile(ConfigFilePath(), big);
    TDBConfiger c;
    EXPECT_TRUE(c.LoadError.contains(QStringLiteral("太大"))) << c.LoadError.toStdString();
    EXPECT_EQ(c.ProviderIdx, int(TDBConfiger::pvPostgres));   // the defaults
    EXPECT_TRUE(c.MssqlServer.isEmpty());
    c.MssqlServer = QStringLiteral("near");
    c.Save();
    // Save sets the oversized file aside byte for byte as cfg.ini.bak before writing a small new
    // one, which the next load reads without error.
    EXPECT_EQ(ReadFile(ConfigFilePath() + ".bak"), big);
    TDBConfiger again;
    EXPECT_TRUE(again.LoadError.isEmpty());
    EXPECT_EQ(again.MssqlServer, QStringLiteral("near"));
    // Removed here because TearDown deletes only cfg.ini.
    QFile::remove(ConfigFilePath() + ".bak");

    // just at the limit it is read
    QByteArray limit("[db]\nmssqlServer=far\n");
    // The header is 21 bytes, so 1048555 line breaks bring the file to exactly 1024*1024 bytes,
    // which is still accepted.
    limit += QByteArray(1024 * 1024 - limit.size(), '\n');
    WriteFile(ConfigFilePath(), limit);
    EXPECT_EQ(TDBConfiger().MssqlServer, QStringLiteral("far"));
}

// One row per connection kind. Kind goes to ProviderIdx, and DefaultCon and Smart go to DefaultCon
// and SmartConnect. Both the saving object and a fresh load must yield Expected.
struct KindCase {
    const char* Name;
    int Kind;
    bool DefaultCon;
    bool Smart;
    const char* Expected;   // "%default" stands for the default database file
};

// Lets gtest name a failing row by its Name instead of dumping its bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.Name; }

class ConnectionStringTest : public DBConfigerTest, public testing::WithParamInterface<KindCase> {};

TEST_P(ConnectionStringTest, SavedSettingsGiveTheString)
{
    const KindCase& k = GetParam();
    TDBConfiger c = Filled();
    c.ProviderIdx = k.Kind;
    c.DefaultCon = k.DefaultCon;
    c.SmartConnect = k.Smart;
    c.Save();

    // %default is replaced with DefaultDatabasePath() at run time, so the rows do not fix where
    // the default file lives.
    const QString expected = QString::fromUtf8(k.Expected).replace(QStringLiteral("%default"), DefaultDatabasePath());
    const TDBConfiger restarted;   // what the next start of the program connects with
    EXPECT_EQ(restarted.ConnectionString(), expected);
    EXPECT_EQ(c.ConnectionString(), expected);
    // None of these kinds may prompt.
    EXPECT_TRUE(Script.Entries.isEmpty());
}

// With Smart set, the Port key is left out entirely. The password "p=w 1" is written as it stands,
// '=' included.
INSTANTIATE_TEST_SUITE_P(DBConfigerKinds, ConnectionStringTest, testing::Values(
    KindCase{"Server", 0, true, false,
             "Provider=QPSQL;Data Source=db.仓库.local;Port=6543;Initial Catalog=znck_2008;User ID=王 经理;Password=p=w 1;"},
    // The client library's own port rules apply.
    KindCase{"ServerSmart", 0, true, true,
             "Provider=QPSQL;Data Source=db.仓库.local;Initial Catalog=znck_2008;User ID=王 经理;Password=p=w 1;"},
    KindCase{"File", 1, false, false, "Provider=QSQLITE;Data Source=/data/仓库 #1.db;"},
    // The default file wins over whatever file was typed.
    KindCase{"DefaultFile", 1, true, false, "Provider=QSQLITE;Data Source=%default;"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DBConfigerTest, ServerStringReadsBackThroughTheConnectionWrapper)
{
    TDBConfiger c = Filled();
    c.Save();
    const QString s = c.ConnectionString();
    EXPECT_EQ(TDatabase::ConnectionValue(s, QStringLiteral("Provider")), QStringLiteral("QPSQL"));
    EXPECT_EQ(TDatabase::ConnectionValue(s, QStringLiteral("Data Source")), c.MssqlServer);
    EXPECT_EQ(TDatabase::ConnectionValue(s, QStringLiteral("Port")), QStringLiteral("6543"));
    EXPECT_EQ(TDatabase::ConnectionValue(s, QStringLiteral("Initial Catalog")), c.MssqlDb);
    EXPECT_EQ(TDatabase::ConnectionValue(s, QStringLiteral("User ID")), c.MssqlUser);
    // "p=w 1" must come back whole, so the '=' inside the value does not cut it short.
    EXPECT_EQ(TDatabase::ConnectionValue(s, QStringLiteral("Password")), c.MssqlPw);
}

TEST_F(DBConfigerTest, DirectoryKindStoresNoStringAndServerKindUnsavedStillUsesIt)
{
    TDBConfiger c = Filled();
    c.Save();
    ASSERT_FALSE(TDBConfiger().ConnStr.isEmpty());

    c.ProviderIdx = 2;
    c.Save();
    // Switching to kind 2 and saving stores an empty ConnStr and removes the earlier QPSQL string
    // from the file.
    EXPECT_TRUE(TDBConfiger().ConnStr.isEmpty());
    EXPECT_FALSE(ReadFile(ConfigFilePath()).contains("QPSQL"));

    // Back to the server kind without saving: the stored (empty) string is what counts.
    c.ProviderIdx = 0;
    // The server fields are still filled in, yet the result is empty, because kind 0 answers from
    // the stored ConnStr and not from those fields.
    EXPECT_EQ(c.ConnectionString(), QString());
}

struct SemicolonCase {
    const char* Name;
    int Kind;
    // Pointer to the member that receives the bad text, so one test body covers all five fields.
    QString TDBConfiger::*Field;
    const char* Caption;
};

void PrintTo(const SemicolonCase& c, std::ostream* os) { *os << c.Name; }

class SemicolonTest : public DBConfigerTest, public testing::WithParamInterface<SemicolonCase> {};

TEST_P(SemicolonTest, IsRefusedBeforeAnythingIsWritten)
{
    const SemicolonCase& k = GetParam();
    TDBConfiger c = Filled();
    c.ProviderIdx = k.Kind;
    c.DefaultCon = false;
    // The first valid save makes a baseline file; the refused save must leave it byte for byte as
    // it was.
    c.Save();
    const QByteArray before = ReadFile(ConfigFilePath());

    // A password like this would otherwise switch the connection to another database.
    c.*k.Field = QStringLiteral("x;Initial Catalog=postgres");
    // FAIL() is reached only if Save returns instead of throwing.
    try {
        c.Save();
        FAIL() << "saved";
    } catch (const EZnError& e) {
        // The message is the row's caption followed by one fixed sentence.
        EXPECT_EQ(e.Message(), QString::fromUtf8(k.Caption) + QStringLiteral("不能包含分号\";\"."));
    }
    EXPECT_EQ(ReadFile(ConfigFilePath()), before);
}

// The four server fields are checked under kind 0 and the file path under kind 1.
INSTANTIATE_TEST_SUITE_P(DBConfigerFields, SemicolonTest, testing::Values(
    SemicolonCase{"Server", 0, &TDBConfiger::MssqlServer, "服务器"},
    SemicolonCase{"Database", 0, &TDBConfiger::MssqlDb, "数据库名"},
    SemicolonCase{"User", 0, &TDBConfiger::MssqlUser, "登陆名"},
    SemicolonCase{"Password", 0, &TDBConfiger::MssqlPw, "密码"},
    SemicolonCase{"File", 1, &TDBConfiger::JetFile, "数据库文件"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DBConfigerTest, FileIsReadableByItsOwnerOnly)
{
    // An older file made with the usual umask is tightened on the next save.
    WriteFile(ConfigFilePath(), "[db]\nmssqlServer=a\n");
    ASSERT_TRUE(QFile::setPermissions(ConfigFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TDBConfiger c;
    c.Save();
    // The file existed as 0644 (owner read and write, group and others read) and the save rewrote
    // it as 0600.
    EXPECT_EQ(ModeOf(ConfigFilePath()), 0600u);

    QFile::remove(ConfigFilePath());
    // Creating the file from nothing through SaveLastLoginId also gives 0600.
    c.SaveLastLoginId(QStringLiteral("sa"));
    EXPECT_EQ(ModeOf(ConfigFilePath()), 0600u);
}

TEST_F(DBConfigerTest, UnwritableFileIsReported)
{
    // The path argument replaces ConfigFilePath. Constructing over a missing folder does not
    // throw, but Save into it does.
    TDBConfiger c(QStringLiteral("/nonexistent-folder/cfg.ini"));
    EXPECT_THROW(c.Save(), EZnError);
}

// A directory service on 127.0.0.1 answering every request with one canned reply.
class TDipServer : public QObject {
public:
    // Listening on port 0 lets the system choose a free port, which Url() then reads back.
    TDipServer(int status, QByteArray body, bool silent = false)
        : m_status(status), m_body(std::move(body)), m_silent(silent)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Every pending connection is taken, and each socket answers when its data arrives.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/dip/conn").arg(m_server.serverPort()); }
    // First line of the last complete request, e.g. "GET /dip/conn?user=... HTTP/1.1", for
    // checking how the query was encoded.
    QByteArray RequestLine;

private:
    // Bytes pile up in m_request over several readyRead signals until the blank line that ends the
    // headers arrives. A silent server never answers, so the client has to give up on its own
    // timeout.
    void answer(QTcpSocket* socket)
    {
        m_request += socket->readAll();
        if (!m_request.contains("\r\n\r\n") || m_silent)
            return;
        RequestLine = m_request.left(m_request.indexOf("\r\n"));
        // Content-Length tells the client where the body ends. Connection: close and the
        // disconnect then end the exchange.
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Reply\r\n"
                      "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
                      "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_request;
    int m_status;
    QByteArray m_body;
    bool m_silent;
};

struct DipCase {
    const char* Name;
    int Status;
    const char* Body;
    const char* Expected;
    // Whether exactly one Info prompt with the failure text is expected.
    bool Message;
};

void PrintTo(const DipCase& c, std::ostream* os) { *os << c.Name; }

class DipReplyTest : public DBConfigerTest, public testing::WithParamInterface<DipCase> {};

const char* const kDipString =
    "Provider=QPSQL;Data Source=10.1.2.3;Port=5433;Initial Catalog=门店库;User ID=shop;Password=s3cret;";

TEST_P(DipReplyTest, GivesTheServerOrNothing)
{
    const DipCase& k = GetParam();
    TDipServer server(k.Status, QByteArray(k.Body));
    TDBConfiger c;
    c.ProviderIdx = 2;
    c.DipUrl = server.Url();
    c.DipUser = QStringLiteral("shop1");

    // Kind 2 asks DipUrl for the connection when ConnectionString is called, so the result rests
    // on the canned reply alone.
    EXPECT_EQ(c.ConnectionString(), QString::fromUtf8(k.Expected));
    if (k.Message) {
        ASSERT_EQ(Script.Entries.size(), 1);
        EXPECT_EQ(Script.Entries[0].Kind, TPromptKind::Info);
        EXPECT_TRUE(Script.Last().contains(kDipFailed)) << Script.Last().toStdString();
    } else {
        EXPECT_TRUE(Script.Entries.isEmpty()) << Script.Last().toStdString();
    }
}

// One trailing line break is ignored, but any other line count gives an empty result with no
// prompt. An HTTP error, a non-numeric port or a ';' in a value gives an empty result and one
// prompt.
INSTANTIATE_TEST_SUITE_P(DBConfigerDip, DipReplyTest, testing::Values(
    DipCase{"FiveLines", 200, "10.1.2.3\n5433\nshop\ns3cret\n门店库", kDipString, false},
    DipCase{"FiveLinesAndLineBreak", 200, "10.1.2.3\n5433\nshop\ns3cret\n门店库\n", kDipString, false},
    DipCase{"FiveWindowsLines", 200, "10.1.2.3\r\n5433\r\nshop\r\ns3cret\r\n门店库\r\n", kDipString, false},
    // Five lines and an empty sixth one: six lines.
    DipCase{"SixthEmptyLine", 200, "10.1.2.3\n5433\nshop\ns3cret\n门店库\n\n", "", false},
    DipCase{"FourLines", 200, "10.1.2.3\n5433\nshop\ns3cret\n", "", false},
    DipCase{"EmptyReply", 200, "", "", false},
    DipCase{"ServerError", 500, "10.1.2.3\n5433\nshop\ns3cret\n门店库", "", true},
    DipCase{"NotFound", 404, "no such page", "", true},
    DipCase{"PortNotANumber", 200, "10.1.2.3\nfifty\nshop\ns3cret\n门店库", "", true},
    // A password handed out by the service cannot add keys to the connection string either.
    DipCase{"SemicolonInValue", 200, "10.1.2.3\n5433\nshop\nx;Data Source=evil\n门店库", "", true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DBConfigerTest, DipRequestCarriesTheEncodedUser)
{
    // Five one-letter lines form a valid reply, so the fetch returns a non-empty string.
    TDipServer server(200, "h\n1\nu\np\nd");
    TDBConfiger c;
    c.DipUrl = server.Url();
    c.DipUser = QStringLiteral("张 &x=1");
    EXPECT_FALSE(c.FetchDipConnection().isEmpty());
    // Space, '&' and '=' become %20, %26 and %3D, and the non-ASCII character becomes its three
    // UTF-8 bytes, so the name cannot add query parameters.
    EXPECT_EQ(server.RequestLine, QByteArray("GET /dip/conn?user=%E5%BC%A0%20%26x%3D1 HTTP/1.1"));
}

TEST_F(DBConfigerTest, UnreachableDipServiceShowsTheMessage)
{
    QString refusedUrl;
    {
        QTcpServer closed;   // a port that was free a moment ago and now refuses
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        // The server is destroyed when this block ends, so the port is closed before the URL is
        // used.
        refusedUrl = QStringLiteral("http://127.0.0.1:%1/dip").arg(closed.serverPort());
    }
    TDipServer silent(200, {}, true);

    // The three failures are a refused connection, a reply that never comes, and an empty URL.
    // Each must give an empty string and exactly one message.
    for (const QString& url : {refusedUrl, silent.Url(), QString()}) {
        // A prompter made inside the loop gives each URL its own record of texts.
        TScriptedPrompter script;
        TDBConfiger c;
        c.ProviderIdx = 2;
        c.DipUrl = url;
        // 300 ms keeps the silent-server case short.
        c.DipTimeoutMs = 300;
        EXPECT_EQ(c.ConnectionString(), QString()) << url.toStdString();
        // The text is compared exactly, including the leading CR LF and the trailing tab.
        EXPECT_EQ(script.Texts(), QStringList{QStringLiteral("\r\n") + kDipFailed + QStringLiteral("\t")})
            << url.toStdString();
    }
}

} // namespace

namespace {

// The desktop's secret store as a test sees it: passwords kept in memory by entry name.
class TMemorySecretStore : public ISecretStore {
public:
    // Passwords are filed under TServerAccount::Key(), so tests can look straight at what was
    // stored for which login.
    QMap<QString, QString> Kept;
    QString Describe() const override { return QStringLiteral("密码保存在测试的密钥环中."); }
    QString Name() const override { return QStringLiteral("memory"); }
    std::optional<QString> Read(const TServerAccount& a) override
    {
        // nullopt for an account never written, which keeps "absent" apart from an empty password.
        return Kept.contains(a.Key()) ? std::optional<QString>(Kept.value(a.Key())) : std::nullopt;
    }
    void Write(const TServerAccount& a, const QString& password) override { Kept[a.Key()] = password; }
    void Remove(const TServerAccount& a) override { Kept.remove(a.Key()); }
};

class SecretStoreTest : public DBConfigerTest {
protected:
    // SetSecretStore returns the store it replaces; TearDown puts that one back for the tests that
    // follow.
    void SetUp() override
    {
        DBConfigerTest::SetUp();
        m_before = SetSecretStore(&Store);
    }
    void TearDown() override
    {
        SetSecretStore(m_before);
        DBConfigerTest::TearDown();
    }
    // What cfg.ini holds, with its scrambled values turned back into text.
    static QString PlainConfig()
    {
        QString text;
        for (const QByteArray& line : ReadFile(ConfigFilePath()).split('\n')) {
            // eq > 0 skips section headers, which have no '=', and lines that start with one.
            const qsizetype eq = line.indexOf('=');
            text += QString::fromUtf8(line) + u'\n';
            if (eq > 0)
                text += ScrambleText(QUrl::fromPercentEncoding(line.mid(eq + 1))) + u'\n';
        }
        return text;
    }
    TMemorySecretStore Store;
    ISecretStore* m_before = nullptr;
};

TEST_F(SecretStoreTest, ServerPasswordIsKeptInTheSecretStoreAndNeverInCfgIni)
{
    TDBConfiger c = Filled();
    c.Save();
    // c.Account().Key() identifies this server login; its entry must hold the password.
    EXPECT_EQ(Store.Kept.value(c.Account().Key()), QStringLiteral("p=w 1"));
    EXPECT_FALSE(PlainConfig().contains(QStringLiteral("p=w 1"))) << PlainConfig().toStdString();
    const TDBConfiger restarted;
    EXPECT_EQ(restarted.MssqlPw, QStringLiteral("p=w 1"));
    EXPECT_EQ(TDatabase::ConnectionValue(restarted.ConnectionString(), "Password"), QStringLiteral("p=w 1"));
    EXPECT_EQ(restarted.PasswordPlace(), Store.Describe());

    // each server login has its own entry; an emptied password is forgotten
    c.MssqlUser = QStringLiteral("other");
    c.MssqlPw.clear();
    c.Save();
    // The first login's entry stays, and the new login, whose password was emptied, gets none.
    EXPECT_EQ(Store.Kept.size(), 1);
    EXPECT_FALSE(Store.Kept.contains(c.Account().Key()));
}

// cfg.ini of an earlier release kept the password scrambled in mssqlPw and in ConnStr: it is
// still read and used, and the next save moves it to the secret store.
TEST_F(SecretStoreTest, PasswordOfAnEarlierReleaseMovesOnTheNextSave)
{
    const auto scrambled = [](const QString& plain) { return QUrl::toPercentEncoding(ScrambleText(plain)); };
    WriteFile(ConfigFilePath(),
              "[db]\nproviderIdx=0\nmssqlServer=db1\nmssqlPort=5432\nmssqlDb=znck\nmssqlUser=u\nmssqlPw=" + scrambled("old pw") +
                  "\nConnStr=" + scrambled("Provider=QPSQL;Data Source=db1;Port=5432;Initial Catalog=znck;User ID=u;Password=old pw;") +
                  "\n");
    TDBConfiger c;
    // PasswordInFile marks a file that still carries the password in the old layout.
    EXPECT_TRUE(c.PasswordInFile);
    EXPECT_EQ(c.MssqlPw, QStringLiteral("old pw"));
    // The password is dropped from ConnStr on load, and ConnectionString adds it back from
    // MssqlPw.
    EXPECT_FALSE(c.ConnStr.contains(QStringLiteral("Password")));
    EXPECT_EQ(c.ConnectionString(),
              QStringLiteral("Provider=QPSQL;Data Source=db1;Port=5432;Initial Catalog=znck;User ID=u;Password=old pw;"));
    // Loading alone writes nothing to the store; only Save moves the password.
    EXPECT_TRUE(Store.Kept.isEmpty());

    c.Save();
    EXPECT_EQ(Store.Kept.value(c.Account().Key()), QStringLiteral("old pw"));
    EXPECT_FALSE(PlainConfig().contains(QStringLiteral("old pw"))) << PlainConfig().toStdString();
    const TDBConfiger restarted;
    EXPECT_FALSE(restarted.PasswordInFile);
    EXPECT_EQ(restarted.ConnectionString(), c.ConnectionString());
}

// ~/.pgpass for real: the format libpq reads, the owner's alone, one line a login.
TEST(PgPassStoreTest, KeepsOneLineALoginInTheFormatLibpqReads)
{
    QTemporaryDir dir;
    TPgPassStore store(dir.filePath(".pgpass"));
    const TServerAccount a{"db.example", 5433, "znck", "clerk"};
    const TServerAccount b{"db.example", 5433, "znck", "sa"};
    // A hand-written comment and a wildcard line exist before any write; the wildcard answers for
    // every account until an exact line exists.
    WriteFile(store.FileName(), "# kept by hand\n*:*:*:*:wildcard\n");
    EXPECT_EQ(store.Read(a), QStringLiteral("wildcard"));
    // A ':' in a password is written as "\:", as the later "new\:one" in the file shows.
    store.Write(a, QStringLiteral("p:w\\1"));
    store.Write(b, QStringLiteral("second"));
    // Writing the same account again replaces its line in place rather than adding a second one.
    store.Write(a, QStringLiteral("new:one"));
    EXPECT_EQ(ModeOf(store.FileName()), 0600u);
    EXPECT_EQ(store.Read(a), QStringLiteral("new:one"));
    EXPECT_EQ(store.Read(b), QStringLiteral("second"));
    // New logins go in front of the existing lines, ahead of the wildcard, which libpq would
    // otherwise match first. The rewritten login keeps its position.
    EXPECT_EQ(ReadFile(store.FileName()),
              "db.example:5433:znck:sa:second\ndb.example:5433:znck:clerk:new\\:one\n# kept by hand\n*:*:*:*:wildcard\n");
    store.Remove(a);
    // Once a's own line is removed, the wildcard answers for it again.
    EXPECT_EQ(store.Read(a), QStringLiteral("wildcard"));
    EXPECT_EQ(store.Read(b), QStringLiteral("second"));
}

} // namespace
