/*
 * Keeps rows in memory, one typed column per stored field, and lays a cursor, an edit buffer, a
 * filter, a sort and key lookups over them. A row keeps its stored index until the set is emptied
 * or closed. m_live marks rows not deleted, m_all lists live rows in order, and m_view holds those
 * passing the filter in sort order, with m_cur a position in m_view. Edit, Insert and Append fill
 * m_buffer, field writes go there, and Post writes it back and re-places the row. Changes end in
 * observer notices, which DisableControls gathers into one reset.
 */
#include "DataSet.h"
#include "RowReader.h"

#include "base/Errors.h"
#include "Format.h"
#include "Prompt.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

// ---------------------------------------------------------------- storage

// Texts of a column packed into large chunks: a QString per value would cost a 24-byte handle
// and a heap block with its own header, several times the text itself for short codes and names.
class TextArena {
public:
    static constexpr uint32_t kChunkChars = 1u << 19;
    // A set of a few rows (a criteria record, a costing's layers) must not pay for a full chunk:
    // chunks start small and double up to kChunkChars.
    static constexpr uint32_t kFirstChunkChars = 1u << 8;

    // Where the copy of `text` starts; texts never span chunks.
    uint64_t add(QStringView text)
    {
        // The returned reference packs the chunk index in the high 32 bits and the offset within
        // the chunk in the low 32. An empty text copies nothing and returns 0, which at() never
        // reads because it answers an empty view for length 0.
        const auto n = uint32_t(text.size());
        if (n == 0)
            return 0;
        // A text longer than a full chunk gets a chunk of exactly its size. Setting m_used equal
        // to m_capacity marks that chunk full, so the next text cannot land behind it.
        if (n > kChunkChars) {
            m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(n));
            std::copy(text.utf16(), text.utf16() + n, m_chunks.back().get());
            m_used = m_capacity = n;   // the next text starts a fresh chunk
            return uint64_t(m_chunks.size() - 1) << 32;
        }
        // Chunk growth, traced: the first chunk holds 256 units. Each later chunk is twice the
        // last one's size, so 512, then 1024, up to 524288. It is never smaller than the text it
        // is made for: a 300-unit text arriving when a 256-unit chunk is full gets a 512-unit
        // chunk.
        if (m_chunks.empty() || m_used + n > m_capacity) {
            // what is copied in is all that is read back: no need to clear the chunk first
            m_capacity = std::max(n, std::min(kChunkChars, m_chunks.empty() ? kFirstChunkChars : 2 * m_capacity));
            m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(m_capacity));
            m_used = 0;
        }
        char16_t* dst = m_chunks.back().get() + m_used;
        std::copy(text.utf16(), text.utf16() + n, dst);
        // A chunk at index 2 with the text at offset 100 gives the reference (2 << 32) | 100.
        const uint64_t ref = (uint64_t(m_chunks.size() - 1) << 32) | m_used;
        m_used += n;
        return ref;
    }
    // Where the UTF-8 `bytes` start once decoded in place, and how many units they took;
    // nullopt for a text that must be read the long way.
    std::optional<std::pair<uint64_t, uint32_t>> addUtf8(QByteArrayView bytes)
    {
        // A UTF-8 sequence of one to four bytes decodes to one or two UTF-16 units, never more
        // units than bytes. So `most` units of room is always enough, and only the n units
        // actually taken advance m_used. For example, six bytes holding two three-byte characters
        // take 2 units.
        const auto most = uint32_t(bytes.size());
        if (most == 0)
            return std::pair<uint64_t, uint32_t>{0, 0};
        if (most > kChunkChars || m_chunks.empty() || m_used + most > m_capacity) {
            // decoded apart when it may not fit: the texts are short, so this is rare
            QString text(qsizetype(most), Qt::Uninitialized);
            const qsizetype n = DecodeUtf8(bytes, reinterpret_cast<char16_t*>(text.data()));
            if (n < 0)
                return std::nullopt;
            text.truncate(n);
            return std::pair<uint64_t, uint32_t>{add(text), uint32_t(n)};
        }
        // When DecodeUtf8 answers a negative count, m_used is left unchanged. Whatever it wrote
        // past m_used is overwritten by the next text, and the caller falls back to the QString
        // path.
        const qsizetype n = DecodeUtf8(bytes, m_chunks.back().get() + m_used);
        if (n < 0)
            return std::nullopt;
        const uint64_t ref = (uint64_t(m_chunks.size() - 1) << 32) | m_used;
        m_used += uint32_t(n);
        return std::pair<uint64_t, uint32_t>{ref, uint32_t(n)};
    }
    // Splits the reference back into chunk index (high half) and offset (low half). The view
    // points into the chunk, so it stays valid only until clear().
    QStringView at(uint64_t ref, uint32_t length) const
    {
        if (length == 0)
            return {};
        return QStringView(m_chunks[size_t(ref >> 32)].get() + uint32_t(ref), qsizetype(length));
    }
    void clear()
    {
        m_chunks.clear();
        m_used = m_capacity = 0;
    }

private:
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    uint32_t m_used = 0;
    uint32_t m_capacity = 0;   // of the last chunk
};

// Values of one field for every stored row, in the narrowest form of its type.
struct TDataSet::Column {
    // Only the vectors of the column's own type grow. null grows by one for every stored row,
    // including deleted ones, so a stored row index addresses the same slot in every vector.
    TFieldType type;
    std::vector<double> f;       // Float
    std::vector<qint64> i;       // Integer, Boolean, Date (Julian day), DateTime (ms since epoch, local)
    std::vector<uint64_t> sref;  // String, Memo: position in the arena
    std::vector<uint32_t> slen;  //   and length in UTF-16 units
    TextArena arena;
    std::vector<QByteArray> b;   // Blob
    // One byte per stored row, 1 for null. A null slot still holds a placeholder (0, an empty text
    // or an empty blob) in the typed vector so the indexes stay aligned.
    std::vector<uint8_t> null;

    explicit Column(TFieldType t) : type(t) {}

    // These four types share the qint64 vector; get and set tell them apart by type.
    bool usesI() const { return type == TFieldType::Integer || type == TFieldType::Boolean || type == TFieldType::Date || type == TFieldType::DateTime; }
    bool isText() const { return type == TFieldType::String || type == TFieldType::Memo; }

    void reserve(size_t n)
    {
        null.reserve(n);
        if (type == TFieldType::Float) f.reserve(n);
        else if (usesI()) i.reserve(n);
        else if (type == TFieldType::Blob) b.reserve(n);
        else { sref.reserve(n); slen.reserve(n); }
    }
    // Also starts each new row in newRow and AppendFilled; the value is set afterwards in place.
    void appendNull()
    {
        null.push_back(1);
        if (type == TFieldType::Float) f.push_back(0);
        else if (usesI()) i.push_back(0);
        else if (type == TFieldType::Blob) b.emplace_back();
        else { sref.push_back(0); slen.push_back(0); }
    }
    void appendText(QStringView t)
    {
        null.push_back(0);
        sref.push_back(arena.add(t));
        slen.push_back(uint32_t(t.size()));
    }
    // false: the text is not plain UTF-8, and nothing was added
    bool appendUtf8(QByteArrayView bytes)
    {
        const auto added = arena.addUtf8(bytes);
        if (!added)
            return false;
        null.push_back(0);
        sref.push_back(added->first);
        slen.push_back(added->second);
        return true;
    }
    // The reader's value of `column`, stored as read.
    void appendRead(TRowReader& reader, int column);
    // Drops the last row's value (a row being appended that was refused).
    void popLast()
    {
        null.pop_back();
        if (type == TFieldType::Float) f.pop_back();
        else if (usesI()) i.pop_back();
        else if (type == TFieldType::Blob) b.pop_back();
        else { sref.pop_back(); slen.pop_back(); }
    }
    // Reads through the arena; a null or empty text has length 0 and gives an empty view.
    QStringView text(size_t row) const { return arena.at(sref[row], slen[row]); }
    void setText(size_t row, QStringView t)
    {
        // an edit leaves the old copy unused in the arena; edits are few next to loaded rows
        sref[row] = arena.add(t);
        slen[row] = uint32_t(t.size());
    }
    void clear()
    {
        f.clear(); i.clear(); sref.clear(); slen.clear(); b.clear(); null.clear();
        f.shrink_to_fit(); i.shrink_to_fit(); sref.shrink_to_fit(); slen.shrink_to_fit(); b.shrink_to_fit(); null.shrink_to_fit();
        arena.clear();
    }
    // Rebuilds a QVariant of the column's type. Booleans come back from the 0/1 in i, dates from
    // the Julian day, date-times from milliseconds since the epoch.
    QVariant get(size_t row) const
    {
        if (null[row])
            return {};
        switch (type) {
        case TFieldType::Float: return f[row];
        case TFieldType::Integer: return i[row];
        case TFieldType::Boolean: return i[row] != 0;
        case TFieldType::Date: return QDate::fromJulianDay(i[row]);
        case TFieldType::DateTime: return QDateTime::fromMSecsSinceEpoch(i[row]);
        case TFieldType::Blob: return b[row];
        default: return text(row).toString();
        }
    }
    // `v` is null or already of the column's type.
    void set(size_t row, const QVariant& v)
    {
        // An invalid and a null QVariant both clear the slot to its placeholder. A text goes
        // through setText and so takes a new arena copy.
        const bool isNull = !v.isValid() || v.isNull();
        null[row] = isNull ? 1 : 0;
        switch (type) {
        case TFieldType::Float: f[row] = isNull ? 0 : v.toDouble(); break;
        case TFieldType::Integer: i[row] = isNull ? 0 : v.toLongLong(); break;
        case TFieldType::Boolean: i[row] = isNull ? 0 : (v.toBool() ? 1 : 0); break;
        case TFieldType::Date: i[row] = isNull ? 0 : v.toDate().toJulianDay(); break;
        case TFieldType::DateTime: i[row] = isNull ? 0 : v.toDateTime().toMSecsSinceEpoch(); break;
        case TFieldType::Blob: b[row] = isNull ? QByteArray() : v.toByteArray(); break;
        default: setText(row, isNull ? QString() : v.toString()); break;
        }
    }
};

namespace {

// "yyyy-MM-dd HH:mm:ss.zzz" or "yyyy-MM-dd HH:mm:ss", the forms the program stores, read without
// the format parser (a large list of bills holds two of them per row); any other text, or an
// impossible date or time, goes the long way below.
std::optional<QDateTime> plainDateTime(QStringView s)
{
    // Only the two fixed layouts pass: 19 units without milliseconds or 23 with them. The dashes,
    // the space and the colons sit at positions 4, 7, 10, 13 and 16, and the dot at 19.
    if (s.size() != 19 && s.size() != 23)
        return std::nullopt;
    if (s[4] != u'-' || s[7] != u'-' || s[10] != u' ' || s[13] != u':' || s[16] != u':' || (s.size() == 23 && s[19] != u'.'))
        return std::nullopt;
    // Reads `count` decimal digits starting at `from`; any non-digit makes the whole field -1,
    // which the check below turns into nullopt.
    const auto number = [s](int from, int count) {
        int v = 0;
        for (int k = from; k < from + count; ++k) {
            const char16_t c = s[k].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
              sec = number(17, 2), ms = s.size() == 23 ? number(20, 3) : 0;
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || ms < 0)
        return std::nullopt;
    // A month or day out of range, or an hour, minute or second too large, gives an invalid QDate
    // or QTime and sends the text the long way.
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// Already typed values are taken as they are; a date alone starts at the beginning of its day. A
// text that no form below accepts yields an invalid QDateTime, which appendRead stores as null.
QDateTime dateTimeOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    const QString s = v.toString();
    if (const std::optional<QDateTime> plain = plainDateTime(s))
        return *plain;
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!dt.isValid()) dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        // As a last try, the first ten characters are read as a date and the time part is dropped,
        // so the value starts at the beginning of that day.
        const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) dt = d.startOfDay();
    }
    return dt;
}

// Text form of a key value, equal for equal numbers of any numeric type.
QString keyText(const QVariant& v)
{
    // Null gets a text no number or date prints as, so it never shares a bucket with a real key.
    // Lookup returns nothing when the wanted key is null.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\x01");
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return QString::number(v.toLongLong());
    // An integral double prints as an integer, so 3.0 and the integer 3 both give "3". Any other
    // double prints with 17 significant digits.
    case QMetaType::Double: case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    // Booleans print as "1" and "0", the same texts as the integers 1 and 0.
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    default:
        return v.toString();
    }
}

// Both ';' and ',' separate names; blanks are trimmed and empty parts dropped. For example "a;
// b,,c " gives a, b and c.
QStringList splitNames(const QString& names)
{
    // called for every lookup value shown: no regular expression for the usual single name
    QStringList out;
    for (const QStringView n : QStringView(names).tokenize(u';'))
        for (const QStringView part : n.tokenize(u','))
            if (const QStringView t = part.trimmed(); !t.isEmpty())
                out << t.toString();
    return out;
}

// One collator shared by comparisons and sort keys, made on first use.
QCollator& chineseCollator()
{
    static QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
    return c;
}

bool isNullV(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool isNumberType(int t)
{
    switch (t) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Nulls first; numbers by value; dates by time; text by the Chinese collation.
int compareValues(const QVariant& a, const QVariant& b)
{
    // Bool counts as a number here, so true compares equal to 1. Two numbers of any numeric type
    // are compared as doubles.
    const bool an = isNullV(a), bn = isNullV(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (isNumberType(a.typeId()) && isNumberType(b.typeId())) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Only a's type decides this branch. b is brought to a date-time through dateTimeOf, so a
    // stored date can be matched by a text in one of the forms it reads.
    if (a.typeId() == QMetaType::QDate || a.typeId() == QMetaType::QDateTime) {
        const QDateTime x = dateTimeOf(a), y = dateTimeOf(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return chineseCollator().compare(a.toString(), b.toString());
}

} // namespace

// ---------------------------------------------------------------- life

TDataSet::TDataSet() = default;

// Iterates over a copy, because an observer may remove itself from m_observers while it is told.
TDataSet::~TDataSet()
{
    const auto observers = m_observers;
    for (auto* o : observers)
        o->DataSetDestroyed();
}

void TDataSet::addField(std::unique_ptr<TField> f)
{
    // Lookup fields take no column, so they may be added to an open set; any other field would
    // need a column the open rows lack.
    if (Active() && f->FieldKind() != TFieldKind::Lookup)
        throw EZnError(QStringLiteral("数据集打开时不能增加字段 %1").arg(f->FieldName));
    if (FindField(f->FieldName))
        throw EZnError(QStringLiteral("字段 %1 重复").arg(f->FieldName));
    // Ties the field to this set before it is stored; the notice below lets views show the new
    // field at once.
    f->m_dataSet = this;
    m_fields.push_back(std::move(f));
    if (Active())
        notifyReset();
}

TField* TDataSet::FindField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EZnError(QStringLiteral("字段 '%1' 不存在").arg(name));
    return f;
}

// Fields index columns through m_column, so removing one is refused while the columns exist.
void TDataSet::RemoveField(TField* field)
{
    checkInactive("删除字段");
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(), [&](const auto& f) { return f.get() == field; }),
                   m_fields.end());
}

void TDataSet::ClearFields()
{
    checkInactive("删除字段");
    m_fields.clear();
}

void TDataSet::FieldsChanged() { notifyReset(); }

void TDataSet::checkActive() const
{
    if (!Active())
        throw EZnError(QStringLiteral("数据集没有打开,无法执行此操作"));
}

void TDataSet::checkInactive(const char* what) const
{
    if (Active())
        throw EZnError(QStringLiteral("数据集打开时不能%1").arg(QString::fromUtf8(what)));
}

// Gives each non-lookup field the index of a new empty column; lookup fields get -1 and are
// derived from their key fields on every read. All rows, positions and cached indexes are dropped
// with the columns.
void TDataSet::allocateColumns()
{
    m_columns.clear();
    for (auto& f : m_fields) {
        if (f->FieldKind() == TFieldKind::Lookup) {
            f->m_column = -1;
            continue;
        }
        f->m_column = int(m_columns.size());
        m_columns.push_back(std::make_unique<Column>(f->DataType()));
    }
    m_rowCapacityUsed = 0;
    m_live.clear();
    m_all.clear();
    m_view.clear();
    m_buffer.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    invalidateLookupIndex();
}

// Opens with the declared fields and no rows. Rows then come from Append, AppendRecord,
// AppendFilled or TRowAppender.
void TDataSet::CreateDataSet()
{
    if (Active())
        Close();
    if (BeforeOpen) BeforeOpen(*this);
    allocateColumns();
    setState(TDataSetState::Browse);
    notifyReset();
    if (AfterOpen) AfterOpen(*this);
}

// Each branch pushes exactly one slot to null and one to its typed vector, keeping the column
// aligned. A date or date-time the reader cannot give is stored as null instead of failing the
// load.
void TDataSet::Column::appendRead(TRowReader& reader, int k)
{
    if (reader.IsNull(k)) {
        appendNull();
        return;
    }
    switch (type) {
    case TFieldType::Float: null.push_back(0); f.push_back(reader.Float(k)); break;
    case TFieldType::Integer: null.push_back(0); i.push_back(reader.Int(k)); break;
    case TFieldType::Boolean: null.push_back(0); i.push_back(reader.Bool(k) ? 1 : 0); break;
    case TFieldType::Date: {
        const std::optional<qint64> day = reader.JulianDay(k);
        null.push_back(day ? 0 : 1);
        i.push_back(day.value_or(0));
        break;
    }
    case TFieldType::DateTime: {
        const QDateTime dt = dateTimeOf(reader.Value(k));
        null.push_back(dt.isValid() ? 0 : 1);
        i.push_back(dt.isValid() ? dt.toMSecsSinceEpoch() : 0);
        break;
    }
    case TFieldType::Blob: null.push_back(0); b.push_back(reader.Value(k).toByteArray()); break;
    default:
        // Text comes through the UTF-8 bytes decoded straight into the arena. The QString path is
        // used only when the reader's column is not text or appendUtf8 declines the bytes.
        if (!reader.IsText(k) || !appendUtf8(reader.Utf8(k)))
            appendText(reader.Text(k));
        break;
    }
}

// Closes the set, then rebuilds the fields when none are declared. Each stored field is bound to
// its query column by name, and the columns are filled from the reader. Calculated values are
// computed afterwards, the view is built, and the cursor starts on the first visible row.
void TDataSet::LoadFromReader(TRowReader& reader)
{
    if (Active())
        Close();
    if (BeforeOpen) BeforeOpen(*this);

    const QSqlRecord& rec = reader.Record();
    // fields made for an earlier statement belong to that statement, not to this one
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(), [](const auto& f) { return f->m_fromQuery; }),
                   m_fields.end());
    const bool hasDataFields = std::any_of(m_fields.begin(), m_fields.end(),
                                           [](const auto& f) { return f->FieldKind() == TFieldKind::Data; });
    // When any data field is declared, only the declared fields are read and the query must hold
    // each by name. Extra query columns are then ignored.
    if (!hasDataFields) {
        // no declared columns: one field per query column, typed by the driver
        std::vector<std::unique_ptr<TField>> keep;
        keep.swap(m_fields);
        for (int k = 0; k < rec.count(); ++k) {
            const QSqlField qf = rec.field(k);
            std::unique_ptr<TField> f;
            switch (qf.metaType().id()) {
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
            case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
                f = std::make_unique<TIntegerField>(); break;
            case QMetaType::Double: case QMetaType::Float:
                f = std::make_unique<TFloatField>(); break;
            case QMetaType::Bool: f = std::make_unique<TBooleanField>(); break;
            case QMetaType::QDate: f = std::make_unique<TDateField>(); break;
            case QMetaType::QDateTime: f = std::make_unique<TDateTimeField>(); break;
            case QMetaType::QByteArray: f = std::make_unique<TBlobField>(); break;
            default: {
                auto sf = std::make_unique<TStringField>();
                // A text column whose length the driver does not report gets a declared size of
                // 50, which checkText skips for query fields anyway.
                sf->Size = qf.length() > 0 ? qf.length() : 50;
                f = std::move(sf);
            }
            }
            f->FieldName = qf.name();
            f->m_dataSet = this;
            f->m_fromQuery = true;
            m_fields.push_back(std::move(f));
        }
        for (auto& f : keep)   // calculated and lookup fields declared before stay after the data fields
            m_fields.push_back(std::move(f));
    }
    // Allocating after the field list is final gives each field its column index for the bindings
    // below.
    allocateColumns();

    // query column of every stored field
    struct Binding { int queryColumn; Column* column; };
    std::vector<Binding> bindings;
    for (auto& f : m_fields) {
        if (f->FieldKind() != TFieldKind::Data)
            continue;
        // Indexes are resolved once here, so the row loop does no name searches. A missing column
        // resets the columns before the throw, and the set stays closed because Browse was not yet
        // set.
        const int k = rec.indexOf(f->FieldName);
        if (k < 0) {
            allocateColumns();
            throw EZnError(QStringLiteral("字段 '%1' 不在查询结果中").arg(f->FieldName));
        }
        bindings.push_back({k, m_columns[size_t(f->m_column)].get()});
    }
    // Calculated columns get a null per row while reading; the handler fills them after the load,
    // once the set is in Browse state.
    std::vector<Column*> calcColumns;
    for (auto& f : m_fields)
        if (f->FieldKind() == TFieldKind::Calculated)
            calcColumns.push_back(m_columns[size_t(f->m_column)].get());

    // The reader's size hint, when it has one, reserves every column and list once instead of
    // letting them grow row by row.
    const int sizeHint = reader.SizeHint();
    if (sizeHint > 0) {
        for (auto& c : m_columns) c->reserve(size_t(sizeHint));
        m_live.reserve(size_t(sizeHint));
        m_all.reserve(size_t(sizeHint));
    }

    int row = 0;
    // the columns are filled on a thread of their own while the rows are read
    reader.ConsumeAlongside([&](TRowReader& rows) {
        while (rows.Next()) {
            for (const Binding& b : bindings)
                b.column->appendRead(rows, b.queryColumn);
            for (Column* c : calcColumns)
                c->appendNull();
            m_live.push_back(1);
            m_all.push_back(row);
            ++row;
        }
    });
    // Every column now holds `row` slots, and m_all lists all of them in reader order.
    m_rowCapacityUsed = row;
    setState(TDataSetState::Browse);
    if (hasCalcFields())
        for (int r = 0; r < row; ++r)
            calcRow(r);
    rebuildView();
    // bof starts true and eof is true only for an empty view, matching First.
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyReset();
    if (AfterOpen) AfterOpen(*this);
}

// BeforeClose runs before anything is dropped, so it can still read the rows. The row lists are
// shrunk so a closed set keeps no row memory.
void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose) BeforeClose(*this);
    m_buffer.clear();
    m_modified = false;
    for (auto& c : m_columns) c->clear();
    m_live.clear();
    m_live.shrink_to_fit();
    m_all.clear();
    m_all.shrink_to_fit();
    m_view.clear();
    m_view.shrink_to_fit();
    m_rowCapacityUsed = 0;
    m_cur = -1;
    m_bof = m_eof = true;
    setState(TDataSetState::Inactive);
    invalidateLookupIndex();
    notifyReset();
    if (AfterClose) AfterClose(*this);
}

// Cancel first drops a pending edit, removing an inserted row, so no edit buffer outlives the
// rows. Unlike Close, the set stays open with its fields.
void TDataSet::EmptyDataSet()
{
    checkActive();
    Cancel();
    for (auto& c : m_columns) c->clear();
    m_live.clear();
    m_all.clear();
    m_view.clear();
    m_rowCapacityUsed = 0;
    m_cur = -1;
    m_bof = m_eof = true;
    notifyReset();
}

// Adds a null slot to every column and returns the new stored index. The row is not yet in m_all
// or m_view; the caller places it.
int TDataSet::newRow()
{
    for (auto& c : m_columns)
        c->appendNull();
    m_live.push_back(1);
    return m_rowCapacityUsed++;
}

// ---------------------------------------------------------------- values

int TDataSet::CurrentRow() const
{
    // Maps the cursor position in m_view to the stored row, or -1 when the cursor is off the view.
    return (m_cur >= 0 && m_cur < int(m_view.size())) ? m_view[size_t(m_cur)] : -1;
}

// While a calculation or filter runs, m_evalRow names the row it works on, so field reads see that
// row instead of the cursor's.
int TDataSet::readRow() const { return m_evalRow >= 0 ? m_evalRow : CurrentRow(); }

// Reads a field for any stored row, not just the cursor's. A lookup field gathers the values of
// its key fields on the same row and asks its lookup set, so lookups on key fields that are
// themselves lookups recurse.
QVariant TDataSet::storedValue(const TField* f, int row) const
{
    if (row < 0 || row >= m_rowCapacityUsed)
        return {};
    if (f->FieldKind() == TFieldKind::Lookup) {
        if (!f->LookupDataSet)
            return {};
        QVariantList keys;
        for (const QString& k : splitNames(f->KeyFields)) {
            const TField* kf = FindField(k);
            keys << (kf ? storedValue(kf, row) : QVariant());
        }
        return f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
    }
    if (f->m_column < 0)
        return {};
    // the row being edited shows its pending values
    if (m_evalRow < 0 && InEditMode(*this) && row == CurrentRow() && size_t(f->m_column) < m_buffer.size())
        return m_buffer[size_t(f->m_column)];
    return m_columns[size_t(f->m_column)]->get(size_t(row));
}

// Reads the field for the cursor or evaluation row. In edit mode outside a calculation it answers
// the pending buffer value, so a field's readers see their own edits before Post.
QVariant TDataSet::fieldValue(const TField* f) const
{
    if (!Active())
        return {};
    if (f->FieldKind() == TFieldKind::Lookup) {
        if (!f->LookupDataSet)
            return {};
        QVariantList keys;
        for (const QString& k : splitNames(f->KeyFields)) {
            const TField* kf = FindField(k);
            keys << (kf ? fieldValue(kf) : QVariant());
        }
        return f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
    }
    if (m_evalRow < 0 && InEditMode(*this))
        return m_buffer[size_t(f->m_column)];
    const int row = readRow();
    return row < 0 ? QVariant() : m_columns[size_t(f->m_column)]->get(size_t(row));
}

// Checks a text before it is stored. A null passes, a NUL character is refused, and for declared
// String fields the length is counted in characters.
void TDataSet::checkText(const TField* f, const QVariant& value) const
{
    if (isNullV(value))
        return;
    const QString text = value.toString();
    // SQLite would cut the value at the NUL and PostgreSQL refuse the statement
    if (text.contains(QChar(0)))
        throw EZnError(QStringLiteral("%1中不能含有空字符(NUL).").arg(f->DisplayLabel()));
    // The declared size is the column's: PostgreSQL refuses longer text and SQLite would keep it,
    // so both are told the same here. Columns made from a query have no declared size.
    if (f->DataType() == TFieldType::String && f->Size > 0 && !f->m_fromQuery) {
        // Low surrogates are subtracted so a character outside the basic plane counts once. For
        // example "ab" plus one such character is 4 UTF-16 units but 3 characters.
        const qsizetype chars = text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
        if (chars > f->Size)
            throw EZnError(QStringLiteral("%1最多只能有%2个字符.").arg(f->DisplayLabel()).arg(f->Size));
    }
}

// Three paths. Inside OnCalcFields only calculated fields may be set, straight into the evaluated
// row or the buffer. A lookup field is turned into a write of its key field. Any other field is
// converted, checked and validated before the buffer takes it and the calculated fields are rerun.
void TDataSet::setFieldValue(TField* f, const QVariant& value)
{
    checkActive();
    if (m_calculating) {
        if (f->FieldKind() != TFieldKind::Calculated)
            throw EZnError(QStringLiteral("计算时只能给计算字段 %1 赋值").arg(f->FieldName));
        const QVariant v = f->Convert(value);
        if (m_evalRow >= 0)
            m_columns[size_t(f->m_column)]->set(size_t(m_evalRow), v);
        else
            m_buffer[size_t(f->m_column)] = v;
        return;
    }
    if (!InEditMode(*this))
        throw EZnError(QStringLiteral("数据集不在编辑或插入状态,不能修改字段 %1").arg(f->FieldName));
    if (f->FieldKind() == TFieldKind::Lookup) {
        // choosing a looked-up value stores the key of the row that has it
        const QStringList keys = splitNames(f->KeyFields);
        const QStringList lkeys = splitNames(f->LookupKeyFields);
        if (!f->LookupDataSet || keys.size() != 1 || lkeys.size() != 1)
            throw EZnError(QStringLiteral("字段 %1 不能修改").arg(f->FieldName));
        // The lookup is run backwards: the lookup set is searched by its result field for the
        // chosen value, and the answer is that row's key. A null choice clears the key, and a
        // value the lookup set lacks throws.
        const QVariant key = isNullV(value) ? QVariant()
            : f->LookupDataSet->Lookup(f->LookupResultField, {value}, lkeys[0]);
        if (!isNullV(value) && isNullV(key))
            throw EZnError(QStringLiteral("'%1' 不是 %2 的有效值").arg(value.toString(), f->DisplayLabel()));
        FieldByName(keys[0])->SetValue(key);
        return;
    }
    if (f->FieldKind() == TFieldKind::Calculated)
        throw EZnError(QStringLiteral("计算字段 %1 不能修改").arg(f->FieldName));
    // The checks run before the buffer is touched, so a refused value leaves the pending row as it
    // was. OnChange and OnDataChange then see the recalculated buffer.
    const QVariant v = f->Convert(value);
    if (f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo)
        checkText(f, v);
    if (f->OnValidate)
        f->OnValidate(*f, v);
    m_buffer[size_t(f->m_column)] = v;
    m_modified = true;
    calcBuffer();
    if (f->OnChange)
        f->OnChange(*f);
    if (OnDataChange)
        OnDataChange(*this, f);
    notifyChanged(m_cur);
}

// Calculation needs both the handler and at least one calculated field; without either, calcRow
// and calcBuffer do nothing.
bool TDataSet::hasCalcFields() const
{
    if (!OnCalcFields)
        return false;
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [](const auto& f) { return f->FieldKind() == TFieldKind::Calculated; });
}

void TDataSet::calcRow(int row)
{
    if (hasCalcFields())
        runCalc(row);
}

void TDataSet::calcBuffer()
{
    if (hasCalcFields() && !m_buffer.empty())
        runCalc(-1);
}

// Clears the calculated values of a stored row (or of the edit buffer, row -1) and lets the
// handler fill them; while it runs, fields read that row and only calculated fields take values.
void TDataSet::runCalc(int row)
{
    // The previous evaluation row and flag are saved and put back on both the normal and the
    // throwing path. So a calculation started while a filter or another calculation is evaluating
    // hands its row back.
    const int savedEval = m_evalRow;
    const bool savedCalc = m_calculating;
    m_evalRow = row;
    m_calculating = true;
    // Calculated values are cleared first, so a field the handler does not set comes out null
    // rather than keeping a stale value.
    for (auto& f : m_fields)
        if (f->FieldKind() == TFieldKind::Calculated) {
            if (row >= 0)
                m_columns[size_t(f->m_column)]->set(size_t(row), QVariant());
            else
                m_buffer[size_t(f->m_column)] = QVariant();
        }
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_evalRow = savedEval;
        m_calculating = savedCalc;
        throw;
    }
    m_evalRow = savedEval;
    m_calculating = savedCalc;
}

// A pending edit is posted first so the buffer does not hide the row being recalculated. m_all
// covers filtered-out rows too.
void TDataSet::RecalcAll()
{
    if (!Active())
        return;
    CheckBrowseMode();
    for (int row : m_all)
        calcRow(row);
    notifyReset();
}

// ---------------------------------------------------------------- cursor

void TDataSet::moveTo(int index)
{
    // An empty view leaves the cursor off the rows without events.
    if (m_view.empty()) {
        m_cur = -1;
        return;
    }
    index = std::clamp(index, 0, int(m_view.size()) - 1);
    if (index == m_cur)
        return;
    // Moving to the row already current returns above, keeping an edit pending. Any real move
    // posts the edit first. Post may remove the row from a filtered view or move it under a sort,
    // so the target is clamped again to the possibly shorter view.
    CheckBrowseMode();
    index = std::clamp(index, 0, int(m_view.size()) - 1);
    if (BeforeScroll) BeforeScroll(*this);
    m_cur = index;
    if (AfterScroll) AfterScroll(*this);
    if (OnDataChange) OnDataChange(*this, nullptr);
    notifyCursor();
}

// bof and eof are set after the move. On an empty view both end up true.
void TDataSet::First()
{
    checkActive();
    moveTo(0);
    m_bof = true;
    m_eof = m_view.empty();
}

void TDataSet::Last()
{
    checkActive();
    moveTo(int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
}

// At the last row Next does not move. It still posts a pending edit and marks eof; Prior below
// does the same for bof at the first row.
void TDataSet::Next()
{
    checkActive();
    if (m_cur + 1 < int(m_view.size())) {
        moveTo(m_cur + 1);
        m_bof = m_eof = false;
    } else {
        CheckBrowseMode();
        m_eof = true;
    }
}

void TDataSet::Prior()
{
    checkActive();
    if (m_cur > 0) {
        moveTo(m_cur - 1);
        m_bof = m_eof = false;
    } else {
        CheckBrowseMode();
        m_bof = true;
    }
}

// bof or eof is set only when the distance would have gone past an end. Traced: with 5 visible
// rows and the cursor at 3, MoveBy(4) lands on 4, sets eof because 3 + 4 >= 5, and returns the 1
// row actually moved.
int TDataSet::MoveBy(int distance)
{
    checkActive();
    if (m_view.empty())
        return 0;
    const int from = m_cur;
    const int to = std::clamp(m_cur + distance, 0, int(m_view.size()) - 1);
    moveTo(to);
    m_bof = distance < 0 && to == 0 && from + distance < 0;
    m_eof = distance > 0 && to == int(m_view.size()) - 1 && from + distance >= int(m_view.size());
    return to - from;
}

// Record numbers count from 1; out-of-range values are clamped by moveTo.
void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    moveTo(recNo - 1);
    m_bof = m_eof = false;
}

// Answers the view position of a stored row, or -1 when it is filtered out or deleted.
int TDataSet::ViewRowOf(TBookmark row) const
{
    if (row < 0 || row >= m_rowCapacityUsed)
        return -1;
    // m_viewPos is built lazily and holds position + 1 per stored row, so 0 means not in view.
    // Invalidation empties it, and the size test then rebuilds it. Traced: view [4, 1] gives
    // m_viewPos[4] = 1 and m_viewPos[1] = 2, so ViewRowOf(1) is 1.
    if (m_viewPos.size() != size_t(m_rowCapacityUsed)) {
        m_viewPos.assign(size_t(m_rowCapacityUsed), 0);
        for (size_t k = 0; k < m_view.size(); ++k)
            m_viewPos[size_t(m_view[k])] = int(k) + 1;
    }
    return m_viewPos[size_t(row)] - 1;
}

// A bookmark is a stored row index; it stays valid only while the row is live and passes the
// current filter.
bool TDataSet::BookmarkValid(TBookmark b) const
{
    return Active() && b >= 0 && b < m_rowCapacityUsed && m_live[size_t(b)] && ViewRowOf(b) >= 0;
}

void TDataSet::GotoBookmark(TBookmark b)
{
    checkActive();
    if (!BookmarkValid(b))
        throw EZnError(QStringLiteral("记录已不存在"));
    moveTo(ViewRowOf(b));
    m_bof = m_eof = false;
}

namespace {
// Text fields compare as text with the case and prefix options. Other types are brought to the
// field's type through Convert and compared with compareValues. A value that will not convert
// matches nothing instead of throwing.
bool valueMatches(const TField* f, const QVariant& stored, const QVariant& wanted, TLocateOptions o)
{
    const bool sn = isNullV(stored), wn = isNullV(wanted);
    if (sn || wn) {
        // an empty text looks for an empty or missing value in a text field
        if (sn && !wn && wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty())
            return true;
        return sn && wn;
    }
    if (f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo) {
        const QString s = stored.toString(), w = wanted.toString();
        const Qt::CaseSensitivity cs = o.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return o.PartialKey ? s.startsWith(w, cs) : s.compare(w, cs) == 0;
    }
    // The options do not apply to non-text fields; the match is exact.
    QVariant w;
    try {
        w = f->Convert(wanted);
    } catch (const EZnError&) {
        return false;
    }
    return compareValues(stored, w) == 0;
}
} // namespace

// A pending edit is posted first, so the search sees stored values.
bool TDataSet::Locate(const QString& keyFields, const QVariantList& values, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QStringList names = splitNames(keyFields);
    if (names.size() == 1 && values.size() == 1 && !options.CaseInsensitive && !options.PartialKey) {
        // the common case, a look-up by one key, goes through the key index
        TField* f = FieldByName(names[0]);
        // Text and lookup fields go the scan path below, where valueMatches applies its text
        // rules. Other single keys are converted to the field's type through Convert, so their key
        // text matches the stored one.
        if (f->FieldKind() != TFieldKind::Lookup && f->DataType() != TFieldType::String
            && f->DataType() != TFieldType::Memo) {
            QVariant w;
            try { w = isNullV(values[0]) ? QVariant() : f->Convert(values[0]); } catch (const EZnError&) { return false; }
            // An empty result-field list makes Lookup answer the stored row number. The index
            // holds only visible rows, so ViewRowOf finds it.
            const QVariant found = Lookup(names[0], {w}, QString());
            if (!found.isValid())
                return false;
            moveTo(ViewRowOf(found.toInt()));
            m_bof = m_eof = false;
            return true;
        }
    }
    // Multiple keys, options or text keys scan the visible rows in view order and stop at the
    // first row where every field matches.
    std::vector<TField*> fields;
    for (const QString& n : names)
        fields.push_back(FieldByName(n));
    if (int(fields.size()) != values.size())
        throw EZnError(QStringLiteral("查找字段与查找值的个数不一致"));
    for (size_t k = 0; k < m_view.size(); ++k) {
        const int row = m_view[k];
        bool all = true;
        for (size_t j = 0; j < fields.size() && all; ++j)
            all = valueMatches(fields[j], storedValue(fields[j], row), values[int(j)], options);
        if (all) {
            moveTo(int(k));
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// Answers values of the first visible row whose key fields equal `values`, or an invalid QVariant
// when none does. It reads stored values, or the edit buffer for the row being edited.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariantList& values, const QString& resultFields) const
{
    if (!Active())
        return {};
    const QStringList names = splitNames(keyFields);
    int found = -1;
    if (names.size() == 1 && values.size() == 1) {
        const QString indexName = names[0].toLower();
        // A single key goes through a hash from key text to stored row, built once per key field
        // name in lower case. It is kept until a change of rows, order or values invalidates it.
        auto it = m_lookupIndex.find(indexName);
        if (it == m_lookupIndex.end()) {
            const TField* f = FieldByName(names[0]);
            QHash<QString, int> index;
            index.reserve(qsizetype(m_view.size()));
            for (int row : m_view) {
                QVariant v = storedValue(f, row);
                if (f->DataType() == TFieldType::Integer && v.isValid())
                    v = v.toLongLong();
                index.insert(keyText(v), row);   // later rows overwrite: fix below
            }
            // keep the first visible row of each key, as a scan would find it
            for (auto r = m_view.rbegin(); r != m_view.rend(); ++r)
                index[keyText(storedValue(f, *r))] = *r;
            it = m_lookupIndex.insert(indexName, index);
        }
        // The wanted key goes through the same keyText as the stored ones, so an integer 5 finds a
        // stored 5.0.
        const QString k = keyText(values[0]);
        if (k == QStringLiteral("\x01"))
            return {};
        found = it->value(k, -1);
    } else {
        // Several keys are scanned without an index. A count mismatch answers nothing here, where
        // Locate throws.
        std::vector<const TField*> fields;
        for (const QString& n : names)
            fields.push_back(FieldByName(n));
        if (int(fields.size()) != values.size())
            return {};
        for (int row : m_view) {
            bool all = true;
            for (size_t j = 0; j < fields.size() && all; ++j)
                all = compareValues(storedValue(fields[j], row), values[int(j)]) == 0;
            if (all) { found = row; break; }
        }
    }
    if (found < 0)
        return {};
    if (resultFields.isEmpty())
        return found;   // the stored row itself, for Locate
    // One result name gives a single value, several give a QVariantList in the order named.
    const QStringList results = splitNames(resultFields);
    if (results.size() == 1)
        return storedValue(FieldByName(results[0]), found);
    QVariantList out;
    for (const QString& r : results)
        out << storedValue(FieldByName(r), found);
    return out;
}

// ---------------------------------------------------------------- editing

void TDataSet::setState(TDataSetState s)
{
    // OnStateChange always runs. Observers hear of the state only while controls are enabled, and
    // the change is not queued for EnableControls.
    if (m_state == s)
        return;
    m_state = s;
    if (OnStateChange) OnStateChange(*this);
    if (m_disableCount == 0)
        for (auto* o : m_observers) o->StateChanged();
}

// Does nothing in edit or insert state and refuses a read-only set. An empty view starts an insert
// instead, in which case BeforeEdit and AfterEdit do not run.
void TDataSet::Edit()
{
    checkActive();
    if (InEditMode(*this))
        return;
    if (ReadOnly)
        throw EZnError(QStringLiteral("数据集是只读的,不能修改"));
    if (m_view.empty()) {
        Insert();
        return;
    }
    if (BeforeEdit) BeforeEdit(*this);
    const int row = CurrentRow();
    // The buffer holds one value per column, indexed like m_columns; lookup fields have no slot
    // and are computed from their keys.
    m_buffer.resize(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_buffer[c] = m_columns[c]->get(size_t(row));
    m_modified = false;
    setState(TDataSetState::Edit);
    if (AfterEdit) AfterEdit(*this);
}

void TDataSet::Insert() { insertRow(false); }
void TDataSet::Append() { insertRow(true); }

// A new row before the current one, or after the last; it stays in insert state until posted.
void TDataSet::insertRow(bool atEnd)
{
    checkActive();
    CheckBrowseMode();
    if (ReadOnly)
        throw EZnError(QStringLiteral("数据集是只读的,不能增加记录"));
    if (BeforeInsert) BeforeInsert(*this);
    // The stored row always goes at the end of storage; only its place in m_all and m_view depends
    // on the cursor.
    const int row = newRow();
    // With no current row, Insert behaves like Append.
    const int at = (atEnd || m_cur < 0) ? int(m_view.size()) : m_cur;
    // Inserting into m_all before the current row's stored entry keeps the row in the same spot
    // when the view is later rebuilt without a filter or sort.
    if (atEnd || m_cur < 0)
        m_all.push_back(row);
    else
        m_all.insert(std::find(m_all.begin(), m_all.end(), m_view[size_t(m_cur)]), row);
    m_view.insert(m_view.begin() + at, row);
    m_cur = at;
    // The new row starts with every buffer value null. OnNewRecord may set defaults, which the
    // calculation after it then sees.
    m_buffer.assign(m_columns.size(), QVariant());
    m_modified = false;
    setState(TDataSetState::Insert);
    invalidateLookupIndex();
    notifyInserted(at);
    if (OnNewRecord) OnNewRecord(*this);
    calcBuffer();
    if (AfterInsert) AfterInsert(*this);
    notifyCursor();
}

// Values are matched to m_fields by position. A value at a non-data field's position is skipped
// rather than shifted. For example, with fields id (data), name (lookup), qty (data), the values
// 1, x, 5 set id to 1 and qty to 5. Any failure cancels the appended row and rethrows.
void TDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    try {
        int k = 0;
        for (auto& f : m_fields) {
            if (k >= values.size())
                break;
            if (f->FieldKind() == TFieldKind::Data)
                f->SetValue(values[k]);
            ++k;
        }
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// True when appending a row must run the full Append/Post path: an edit is pending, the set is
// read-only, a sort or active filter must place the row, or a handler watches inserts, posts or
// changes.
bool TDataSet::watchesEditing() const
{
    return InEditMode(*this) || ReadOnly || !m_sortKeys.empty() || (m_filtered && m_filter) || BeforeInsert
        || OnNewRecord || AfterInsert || BeforePost || AfterPost || OnDataChange
        || std::any_of(m_fields.begin(), m_fields.end(), [](const auto& f) { return bool(f->OnChange); });
}

TDataSet::Column& TDataSet::columnOf(const TField* f) const { return *m_columns[size_t(f->m_column)]; }

// Expects every column to hold the new row's value already at index m_rowCapacityUsed. Without a
// sort or filter (watchesEditing excludes both), the row simply goes to the end of m_all and
// m_view.
void TDataSet::storeAppended()
{
    m_live.push_back(1);
    const int stored = m_rowCapacityUsed++;
    m_all.push_back(stored);
    m_view.push_back(stored);
    calcRow(stored);
    // the cursor on the new row, as after AppendRecord
    m_cur = int(m_view.size()) - 1;
    m_bof = m_eof = false;
    notifyInserted(m_cur);
    notifyCursor();
}

// The fast path writes straight into the columns with no edit state. It is taken only when
// watchesEditing finds nothing that would observe the edit.
void TDataSet::AppendFilled(const QVariantList& values)
{
    checkActive();
    // where code watches the editing, it sees the row edited as AppendRecord edits it
    if (watchesEditing()) {
        AppendRecord(values);
        return;
    }
    // every value converted before the row is made, so a refused one leaves the set as it was
    std::vector<QVariant> buffer(m_columns.size());
    // given marks which columns were handed a value. Calculated fields and fields past the end of
    // `values` stay null until storeAppended calculates the row.
    std::vector<uint8_t> given(m_columns.size(), 0);
    int k = 0;
    for (auto& f : m_fields) {
        if (k >= values.size())
            break;
        if (f->FieldKind() == TFieldKind::Data) {
            QVariant v = f->Convert(values[k]);
            if (f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo)
                checkText(f.get(), v);
            if (f->OnValidate)
                f->OnValidate(*f, v);
            buffer[size_t(f->m_column)] = std::move(v);
            given[size_t(f->m_column)] = 1;
        }
        ++k;
    }
    // The required check runs on the converted values before any column grows, so a missing value
    // throws with the set unchanged.
    for (auto& f : m_fields)
        if (f->Required && f->FieldKind() == TFieldKind::Data && isNullV(buffer[size_t(f->m_column)]))
            throw EZnError(QStringLiteral("%1 必须输入").arg(f->DisplayLabel()));
    // Each column's new slot is at m_rowCapacityUsed, because before this every column holds
    // exactly that many rows.
    for (size_t c = 0; c < m_columns.size(); ++c) {
        m_columns[c]->appendNull();
        if (given[c])
            m_columns[c]->set(size_t(m_rowCapacityUsed), buffer[c]);
    }
    storeAppended();
}

// ---------------------------------------------------------------- rows appended value by value

TRowAppender::TRowAppender(TDataSet& ds)
    : m_ds(ds),
      m_direct(!ds.watchesEditing()
               && std::none_of(ds.m_fields.begin(), ds.m_fields.end(), [](const auto& f) { return bool(f->OnValidate); }))
{
    // The direct mode is chosen once in the initializer. Without a validation handler or anything
    // watching edits, values go straight into the columns; otherwise they are collected and posted
    // through AppendRecord.
    ds.checkActive();
}

// An appender dropped before Post takes its partly filled row back out of the columns.
TRowAppender::~TRowAppender() { drop(); }

// Advances one field per call, data or not, so values line up with m_fields by position as in
// AppendRecord. Past the last field it answers nullptr and the value is dropped.
TField* TRowAppender::next()
{
    return m_next < m_ds.m_fields.size() ? m_ds.m_fields[m_next++].get() : nullptr;
}

// Each field is visited at most once per row, so a column holds at most one pending value. Popping
// once from every column longer than the stored row count removes the partial row.
void TRowAppender::drop()
{
    m_next = 0;
    m_values.clear();
    for (auto& c : m_ds.m_columns)
        if (c->null.size() > size_t(m_ds.m_rowCapacityUsed))
            c->popLast();
}

// A non-data field's position is consumed and nothing is stored; Post fills its column with null.
TRowAppender& TRowAppender::Null()
{
    if (!m_direct) {
        m_values << QVariant();
        return *this;
    }
    if (TField* f = next(); f && f->FieldKind() == TFieldKind::Data)
        m_ds.columnOf(f).appendNull();
    return *this;
}

// A finite double for a Float data field is pushed without conversion. A mismatched field or a NaN
// or infinite value goes through Value, whose conversion decides.
TRowAppender& TRowAppender::Float(double value)
{
    if (!m_direct || m_next >= m_ds.m_fields.size())
        return Value(value);
    TField* f = m_ds.m_fields[m_next].get();
    if (f->FieldKind() != TFieldKind::Data || f->DataType() != TFieldType::Float || !std::isfinite(value))
        return Value(value);   // the long way: converted, or refused with the conversion's message
    ++m_next;
    TDataSet::Column& c = m_ds.columnOf(f);
    c.null.push_back(0);
    c.f.push_back(value);
    return *this;
}

// A value that fails conversion or the text check throws after drop, so the set is as before the
// row began and the next value starts at the first field again.
TRowAppender& TRowAppender::Value(const QVariant& value)
{
    if (!m_direct) {
        m_values << value;
        return *this;
    }
    TField* f = next();
    if (!f || f->FieldKind() != TFieldKind::Data)
        return *this;
    try {
        const QVariant v = f->Convert(value);
        if (f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo)
            m_ds.checkText(f, v);
        TDataSet::Column& c = m_ds.columnOf(f);
        c.appendNull();
        if (!isNullV(v))
            c.set(c.null.size() - 1, v);
    } catch (...) {
        drop();
        throw;
    }
    return *this;
}

// In direct mode the reader's value is stored as loaded rows are, with no conversion or text
// check.
TRowAppender& TRowAppender::Read(TRowReader& reader, int column)
{
    if (!m_direct) {
        m_values << reader.Value(column);
        return *this;
    }
    if (TField* f = next(); f && f->FieldKind() == TFieldKind::Data)
        m_ds.columnOf(f).appendRead(reader, column);
    return *this;
}

// Collected values are handed to AppendRecord, which runs the full edit and post path.
void TRowAppender::Post()
{
    if (!m_direct) {
        const QVariantList values = std::exchange(m_values, {});
        m_next = 0;
        m_ds.AppendRecord(values);
        return;
    }
    // Columns the caller never reached, calculated ones included, get null so every column has the
    // new row.
    const size_t row = size_t(m_ds.m_rowCapacityUsed);
    for (auto& c : m_ds.m_columns)
        if (c->null.size() == row)
            c->appendNull();
    // A missing required value drops the whole row before the throw, so the appender can start a
    // fresh row.
    for (auto& f : m_ds.m_fields)
        if (f->Required && f->FieldKind() == TFieldKind::Data && m_ds.columnOf(f.get()).null[row]) {
            drop();
            throw EZnError(QStringLiteral("%1 必须输入").arg(f->DisplayLabel()));
        }
    m_next = 0;
    m_ds.storeAppended();
}

// Observers push the text they hold into the buffer before Post reads it.
void TDataSet::UpdateRecord()
{
    if (!InEditMode(*this))
        return;
    const auto observers = m_observers;
    for (auto* o : observers) o->UpdateRecord();
}

// Posts a pending edit; used before any move, search, sort or filter change so the buffer never
// belongs to a row that has moved away.
void TDataSet::CheckBrowseMode()
{
    if (InEditMode(*this))
        Post();
}

// The order matters: editors write back, BeforePost may change or refuse, then required fields are
// checked. A throw at any step leaves the set in edit mode with its buffer.
void TDataSet::Post()
{
    checkActive();
    if (!InEditMode(*this))
        return;
    UpdateRecord();
    if (BeforePost) BeforePost(*this);
    for (auto& f : m_fields)
        if (f->Required && f->FieldKind() == TFieldKind::Data && isNullV(m_buffer[size_t(f->m_column)]))
            throw EZnError(QStringLiteral("%1 必须输入").arg(f->DisplayLabel()));
    // The row the cursor shows is the row the buffer was taken from, so its stored slot takes the
    // buffer.
    const int row = CurrentRow();
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c]->set(size_t(row), m_buffer[c]);
    m_buffer.clear();
    m_modified = false;
    setState(TDataSetState::Browse);
    // the values changed; the visible positions only where the row moves or leaves the view
    m_lookupIndex.clear();
    // a posted row takes its place under the filter and the sort
    if (m_filtered && m_filter && !passesFilter(row)) {
        // The row leaves the view but stays live in m_all, so it shows again if the filter later
        // admits it. The cursor stays at the same position, or the last row when it was at the
        // end.
        const int at = m_cur;
        m_viewPos.clear();
        m_view.erase(m_view.begin() + at);
        m_cur = m_view.empty() ? -1 : std::min(at, int(m_view.size()) - 1);
        notifyRemoved(at);
    } else if (!m_sortKeys.empty()) {
        m_viewPos.clear();
        placeInView(row);
        notifyReset();
    } else {
        notifyChanged(m_cur);
    }
    if (AfterPost) AfterPost(*this);
    notifyCursor();
}

// An inserted row is removed again, and an edited row keeps its stored values; in both cases the
// buffer is discarded.
void TDataSet::Cancel()
{
    if (!InEditMode(*this))
        return;
    if (BeforeCancel) BeforeCancel(*this);
    const bool inserting = m_state == TDataSetState::Insert;
    m_buffer.clear();
    m_modified = false;
    if (inserting) {
        const int at = m_cur;
        const int row = CurrentRow();
        setState(TDataSetState::Browse);
        removeStoredRow(row);
        notifyRemoved(at);
    } else {
        setState(TDataSetState::Browse);
        notifyChanged(m_cur);
    }
    if (AfterCancel) AfterCancel(*this);
    notifyCursor();
}

// The stored slot is marked dead and never reused, so other rows' bookmarks stay valid. Texts are
// set empty, which copies nothing into the arena, and blobs are released.
void TDataSet::removeStoredRow(int row)
{
    const int at = ViewRowOf(row);
    m_live[size_t(row)] = 0;
    m_all.erase(std::remove(m_all.begin(), m_all.end(), row), m_all.end());
    if (at >= 0)
        m_view.erase(m_view.begin() + at);
    for (auto& c : m_columns) {
        if (c->isText()) c->setText(size_t(row), {});
        if (!c->b.empty()) c->b[size_t(row)] = QByteArray();
    }
    // The cursor stays at the same position, now on the next row, or moves back to the new last
    // row.
    if (m_view.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else if (m_cur >= int(m_view.size())) {
        m_cur = int(m_view.size()) - 1;
    }
    invalidateLookupIndex();
}

// Deleting during an insert only cancels the new row. Otherwise the current row is dropped along
// with any pending edit.
void TDataSet::Delete()
{
    checkActive();
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_view.empty())
        throw EZnError(QStringLiteral("数据集为空,无法删除"));
    if (ReadOnly)
        throw EZnError(QStringLiteral("数据集是只读的,不能删除"));
    if (BeforeDelete) BeforeDelete(*this);
    m_buffer.clear();
    m_modified = false;
    setState(TDataSetState::Browse);
    const int at = m_cur;
    removeStoredRow(CurrentRow());
    notifyRemoved(at);
    if (AfterDelete) AfterDelete(*this);
    // AfterScroll runs because the cursor now shows another row.
    if (AfterScroll) AfterScroll(*this);
    notifyCursor();
}

// ---------------------------------------------------------------- filter and sort

bool TDataSet::passesFilter(int row)
{
    if (!m_filtered || !m_filter)
        return true;
    // The filter function reads fields for `row` through m_evalRow. The previous row is put back
    // on both the normal and the throwing path.
    const int saved = m_evalRow;
    m_evalRow = row;
    bool ok = false;
    try {
        ok = m_filter(*this);
    } catch (...) {
        m_evalRow = saved;
        throw;
    }
    m_evalRow = saved;
    return ok;
}

// Starts from m_all, so rows keep their stored order among equals. The sort is stable and the
// filter only drops rows.
void TDataSet::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_all.size());
    if (m_filtered && m_filter) {
        for (int row : m_all)
            if (passesFilter(row))
                m_view.push_back(row);
    } else {
        m_view = m_all;
    }
    sortView();
    invalidateLookupIndex();
}

namespace {
// For every row of `rows`, the rank of its text in the Chinese collation (texts that collate
// equal share a rank, null is -1), so that sorting compares integers. Each distinct text gets one
// collation key; when the texts turn out to be nearly all different, finding the repeats costs
// more than it saves and there is no result.
template <class TextAt>
std::optional<std::vector<int>> collationRanks(TextAt textAt, const std::vector<uint8_t>& null,
                                               const std::vector<int>& rows, size_t capacity)
{
    // After `probe` non-null rows it gives up when more than 90% of them were distinct. Traced:
    // with 1000 rows the probe is 250, so more than 225 distinct texts among the first 250
    // non-null rows returns nullopt. Below 4 rows the probe is 0, which ++seen never equals, so
    // the test never fires.
    const size_t probe = std::min<size_t>(rows.size() / 4, 65536);
    QHash<QStringView, int> distinct;
    // Indexed by stored row, so rows outside `rows` stay -1. The views in texts point into the
    // column's arena and stay valid while nothing is added to it.
    std::vector<int> textOf(capacity, -1);   // row -> index into texts, later its rank
    std::vector<QStringView> texts;
    size_t seen = 0;
    for (int row : rows) {
        if (null[size_t(row)])
            continue;
        const QStringView t = textAt(size_t(row));
        auto it = distinct.constFind(t);
        if (it == distinct.cend()) {
            it = distinct.insert(t, int(texts.size()));
            texts.push_back(t);
        }
        textOf[size_t(row)] = it.value();
        if (++seen == probe && texts.size() * 10 > seen * 9)
            return std::nullopt;
    }
    // The hash is released before the sort keys are built, so the two are not held at once.
    distinct = {};
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (QStringView t : texts)
        keys.push_back(chineseCollator().sortKey(t.toString()));
    std::vector<int> order(texts.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    // Sorting indexes of distinct texts by their keys, then counting a new rank only when a key
    // differs from the previous one, gives texts that collate equal the same rank.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    std::vector<int> rankOf(texts.size());
    int rank = -1;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k == 0 || keys[size_t(order[k - 1])].compare(keys[size_t(order[k])]) != 0)
            ++rank;
        rankOf[size_t(order[k])] = rank;
    }
    for (int row : rows)
        if (textOf[size_t(row)] >= 0)
            textOf[size_t(row)] = rankOf[size_t(textOf[size_t(row)])];
    return textOf;
}
} // namespace

// Each key's value is read once per visible row into arrays indexed by stored row. The comparisons
// in the sort then touch only those arrays.
void TDataSet::sortView()
{
    if (m_sortKeys.empty() || m_view.size() < 2)
        return;
    // Keys are read once per row: typed columns directly, text through collation ranks or keys.
    struct Prepared {
        const Column* column = nullptr;   // data or calculated non-text field
        std::vector<int> textRanks;       // text fields with repeated values: collation rank, -1 for null
        std::vector<std::optional<QCollatorSortKey>> textKeys;   // other text fields
        std::vector<QVariant> values;     // lookup fields
        bool desc = false;
    };
    std::vector<Prepared> prepared;
    const size_t cap = size_t(m_rowCapacityUsed);
    for (const SortKey& k : m_sortKeys) {
        Prepared p;
        p.desc = k.desc;
        TField* f = k.field;
        // Numbers, dates, date-times and booleans compare straight from their column. Text uses
        // collation ranks or sort keys. Lookup fields and blobs fall to the last branch and
        // compare through compareValues.
        if (f->FieldKind() != TFieldKind::Lookup && f->DataType() != TFieldType::String && f->DataType() != TFieldType::Memo
            && f->DataType() != TFieldType::Blob) {
            p.column = m_columns[size_t(f->m_column)].get();
        } else if (f->FieldKind() != TFieldKind::Lookup && f->DataType() != TFieldType::Blob) {
            const Column* c = m_columns[size_t(f->m_column)].get();
            if (auto ranks = collationRanks([c](size_t row) { return c->text(row); }, c->null, m_view, cap)) {
                p.textRanks = std::move(*ranks);
            } else {
                p.textKeys.resize(cap);
                for (int row : m_view)
                    if (!c->null[size_t(row)])
                        p.textKeys[size_t(row)].emplace(chineseCollator().sortKey(c->text(size_t(row)).toString()));
            }
        } else {
            p.values.resize(cap);
            for (int row : m_view)
                p.values[size_t(row)] = storedValue(f, row);
        }
        prepared.push_back(std::move(p));
    }
    // Keys are tried in order and the first difference decides. Ascending puts nulls first; a
    // descending key reverses the result, nulls included, so they go last.
    auto cmp = [&](int a, int b) {
        for (const Prepared& p : prepared) {
            int r = 0;
            if (p.column) {
                const Column& c = *p.column;
                const bool an = c.null[size_t(a)], bn = c.null[size_t(b)];
                if (an || bn) {
                    r = an == bn ? 0 : (an ? -1 : 1);
                } else if (c.type == TFieldType::Float) {
                    const double x = c.f[size_t(a)], y = c.f[size_t(b)];
                    r = x < y ? -1 : (x > y ? 1 : 0);
                } else {
                    const qint64 x = c.i[size_t(a)], y = c.i[size_t(b)];
                    r = x < y ? -1 : (x > y ? 1 : 0);
                }
            } else if (!p.textRanks.empty()) {
                const int x = p.textRanks[size_t(a)], y = p.textRanks[size_t(b)];   // null (-1) first
                r = x < y ? -1 : (x > y ? 1 : 0);
            } else if (!p.textKeys.empty()) {
                const auto& x = p.textKeys[size_t(a)];
                const auto& y = p.textKeys[size_t(b)];
                if (!x || !y)
                    r = (!x && !y) ? 0 : (!x ? -1 : 1);
                else
                    r = x->compare(*y);
            } else {
                r = compareValues(p.values[size_t(a)], p.values[size_t(b)]);
            }
            if (r != 0)
                return p.desc ? r > 0 : r < 0;
        }
        return false;
    };
    std::stable_sort(m_view.begin(), m_view.end(), cmp);
}

// The same order as sortView, but reading each value through storedValue. It is used for the few
// comparisons placing one row.
bool TDataSet::sortLess(int a, int b) const
{
    for (const SortKey& k : m_sortKeys) {
        const int r = compareValues(storedValue(k.field, a), storedValue(k.field, b));
        if (r != 0)
            return k.desc ? r > 0 : r < 0;
    }
    return false;
}

// The rest of m_view must already be sorted by the current keys. upper_bound puts the row after
// others with equal keys, and the cursor follows it to its new position.
void TDataSet::placeInView(int row)
{
    m_view.erase(std::remove(m_view.begin(), m_view.end(), row), m_view.end());
    auto pos = std::upper_bound(m_view.begin(), m_view.end(), row, [&](int a, int b) { return sortLess(a, b); });
    m_cur = int(pos - m_view.begin());
    m_view.insert(pos, row);
    invalidateLookupIndex();
}

// When a filter is already on, the flag is cleared and set again so SetFiltered rebuilds the view
// with the new function.
void TDataSet::SetFilter(TFilter filter)
{
    m_filter = std::move(filter);
    if (m_filtered && Active()) {
        m_filtered = false;   // force the rebuild below
        SetFiltered(true);
    }
}

// While closed only the flag changes. When open, a pending edit is posted, the view rebuilt, and
// the cursor kept on the same stored row if it still passes, otherwise put on the first row.
void TDataSet::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (!Active()) {
        m_filtered = on;
        return;
    }
    CheckBrowseMode();
    const int current = CurrentRow();
    m_filtered = on;
    rebuildView();
    // A row that no longer passes gives -1, which leaves the cursor at position 0 and sets bof.
    const int at = current < 0 ? -1 : ViewRowOf(current);
    m_cur = m_view.empty() ? -1 : std::max(at, 0);
    m_bof = at <= 0;
    m_eof = m_view.empty();
    notifyReset();
    if (OnDataChange) OnDataChange(*this, nullptr);
}

// Parses a list such as "Code, Amount desc" into Code ascending and Amount descending; words after
// the direction are ignored. Unknown fields and directions throw before anything changes, so a bad
// text leaves the old sort.
void TDataSet::SetSort(const QString& sortText)
{
    std::vector<SortKey> keys;
    for (const QString& part : sortText.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        if (words.size() > 1) {
            const QString dir = words[1].toUpper();
            if (dir == QLatin1String("DESC")) desc = true;
            else if (dir != QLatin1String("ASC"))
                throw EZnError(QStringLiteral("排序方向 '%1' 无效").arg(words[1]));
        }
        keys.push_back({FieldByName(words[0]), desc});
    }
    // A pending edit is posted under the old sort, before the keys change.
    if (Active())
        CheckBrowseMode();
    m_sortKeys = std::move(keys);
    m_sortText = sortText;
    if (!Active())
        return;
    const int current = CurrentRow();
    rebuildView();
    const int at = current < 0 ? -1 : ViewRowOf(current);
    m_cur = m_view.empty() ? -1 : std::max(at, 0);
    notifyReset();
}

// ---------------------------------------------------------------- views

void TDataSet::DisableControls() { ++m_disableCount; }

// Disabling nests. Only the call that brings the count back to zero sends the deferred reset, and
// an extra call with the count already zero does nothing.
void TDataSet::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0 && m_pendingReset) {
        m_pendingReset = false;
        notifyReset();
    }
}

// Adding the same observer twice is ignored, so each notice reaches it once.
void TDataSet::AddObserver(IDataSetObserver* o)
{
    if (!m_observers.contains(o))
        m_observers.append(o);
}

void TDataSet::RemoveObserver(IDataSetObserver* o) { m_observers.removeAll(o); }

void TDataSet::invalidateLookupIndex()
{
    m_lookupIndex.clear();
    m_viewPos.clear();
}

// Cached indexes are dropped even while controls are disabled, because the rows they describe may
// have changed. Views then get the reset followed by the cursor position.
void TDataSet::notifyReset()
{
    invalidateLookupIndex();
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return;
    }
    const auto observers = m_observers;
    for (auto* o : observers) {
        o->DataSetReset();
        o->CursorMoved(m_cur);
    }
}

// Each notice while disabled becomes a pending reset, so views reload once at EnableControls
// instead of following each step.
void TDataSet::notifyInserted(int row)
{
    invalidateLookupIndex();
    if (m_disableCount > 0) { m_pendingReset = true; return; }
    const auto observers = m_observers;
    for (auto* o : observers) o->RowInserted(row);
}

void TDataSet::notifyRemoved(int row)
{
    invalidateLookupIndex();
    if (m_disableCount > 0) { m_pendingReset = true; return; }
    const auto observers = m_observers;
    for (auto* o : observers) o->RowRemoved(row);
}

// A value change moves no row, so the lookup index is left alone here; the callers that change
// stored values clear it themselves.
void TDataSet::notifyChanged(int row)
{
    if (m_disableCount > 0) { m_pendingReset = true; return; }
    if (row < 0)
        return;
    const auto observers = m_observers;
    for (auto* o : observers) o->RowChanged(row);
}

void TDataSet::notifyCursor()
{
    if (m_disableCount > 0) { m_pendingReset = true; return; }
    const auto observers = m_observers;
    for (auto* o : observers) o->CursorMoved(m_cur);
}

// Shows a prompt and returns false for a null or closed set, so callers can return at once.
bool RequireOpen(const TDataSet* dataSet)
{
    if (dataSet && dataSet->Active())
        return true;
    ShowInfo(QStringLiteral("\r\n系统提示：请先打开数据集再操作."));
    return false;
}
