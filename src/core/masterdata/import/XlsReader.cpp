// .xls (BIFF8 and older) through libfreexl, which reads the whole workbook at open.
#include "SpreadsheetReaders.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryFile>
#include <QTime>
#include <freexl.h>

namespace {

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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(1 << 20);
    static const QByteArray name = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    return head.contains(name);
}

class TXlsBook : public TSpreadsheet {
public:
    TXlsBook(const QString& path, const TSheetLimits& limits, std::unique_ptr<QTemporaryFile> temp)
        : TSpreadsheet(limits), m_temp(std::move(temp))
    {
        if (isEncryptedPackage(path))
            passwordProtected();
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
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
        for (unsigned int i = 0; i < count && i < 65535; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, (unsigned short)i, &name) != FREEXL_OK) {
                close();
                damaged();
            }
            m_names << (name ? QString::fromUtf8(name) : QStringLiteral("Sheet%1").arg(i + 1));
        }
        if (m_names.isEmpty()) {
            close();
            throw ESpreadsheetError(QStringLiteral("文件中没有工作表."));
        }
    }
    ~TXlsBook() override { close(); }

    TSheetData ReadSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw ESpreadsheetError(QStringLiteral("没有这个工作表."));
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
        for (unsigned int r = 0; r < rows; ++r) {
            cells.clear();
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(m_handle, r, c, &cell) != FREEXL_OK)
                    continue;
                QVariant v;
                switch (cell.type) {
                case FREEXL_CELL_INT: v = double(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: v = cell.value.double_value; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (cell.value.text_value)
                        v = QString::fromUtf8(cell.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                    if (cell.value.text_value) {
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
                if (v.isValid())
                    cells << qMakePair(int(c), v);
            }
            builder.AddRow(int(r), cells);
        }
        return builder.Take(m_names[index]);
    }

private:
    void close()
    {
        if (m_handle)
            freexl_close(m_handle);
        m_handle = nullptr;
    }

    const void* m_handle = nullptr;
    std::unique_ptr<QTemporaryFile> m_temp;
};

} // namespace

std::unique_ptr<TSpreadsheet> OpenXlsFile(const QString& path, const TSheetLimits& limits)
{
    return std::make_unique<TXlsBook>(path, limits, nullptr);
}

std::unique_ptr<TSpreadsheet> TSpreadsheet::OpenXls(const QByteArray& data, const TSheetLimits& limits)
{
    auto temp = std::make_unique<QTemporaryFile>();
    if (!temp->open() || temp->write(data) != data.size() || !temp->flush())
        throw ESpreadsheetError(QStringLiteral("无法写入临时文件."));
    const QString path = temp->fileName();
    return std::make_unique<TXlsBook>(path, limits, std::move(temp));
}
