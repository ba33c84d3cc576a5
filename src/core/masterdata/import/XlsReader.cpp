// .xls (BIFF8 and older) through libfreexl, which reads the whole workbook at open.
#include "SpreadsheetReaders.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryFile>
#include <QDataStream>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <freexl.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// ZNCK_SANITIZED becomes 1 when AddressSanitizer is on, detected through clang's __has_feature
// here or GCC's __SANITIZE_ADDRESS__ below, and 0 otherwise; it decides whether the reading child
// installs a sanitizer death callback.
#define ZNCK_SANITIZED 1
#endif
#endif
#if !defined(ZNCK_SANITIZED) && defined(__SANITIZE_ADDRESS__)
#define ZNCK_SANITIZED 1
#endif
#ifndef ZNCK_SANITIZED
#define ZNCK_SANITIZED 0
#endif
#if ZNCK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Thrown for any libfreexl open or read failure that has no more specific message, and by the
// parent when the child returns no usable result.
[[noreturn]] void damaged()
{
    throw ESpreadsheetError(QStringLiteral("文件已损坏或不是有效的Excel文件(.xls), 无法读取."));
}

[[noreturn]] void passwordProtected()
{
    throw ESpreadsheetError(QStringLiteral("文件有密码保护, 请先在电子表格程序中取消密码再导入."));
}

// An encrypted .xlsx is a compound file too, holding the stream "EncryptedPackage".
bool isEncryptedPackage(const QString& path)
{
    // A file that cannot be opened counts as not encrypted here, and the open that follows reports
    // it.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only the first mebibyte is searched, so a name stored further in is not found and the file
    // goes on to libfreexl.
    const QByteArray head = f.read(1 << 20);
    // The 32 bytes are the stream name in UTF-16LE, the form in which a compound file's directory
    // entries store names.
    static const QByteArray name = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    return head.contains(name);
}

// The workbook as libfreexl reads it, in the process that runs it.
class TFreexlBook : public TSpreadsheet {
public:
    TFreexlBook(const QString& path, const TSheetLimits& limits) : TSpreadsheet(limits)
    {
        if (isEncryptedPackage(path))
            passwordProtected();
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        // Each failure path calls close before throwing, because the destructor does not run for
        // an object whose constructor throws.
        if (rc != FREEXL_OK) {
            close();
            if (rc == FREEXL_INSUFFICIENT_MEMORY)
                throw ESpreadsheetError(QStringLiteral("文件太大, 内存不足, 无法读取."));
            damaged();
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
            close();
            passwordProtected();
        }
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            close();
            damaged();
        }
        // Indexes go to libfreexl as unsigned short, so at most 65535 sheets are listed; a sheet
        // without a name becomes Sheet plus its 1-based number.
        for (unsigned int i = 0; i < count && i < 65535; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) != FREEXL_OK) {
                close();
                damaged();
            }
            m_names << (name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
        }
        // A workbook with no sheets is refused at open, so ReadSheet never works on an empty list.
        if (m_names.isEmpty()) {
            close();
            throw ESpreadsheetError(QStringLiteral("文件中没有工作表."));
        }
    }
    ~TFreexlBook() override { close(); }

    // Reads the sheet cell by cell over its whole used area and hands each row to TSheetBuilder,
    // which drops empty rows and takes the titles.
    TSheetData ReadSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw ESpreadsheetError(QStringLiteral("没有这个工作表."));
        // The active worksheet is state of the handle: the dimensions and cell values below refer
        // to the sheet selected here.
        if (freexl_select_active_worksheet(m_handle, (unsigned short)index) != FREEXL_OK)
            damaged();
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            damaged();
        // a BIFF8 sheet has at most 65,536 rows of 256 columns
        if (rows > 65536 || columns > 256)
            damaged();
        TSheetBuilder builder(m_limits);
        QList<QPair<int, QVariant>> cells;
        // Every row reaches AddRow, even one with no cells, so the builder gets the source row
        // numbers in rising order.
        for (unsigned int r = 0; r < rows; ++r) {
            cells.clear();
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                // A cell that libfreexl cannot return is skipped and stays empty; it does not fail
                // the sheet.
                if (freexl_get_cell_value(m_handle, r, c, &cell) != FREEXL_OK)
                    continue;
                QVariant v;
                switch (cell.type) {
                // Integers become double, because the sheet's value types list double as the only
                // numeric type.
                case FREEXL_CELL_INT: v = double(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: v = cell.value.double_value; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value)
                        v = QString::fromUtf8(cell.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    if (cell.value.text_value) {
                        // Dates arrive as text; one that does not parse in this form is dropped,
                        // and the cell stays empty.
                        const QDate d = QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd"));
                        if (d.isValid())
                            v = d;
                    }
                    break;
                case FREEXL_CELL_DATETIME:
                    if (cell.value.text_value) {
                        const QDateTime d = QDateTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                        if (d.isValid())
                            v = d;
                    }
                    break;
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value) {
                        const QTime t = QTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("HH:mm:ss"));
                        if (t.isValid())
                            v = t;
                    }
                    break;
                default: break;
                }
                // Only cells with a value are passed. Each keeps its source column c, so gaps stay
                // where they are.
                if (v.isValid())
                    cells << qMakePair(int(c), v);
            }
            builder.AddRow(int(r), cells);
        }
        return builder.Take(m_names[index]);
    }

private:
    // The handle is cleared after closing, so a later call, including the one in the destructor,
    // does nothing more.
    void close()
    {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
    }

    // The handle from freexl_open; it is null while no workbook is open.
    const void* m_handle = nullptr;
};

// Everything a reading child hands back: the sheet names and each sheet or its error.
QByteArray readAll(const QString& path, const TSheetLimits& limits)
{
    // Layout: qint32 0 and the sheet names, then for each sheet either 0 with its name, titles and
    // rows, or 1 with its message. A failure at open replaces everything with 1 and the message.
    // TXlsBook's constructor reads the data back in exactly this order.
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    try {
        TFreexlBook book(path, limits);
        s << qint32(0) << book.SheetNames();
        for (int i = 0; i < book.SheetNames().size(); ++i) {
            try {
                const TSheetData d = book.ReadSheet(i);
                s << qint32(0) << d.Name << d.Titles << d.Rows;
            } catch (const ESpreadsheetError& e) {
                s << qint32(1) << e.Message();
            }
        }
    } catch (const ESpreadsheetError& e) {
        // Names already written would not fit the error layout, so the buffer is cleared and a
        // fresh stream writes only the status and the message.
        out.clear();
        QDataStream err(&out, QIODevice::WriteOnly);
        err << qint32(1) << e.Message();
    }
    return out;
}

// libfreexl reads past its buffers on some damaged files, so it runs in a child process: a
// file that makes it crash or hang is reported as damaged and the program goes on.
class TXlsBook : public TSpreadsheet {
public:
    // Runs libfreexl once, in a child process, for the whole workbook and keeps every sheet in
    // memory, so ReadSheet needs no further child.
    TXlsBook(const QString& path, const TSheetLimits& limits) : TSpreadsheet(limits)
    {
        if (isEncryptedPackage(path))
            passwordProtected();
        const QByteArray data = readInChild(path);
        QDataStream s(data);
        qint32 status = 0;
        s >> status;
        // A nonzero status carries the open error's message; an empty message falls back to the
        // damaged text.
        if (status != 0) {
            QString message;
            s >> message;
            throw ESpreadsheetError(message.isEmpty() ? QStringLiteral("文件已损坏或不是有效的Excel文件(.xls), 无法读取.") : message);
        }
        s >> m_names;
        for (int i = 0; i < m_names.size(); ++i) {
            TSheetResult r;
            qint32 ok = 0;
            s >> ok;
            if (ok == 0)
                s >> r.Sheet.Name >> r.Sheet.Titles >> r.Sheet.Rows;
            else
                s >> r.Error;
            m_sheets << r;
        }
        // The stream status is checked once, after all reads: a stream that ran short or held a
        // malformed value leaves it not Ok, whatever was stored before.
        if (s.status() != QDataStream::Ok)
            damaged();
    }

    TSheetData ReadSheet(int index) override
    {
        if (index < 0 || index >= m_sheets.size())
            throw ESpreadsheetError(QStringLiteral("没有这个工作表."));
        // A sheet that failed in the child throws its own message each time it is asked for, while
        // the other sheets stay readable.
        if (!m_sheets[index].Error.isEmpty())
            throw ESpreadsheetError(m_sheets[index].Error);
        return m_sheets[index].Sheet;
    }

private:
    // The forked child has a copy of the parent's memory, so path and m_limits reach it without
    // being passed; only the serialized result crosses the pipe.
    QByteArray readInChild(const QString& path) const
    {
        int fds[2];
        // A pipe failure and a fork failure give the same resource message.
        if (pipe(fds) != 0)
            throw ESpreadsheetError(QStringLiteral("无法读取文件: 系统资源不足."));
        const pid_t pid = fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            throw ESpreadsheetError(QStringLiteral("无法读取文件: 系统资源不足."));
        }
        if (pid == 0) {
            ::close(fds[0]);
#if ZNCK_SANITIZED
            // a sanitizer's report in the child is the damage the parent reports: no crash here
            __sanitizer_set_death_callback(+[] { _exit(3); });
#endif
            // Exit code 1 tells the parent that reading or writing failed. Every exception is
            // caught, so none unwinds through the child's copy of the parent's state.
            int code = 0;
            try {
                const QByteArray out = readAll(path, m_limits);
                // A write may take fewer bytes than asked, so the loop goes on from where it
                // stopped; an interrupted write is retried.
                for (qsizetype done = 0; done < out.size();) {
                    const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0) {
                        code = 1;
                        break;
                    }
                    done += n;
                }
            } catch (...) {
                code = 1;
            }
            // _exit leaves at once, without running atexit handlers or static destructors, which
            // belong to the parent's copied state.
            _exit(code);
        }
        ::close(fds[1]);
        // The write end was closed above, so the read sees end of file once the child exits. The
        // parent drains the pipe before waitpid, because a child blocked on a full pipe would
        // never exit.
        QByteArray received;
        char buf[65536];
        // a file that keeps the reader busy this long is not a spreadsheet worth waiting for
        const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 120000;
        bool timedOut = false;
        // Polls at most one second at a time so the deadline is checked again; a poll timeout just
        // loops, and end of file or a read error ends the loop.
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            const qint64 left = deadline - QDateTime::currentMSecsSinceEpoch();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            // With 120000 ms left the wait is 1000 ms; with 300 ms left it is 300 ms, so the loop
            // ends close to the deadline.
            const int r = ::poll(&p, 1, int(std::min<qint64>(left, 1000)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0)
                continue;
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            // n == 0 is end of file: the child has exited and its write end is closed.
            if (n <= 0)
                break;
            received.append(buf, n);
        }
        ::close(fds[0]);
        // A child still running at the deadline is killed so that the waitpid below returns.
        if (timedOut)
            ::kill(pid, SIGKILL);
        int status = 0;
        // Reaps the child and retries when a signal interrupts the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Anything but a clean exit 0 with data counts as damage: a timeout, a signal, exit code 1
        // or 3, or an empty pipe.
        if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || received.isEmpty())
            damaged();
        return received;
    }

    // One entry for each sheet name: the sheet when Error is empty, otherwise the message to
    // throw.
    struct TSheetResult {
        TSheetData Sheet;
        QString Error;
    };
    QList<TSheetResult> m_sheets;
};

} // namespace

std::unique_ptr<TSpreadsheet> OpenXlsFile(const QString& path, const TSheetLimits& limits)
{
    return std::make_unique<TXlsBook>(path, limits);
}

std::unique_ptr<TSpreadsheet> TSpreadsheet::OpenXls(const QByteArray& data, const TSheetLimits& limits)
{
    // The QTemporaryFile object lives until this function returns, which is after TXlsBook's
    // constructor has read everything through the child.
    auto temp = std::make_unique<QTemporaryFile>();
    // flush makes the written bytes visible to the child, which opens the file by name.
    if (!temp->open() || temp->write(data) != data.size() || !temp->flush())
        throw ESpreadsheetError(QStringLiteral("无法写入临时文件."));
    // everything is read at open: the temporary file may go afterwards
    return std::make_unique<TXlsBook>(temp->fileName(), limits);
}
