/*
 * Keeps the labels the operator may rename in one process-wide table keyed by settings key, built
 * on first use from the built-in list. CaptionOf reads that table and SetCaption changes it, while
 * LoadCaptions and ResetCaptions rewrite every key from the settings or from the built-ins. The
 * built-in list alone decides which keys exist, their order and their default texts.
 */
#include "Captions.h"

#include "KeyValue.h"

#include <QHash>

namespace {

struct TBuiltin {
    int Key;
    const char16_t* Text;
};

constexpr TBuiltin Builtins[] = {
    {10, u"品名"},     {11, u"规格"},     {12, u"品牌"},     {13, u"封装"},     {16, u"条码"},
    {17, u"货位"},     {14, u"批号"},     {20, u"客户"},     {21, u"助查码"},   {22, u"客户名称"},
    {23, u"联系人"},   {24, u"联系电话"}, {25, u"传真号码"}, {26, u"联系地址"}, {27, u"邮编"},
    {28, u"网址"},     {29, u"电子信箱"}, {30, u"法人代表"}, {31, u"税号"},     {32, u"开户银行"},
    {33, u"银行帐号"}, {34, u"备注"},
};

QHash<int, QString>& Current()
{
    // Filled once from Builtins, so its set of keys never grows; later calls only replace texts.
    static QHash<int, QString> captions = [] {
        QHash<int, QString> h;
        for (const auto& b : Builtins)
            h.insert(b.Key, QString::fromUtf16(b.Text));
        return h;
    }();
    return captions;
}

} // namespace

const QList<int>& CaptionKeys()
{
    // Keys come in the order of Builtins, not sorted: 14 follows 17 here.
    static const QList<int> keys = [] {
        QList<int> k;
        for (const auto& b : Builtins)
            k << b.Key;
        return k;
    }();
    return keys;
}

QString BuiltinCaption(int key)
{
    for (const auto& b : Builtins)
        if (b.Key == key)
            return QString::fromUtf16(b.Text);
    return {};
}

QString CaptionOf(int key) { return Current().value(key); }

void SetCaption(int key, const QString& text)
{
    // A key outside the built-in list is ignored, so the table keeps exactly the built-in keys.
    if (Current().contains(key))
        Current()[key] = text;
}

void LoadCaptions()
{
    for (int key : CaptionKeys()) {
        // an emptied caption would leave a column without a header: keep the built-in one
        const QString text = TKeyValue::GetString(key, QString()).trimmed();
        SetCaption(key, text.isEmpty() ? BuiltinCaption(key) : text);
    }
}

void ResetCaptions()
{
    for (int key : CaptionKeys())
        SetCaption(key, BuiltinCaption(key));
}
