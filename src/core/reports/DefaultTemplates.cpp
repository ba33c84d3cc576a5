/*
 * Builds the built-in report layouts for each report group and stores them in the database when a
 * group has none. The small helpers text, band and barcode fill in objects and bands.
 * billTemplate, listTemplate, labelTemplate and countSheetTemplate stack those into title, data,
 * summary and footer bands, with sizes in millimetres. DefaultTemplate picks a layout by group id,
 * and DefaultTemplates adds the extra variants of a group. EnsureDefaultTemplate writes all of a
 * group's variants under a table lock inside a transaction.
 */
#include "reports/Rep.h"

#include "data/Database.h"

namespace {

// Builds a text object at a position within its band. The defaults give a 10 pt, unframed,
// left-aligned and vertically centred cell.
TRepObject text(double x, double y, double w, double h, const QString& s, double size = 10,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool bold = false, int frame = frNone)
{
    TRepObject o;
    o.Kind = TRepObjectKind::Text;
    o.Rect = QRectF(x, y, w, h);
    o.Text = s;
    o.FontSize = size;
    o.Align = align;
    o.Bold = bold;
    o.Frame = frame;
    return o;
}

// Bands that repeat over data name their data set here ("d0" master, "d1" detail); title, header,
// summary and footer bands leave it empty.
TRepBand band(TRepBandKind kind, double height, const QString& dataSet = QString())
{
    TRepBand b;
    b.Kind = kind;
    b.Height = height;
    b.DataSet = dataSet;
    return b;
}

constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Center = Qt::AlignCenter;

// Who printed it and when, and the page of how many, along the foot of a page `w` wide.
TRepBand pageFooter(double w)
{
    // The two cells fill the left and middle thirds of the footer; the right third stays empty.
    TRepBand foot = band(TRepBandKind::PageFooter, 6);
    foot.Objects.push_back(text(0, 1, w / 3, 5, QStringLiteral("打印: [u_Operator] [Date]"), 8));
    foot.Objects.push_back(text(w / 3, 1, w / 3, 5, QStringLiteral("第 [Page] 页 共 [TotalPages] 页"), 8, Center));
    return foot;
}

// One column of a bill's table: title, width, detail expression, the sum under it (if any).
struct TBillColumn {
    QString Title;
    double Width;
    QString Value;
    QString Sum;
    bool Number = false;
};

// The master fields of a bill: three to a row, label and expression.
using TMasterRow = QList<QPair<QString, QString>>;

// A5 is set portrait and flagged landscape, so the printable line is 210 mm less the two 10 mm
// margins, the 190 mm that wareColumns divides.
TRepTemplate billTemplate(const QString& title, const QList<TMasterRow>& master, const QList<TBillColumn>& columns)
{
    TRepTemplate t;
    t.Title = title;
    t.PaperSize = QSizeF(148, 210);   // A5, printed across
    t.Landscape = true;
    t.MarginLeft = t.MarginRight = 10;
    t.MarginTop = 8;
    t.MarginBottom = 8;
    const double w = t.ContentRect().width();

    // The title band stacks the company (0–8), the address line (8–13) and the bill title
    // (13.5–20.5). The 36 mm rule at 20.3 is centred under the title.
    TRepBand head = band(TRepBandKind::ReportTitle, 21);
    head.Objects.push_back(text(0, 0, w, 8, QStringLiteral("[u_Company]"), 15, Center, true));
    head.Objects.push_back(text(0, 8, w, 5, QStringLiteral("地址: [u_Address]    电话: [u_Tel]    传真: [u_Fax]"), 8, Center));
    head.Objects.push_back(text(0, 13.5, w, 7, title, 14, Center, true));
    TRepObject rule;
    rule.Kind = TRepObjectKind::Line;
    rule.Rect = QRectF(w / 2 - 18, 20.3, 36, 0);
    rule.FrameWidth = 0.3;
    head.Objects.push_back(rule);
    t.Bands.push_back(head);

    const double rowH = 6;
    // The band height is one 6 mm row per master row plus 1.5 mm of space; three rows give 19.5
    // mm.
    TRepBand m = band(TRepBandKind::MasterData, rowH * master.size() + 1.5, QStringLiteral("d0"));
    for (qsizetype r = 0; r < master.size(); ++r) {
        // Each row is split into thirds of the line. For example, a two-field row on a 190 mm line
        // has a first cell of 63.33 mm and a last cell of 126.67 mm.
        const double cw = w / 3;
        for (qsizetype c = 0; c < master[r].size(); ++c) {
            const auto& [label, value] = master[r][c];
            // the last field of a short row takes the rest of the line
            const double width = c == master[r].size() - 1 ? w - cw * c : cw;
            m.Objects.push_back(text(cw * c, rowH * r, width, rowH, label + QStringLiteral(": ") + value, 9.5));
        }
    }
    t.Bands.push_back(m);

    TRepBand header = band(TRepBandKind::Header, 7);
    TRepBand detail = band(TRepBandKind::DetailData, 6.5, QStringLiteral("d1"));
    // Header and detail cells of a column share the same x and width, so the grey titles line up
    // over the detail rows, which repeat once per d1 record.
    double x = 0;
    for (const TBillColumn& c : columns) {
        TRepObject h = text(x, 0, c.Width, 7, c.Title, 9.5, Center, true, frAll);
        h.Fill = QColor(235, 235, 235);
        header.Objects.push_back(h);
        detail.Objects.push_back(text(x, 0, c.Width, 6.5, c.Value, 9.5, c.Number ? Right : Left, false, frAll));
        x += c.Width;
    }
    t.Bands.push_back(header);
    t.Bands.push_back(detail);

    // The summary band holds the totals row (0–7), the amount in capitals (7–14), the note
    // (14.5–20.5) and the signature row (21.5–27.5).
    TRepBand sum = band(TRepBandKind::Summary, 29);
    // the totals row under the table: "合计" over the columns before the first sum
    double sx = 0;
    qsizetype first = 0;
    // `sx` ends as the width of the leading columns without a sum, which the label spans. With no
    // sums at all the label spans every column and no cells follow. If the first column has a sum,
    // the label gets zero width.
    while (first < columns.size() && columns[first].Sum.isEmpty())
        sx += columns[first++].Width;
    sum.Objects.push_back(text(0, 0, sx, 7, QStringLiteral("合计"), 9.5, Center, true, frAll));
    for (qsizetype i = first; i < columns.size(); ++i) {
        // Columns after the first sum are all framed so the totals row stays one closed strip;
        // only those with a sum are bold.
        sum.Objects.push_back(text(sx, 0, columns[i].Width, 7, columns[i].Sum, 9.5, Right, !columns[i].Sum.isEmpty(), frAll));
        sx += columns[i].Width;
    }
    // The top frame is left off because this row shares its top edge with the bottom of the totals
    // row.
    sum.Objects.push_back(text(0, 7, w, 7, QStringLiteral("金额(大写): [AmountInCapitals(SUM(d1.Fund))]"), 9.5, Left, false,
                               frLeft | frRight | frBottom));
    sum.Objects.push_back(text(0, 14.5, w, 6, QStringLiteral("备注: [d0.Note]"), 9.5));
    // The four signature fields each take a quarter of the line.
    const double q = w / 4;
    sum.Objects.push_back(text(0, 21.5, q, 6, QStringLiteral("制单人: [d0.Billman]"), 9.5));
    sum.Objects.push_back(text(q, 21.5, q, 6, QStringLiteral("审核人: [d0.Checkman]"), 9.5));
    sum.Objects.push_back(text(2 * q, 21.5, q, 6, QStringLiteral("经手人: [d0.HandmanName]"), 9.5));
    sum.Objects.push_back(text(3 * q, 21.5, q, 6, QStringLiteral("签收:"), 9.5));
    t.Bands.push_back(sum);

    t.Bands.push_back(pageFooter(w));
    return t;
}

// The columns are the fixed ware columns, then the given quantity columns, then price and amount.
// A note column is then sized so the total is exactly 190 mm.
QList<TBillColumn> wareColumns(const QList<TBillColumn>& quantities)
{
    QList<TBillColumn> c{
        {QStringLiteral("序号"), 10, QStringLiteral("[Line]"), {}, true},
        {QStringLiteral("货号"), 25, QStringLiteral("[d1.WareCode]"), {}},
        {QStringLiteral("品名"), 40, QStringLiteral("[d1.WareName]"), {}},
        {QStringLiteral("规格"), 24, QStringLiteral("[d1.WarePartNo]"), {}},
        {QStringLiteral("单位"), 12, QStringLiteral("[d1.WareUnit]"), {}},
    };
    c += quantities;
    c += {QStringLiteral("单价"), 19, QStringLiteral("[d1.Price]"), {}, true};
    c += {QStringLiteral("金额"), 25, QStringLiteral("[d1.Fund]"), QStringLiteral("[SUM(d1.Fund)]"), true};
    double used = 0;
    for (const TBillColumn& x : c)
        used += x.Width;
    // the note takes what is left of the 190 mm line, at least 14 mm, taken from the name
    const double note = qMax(14.0, 190 - used);
    c[2].Width -= used + note - 190;
    c += {QStringLiteral("备注"), note, QStringLiteral("[d1.dlNote]"), {}};
    return c;
}

// No paper size is set, so the template keeps its default paper. The title band grows from 17 to
// 23 mm when an intro line sits at 16 mm.
TRepTemplate listTemplate(const QString& title, const QString& intro)
{
    TRepTemplate t;
    t.Title = title;
    t.MarginLeft = t.MarginRight = 12;
    t.MarginTop = t.MarginBottom = 12;
    const double w = t.ContentRect().width();

    TRepBand head = band(TRepBandKind::ReportTitle, intro.isEmpty() ? 17 : 23);
    head.Objects.push_back(text(0, 0, w, 8, QStringLiteral("[u_Company]"), 14, Center, true));
    head.Objects.push_back(text(0, 8, w, 7, QStringLiteral("[Title]"), 12, Center, true));
    if (!intro.isEmpty())
        head.Objects.push_back(text(0, 16, w, 6, intro, 9.5));
    t.Bands.push_back(head);

    // The page header repeats the title and print date on every page, with a full-width rule just
    // under them.
    TRepBand pageHead = band(TRepBandKind::PageHeader, 7);
    pageHead.Objects.push_back(text(0, 0, w / 2, 5.5, QStringLiteral("[Title]"), 8.5));
    pageHead.Objects.push_back(text(w / 2, 0, w / 2, 5.5, QStringLiteral("打印日期: [Date]"), 8.5, Right));
    TRepObject rule;
    rule.Kind = TRepObjectKind::Line;
    rule.Rect = QRectF(0, 5.8, w, 0);
    pageHead.Objects.push_back(rule);
    t.Bands.push_back(pageHead);

    // The data band carries no objects of its own; it only has AutoColumns set.
    TRepBand data = band(TRepBandKind::MasterData, 6.5, QStringLiteral("d0"));
    data.AutoColumns = true;
    t.Bands.push_back(data);

    TRepBand sum = band(TRepBandKind::Summary, 8);
    sum.Objects.push_back(text(0, 1.5, w, 6, QStringLiteral("共 [COUNT(d0)] 条记录"), 9, Right));
    t.Bands.push_back(sum);

    TRepBand foot = band(TRepBandKind::PageFooter, 7);
    foot.Objects.push_back(text(0, 1.5, w / 3, 5, QStringLiteral("操作员: [u_Operator]"), 8.5));
    foot.Objects.push_back(text(w / 3, 1.5, w / 3, 5, QStringLiteral("第 [Page] 页 共 [TotalPages] 页"), 8.5, Center));
    t.Bands.push_back(foot);
    return t;
}

// `size` goes into FontSize so the label's text scale also reaches the bar code object.
TRepObject barcode(double x, double y, double w, double h, const QString& value, double size)
{
    TRepObject o;
    o.Kind = TRepObjectKind::Barcode;
    o.Rect = QRectF(x, y, w, h);
    o.Text = value;
    o.Symbology = TBarcodeKind::Code128;   // takes any code a ware may have, digits or letters
    o.FontSize = size;
    return o;
}

// A ware label `width` × `height` mm: name, specification, price and the bar code a scanner reads
// back into a bill. The page is the label; one label per row of d0.
TRepTemplate labelTemplate(const QString& title, double width, double height)
{
    // The page is the label and the one band fills all of the content, so each d0 row takes a
    // page. Landscape follows the label's own proportions.
    TRepTemplate t;
    t.Title = title;
    t.PaperSize = QSizeF(width, height);
    t.Landscape = width > height;
    t.MarginLeft = t.MarginRight = t.MarginTop = t.MarginBottom = 1.5;
    const QRectF c = t.ContentRect();
    // Where the content is 27 mm tall (30 mm less two 1.5 mm margins), k is 1. The fields then
    // stack as name 0–5, specification 5–9, price 9–13.5, and the bar code takes the rest.
    const double k = c.height() / 27;   // text grows with the label
    TRepBand b = band(TRepBandKind::MasterData, c.height(), QStringLiteral("d0"));
    b.Objects.push_back(text(0, 0, c.width(), 5 * k, QStringLiteral("[d0.Name]"), 8 * k, Left, true));
    b.Objects.push_back(text(0, 5 * k, c.width(), 4 * k, QStringLiteral("规格: [d0.PartNo]"), 6.5 * k));
    b.Objects.push_back(text(0, 9 * k, c.width(), 4.5 * k, QStringLiteral("售价: [d0.Price]"), 7.5 * k, Left, true));
    b.Objects.push_back(barcode(0, 13.5 * k, c.width(), c.height() - 13.5 * k, QStringLiteral("[d0.ScanCode]"), 6.5 * k));
    t.Bands.push_back(b);
    return t;
}

// The count sheet of a stocktake: the wares to count with an empty column for what is found;
// `withBook` adds the book quantity.
TRepTemplate countSheetTemplate(const QString& title, bool withBook)
{
    TRepTemplate t;
    t.Title = title;
    t.MarginLeft = t.MarginRight = 10;
    t.MarginTop = t.MarginBottom = 10;
    const double w = t.ContentRect().width();

    TRepBand head = band(TRepBandKind::ReportTitle, 24);
    head.Objects.push_back(text(0, 0, w, 8, QStringLiteral("[u_Company]"), 14, Center, true));
    head.Objects.push_back(text(0, 8, w, 7, title, 13, Center, true));
    head.Objects.push_back(text(0, 16, w / 3, 6, QStringLiteral("仓库: [d0.HouseName]"), 9.5));
    head.Objects.push_back(text(w / 3, 16, w / 3, 6, QStringLiteral("盘点日期: [d0.BizDate]"), 9.5));
    head.Objects.push_back(text(2 * w / 3, 16, w / 3, 6, QStringLiteral("单据编号: [d0.Code]"), 9.5));
    t.Bands.push_back(head);

    struct TCol {
        const char* Title;
        double Width;
        QString Value;
        bool Number;
    };
    // The name column starts at width 0 and later receives whatever the fixed columns leave of the
    // line.
    QList<TCol> cols{{"序号", 9, QStringLiteral("[Line]"), true},
                     {"货号", 22, QStringLiteral("[d1.WareCode]"), false},
                     {"品名", 0, QStringLiteral("[d1.WareName]"), false},
                     {"规格", 22, QStringLiteral("[d1.WarePartNo]"), false},
                     {"单位", 10, QStringLiteral("[d1.WareUnit]"), false},
                     {"货位", 16, QStringLiteral("[d1.WareLocation]"), false},
                     {"条码", 36, QString(), false}};
    if (withBook)
        cols.append({"账面数", 16, QStringLiteral("[d1.BookQty]"), true});
    // The count column has no expression, so it prints as an empty framed cell to write the found
    // quantity in.
    cols.append({"实盘数", 18, QString(), true});
    double used = 0;
    for (const TCol& c : cols)
        used += c.Width;
    cols[2].Width = w - used;   // the name takes what is left

    // Rows are 9 mm high, taller than on the bills, to give the bar codes room.
    const double rowH = 9;
    TRepBand header = band(TRepBandKind::Header, 7);
    TRepBand detail = band(TRepBandKind::DetailData, rowH, QStringLiteral("d1"));
    double x = 0;
    for (const TCol& c : cols) {
        TRepObject h = text(x, 0, c.Width, 7, QString::fromUtf8(c.Title), 9, Center, true, frAll);
        h.Fill = QColor(235, 235, 235);
        header.Objects.push_back(h);
        // The title test tells the bar code column from the count column, since both have an empty
        // Value. The bar code sits inside a framed empty cell, inset 0.5 mm at the sides and 0.6
        // mm at top and bottom.
        if (c.Value.isEmpty() && QString::fromUtf8(c.Title) == QStringLiteral("条码")) {
            detail.Objects.push_back(text(x, 0, c.Width, rowH, QString(), 9, Left, false, frAll));
            detail.Objects.push_back(barcode(x + 0.5, 0.6, c.Width - 1, rowH - 1.2, QStringLiteral("[d1.ScanCode]"), 5.5));
        } else {
            detail.Objects.push_back(text(x, 0, c.Width, rowH, c.Value, 9, c.Number ? Right : Left, false, frAll));
        }
        x += c.Width;
    }
    t.Bands.push_back(header);
    t.Bands.push_back(detail);

    TRepBand sum = band(TRepBandKind::Summary, 14);
    sum.Objects.push_back(text(0, 2, w, 6, QStringLiteral("共 [COUNT(d1)] 种货品"), 9.5));
    sum.Objects.push_back(text(0, 8, w / 3, 6, QStringLiteral("盘点人:"), 9.5));
    sum.Objects.push_back(text(w / 3, 8, w / 3, 6, QStringLiteral("复核人:"), 9.5));
    sum.Objects.push_back(text(2 * w / 3, 8, w / 3, 6, QStringLiteral("经手人: [d0.HandmanName]"), 9.5));
    t.Bands.push_back(sum);

    t.Bands.push_back(pageFooter(w));
    return t;
}

} // namespace

// These titles are also the keys that DefaultTemplate(groupId, title) matches against. Groups not
// listed share the generic list title.
QString DefaultTemplateTitle(int groupId)
{
    switch (groupId) {
    case ReportGroup::Putin: return QStringLiteral("入库单");
    case ReportGroup::Takeout: return QStringLiteral("出库单");
    case ReportGroup::Move: return QStringLiteral("调拨单");
    case ReportGroup::Regulate: return QStringLiteral("盘点单");
    case ReportGroup::StockShortage: return QStringLiteral("库存不足清单");
    case ReportGroup::WareLabel: return QStringLiteral("货品标签 40×30");
    case ReportGroup::CountSheet: return QStringLiteral("盘点表");
    case ReportGroup::OpLog: return QStringLiteral("操作日志");
    default: return QStringLiteral("列表");
    }
}

TRepTemplate DefaultTemplate(int groupId)
{
    const QString title = DefaultTemplateTitle(groupId);
    // All bill groups share one quantity column with a total; the stocktake bill uses its own gain
    // and loss columns instead.
    const TBillColumn qty{QStringLiteral("数量"), 19, QStringLiteral("[d1.Qty]"), QStringLiteral("[SUM(d1.Qty)]"), true};
    switch (groupId) {
    case ReportGroup::Putin:
        return billTemplate(title,
                            {{{QStringLiteral("单据编号"), QStringLiteral("[d0.Code]")},
                              {QStringLiteral("日期"), QStringLiteral("[d0.BizDate]")},
                              {QStringLiteral("仓库"), QStringLiteral("[d0.HouseName]")}},
                             {{QStringLiteral("供货单位"), QStringLiteral("[d0.SupplierName]")},
                              {QStringLiteral("类型"), QStringLiteral("[d0.TypeName]")},
                              {QStringLiteral("单号"), QStringLiteral("[d0.UserCode]")}}},
                            wareColumns({qty}));
    case ReportGroup::Takeout:
        return billTemplate(title,
                            {{{QStringLiteral("单据编号"), QStringLiteral("[d0.Code]")},
                              {QStringLiteral("日期"), QStringLiteral("[d0.BizDate]")},
                              {QStringLiteral("仓库"), QStringLiteral("[d0.HouseName]")}},
                             {{QStringLiteral("客户"), QStringLiteral("[d0.ClientName]")},
                              {QStringLiteral("电话"), QStringLiteral("[d0.ClientTel]")},
                              {QStringLiteral("类别"), QStringLiteral("[d0.TypeName]")}},
                             {{QStringLiteral("地址"), QStringLiteral("[d0.ClientAddr]")},
                              {QStringLiteral("单号"), QStringLiteral("[d0.UserCode]")}}},
                            wareColumns({qty}));
    case ReportGroup::Move:
        return billTemplate(title,
                            {{{QStringLiteral("单据编号"), QStringLiteral("[d0.Code]")},
                              {QStringLiteral("日期"), QStringLiteral("[d0.BizDate]")},
                              {QStringLiteral("单号"), QStringLiteral("[d0.UserCode]")}},
                             {{QStringLiteral("调出仓库"), QStringLiteral("[d0.OutName]")},
                              {QStringLiteral("调入仓库"), QStringLiteral("[d0.InName]")}}},
                            wareColumns({qty}));
    case ReportGroup::Regulate:
        return billTemplate(title,
                            {{{QStringLiteral("单据编号"), QStringLiteral("[d0.Code]")},
                              {QStringLiteral("日期"), QStringLiteral("[d0.BizDate]")},
                              {QStringLiteral("仓库"), QStringLiteral("[d0.HouseName]")}}},
                            wareColumns({{QStringLiteral("盘盈"), 15, QStringLiteral("[d1.InQty]"), QStringLiteral("[SUM(d1.InQty)]"), true},
                                         {QStringLiteral("盘亏"), 15, QStringLiteral("[d1.OutQty]"), QStringLiteral("[SUM(d1.OutQty)]"), true}}));
    case ReportGroup::StockShortage:
        return listTemplate(title, QStringLiteral("操作将产生以下负库存："));
    case ReportGroup::WareLabel:
        return labelTemplate(title, 40, 30);
    case ReportGroup::CountSheet:
        return countSheetTemplate(title, false);
    default:
        return listTemplate(title, QString());
    }
}

std::vector<TRepTemplate> DefaultTemplates(int groupId)
{
    // The group's main layout always comes first. Only the label and count sheet groups add a
    // second variant.
    std::vector<TRepTemplate> all{DefaultTemplate(groupId)};
    if (groupId == ReportGroup::WareLabel) {
        // A4 sheets of 3 × 8 labels of 70 × 37 mm, the common office kind
        TRepTemplate sheet = labelTemplate(QStringLiteral("A4 标签纸 3×8 (70×37)"), 70, 37);
        // The sheet variant repeats the 70×37 label in a 3-column by 8-row grid, with a 0.5 mm top
        // margin.
        sheet.Sheet.On = true;
        sheet.Sheet.Columns = 3;
        sheet.Sheet.Rows = 8;
        sheet.Sheet.MarginTop = 0.5;
        all.push_back(std::move(sheet));
    } else if (groupId == ReportGroup::CountSheet) {
        all.push_back(countSheetTemplate(QStringLiteral("盘点表(含账面数)"), true));
    }
    return all;
}

TRepTemplate DefaultTemplate(int groupId, const QString& title)
{
    // This finds a variant by exact title. Any other title gives the group's main layout.
    for (TRepTemplate& t : DefaultTemplates(groupId))
        if (t.Title == title)
            return std::move(t);
    return DefaultTemplate(groupId);
}

int EnsureDefaultTemplate(int groupId, TDatabase* database)
{
    // A null database means the program's default database.
    TDatabase& db = database ? *database : Db();
    int id = 0;
    // looked at and added under the table's lock: two programs printing a new group at once
    // give it one default template, not two
    auto ensure = [&] {
        db.LockTable(QStringLiteral("report"));
        if (db.SelectValue(QStringLiteral("select count(*) from report where GrpId=:GroupId"),
                           {MakeParam(QStringLiteral("GroupId"), groupId)})
                .toInt()
            > 0)
            return;
        TRep rep(&db);
        // Each layout gets its own new template row. That row is loaded, its contents replaced by
        // the built layout, and then saved, so the saved template holds the built bands. `id`
        // keeps the first row added.
        for (TRepTemplate& layout : DefaultTemplates(groupId)) {
            const int added = rep.NewTemplate(layout.Title, groupId);
            id = id ? id : added;
            rep.LoadTemplate(added);
            rep.Report() = std::move(layout);
            rep.SaveTemplate();
        }
    };
    // A caller's open transaction is joined rather than nested; otherwise a new transaction is
    // opened so the lock lasts until the inserts are committed.
    if (db.InTransaction())
        ensure();
    else
        InTransaction(db, ensure);
    // The result is the id of the main default template just added, or 0 when the group already
    // had templates.
    return id;
}
