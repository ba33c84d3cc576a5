/*
 * Builds the settings dialog: four tabs of edits, each filled from its stored value when built,
 * and a save path that writes them all back. comboOf and spinOf read a key and clamp what they
 * show. captionEdit registers each caption edit by key in m_captionEdits so WriteSettings can find
 * it again. OK runs ok inside RunAction: a TShownSettings is taken, WriteSettings stores every
 * value, and ApplySettings and ApplyToOpenWindows pass the change on before the dialog is
 * accepted.
 */
#include "services/OptionEdtFrm.h"

#include "masterdata/CostMethods.h"
#include "services/Captions.h"
#include "services/DisplayFormats.h"
#include "services/KeyValue.h"
#include "services/OpLog.h"
#include "services/SettingKeys.h"
#include "services/ShownSettings.h"
#include "services/StartValues.h"
#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "base/ScreenFit.h"
#include "shell/DesktopPrograms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The ware and bill columns the operator may rename, with the texts they are known by.
constexpr int WareCaptionKeys[] = {10, 11, 12, 13, 16, 17};
// The client object, its name and lookup code, then its twelve further fields.
constexpr int ClientCaptionKeys[] = {20, 22, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};

// Decimal places beyond this only show digits that a quantity or price never has.
constexpr int MaxDecimals = 6;

} // namespace

// Returns the price-mode texts for a bill kind, in the order of the stored index. Kind 0 is the 入库
// bill, 1 is 出库, 2 is 调拨 and 3 is 盘点, as the four combos below use them. Any other kind gets an
// empty list.
QStringList TOptionEdtFrm::PriceModeTexts(int billKind)
{
    switch (billKind) {
    case 0:
        return {QStringLiteral("手动输入"), QStringLiteral("引用货品资料上的出库参考价"), QStringLiteral("根据数量计算成本价"),
                QStringLiteral("引用货品资料上的入库参考价"), QStringLiteral("通过入库金额及数量计算")};
    case 1:
        return {QStringLiteral("手动输入"), QStringLiteral("引用货品资料上的出库参考价"),
                QStringLiteral("根据出库数量自动计算出库成本价"), QStringLiteral("引用货品资料上的入库参考价"),
                QStringLiteral("通过出库金额及数量计算")};
    case 2:
        return {QStringLiteral("手动填入"), QStringLiteral("引用货品资料上的出库参考价"),
                QStringLiteral("根据调拨数量自动计算调拨成本价"), QStringLiteral("引用货品资料上的入库参考价"),
                QStringLiteral("通过调拨金额及数量计算")};
    case 3:
        return {QStringLiteral("手动填入"), QStringLiteral("引用货品资料上的出库参考价"),
                QStringLiteral("根据盘盈或盘亏数量自动计算单价"), QStringLiteral("引用货品资料上的入库参考价"),
                QStringLiteral("通过盘点金额及数量计算")};
    default:
        return {};
    }
}

QString TOptionEdtFrm::TakeoutPriceNote()
{
    return QStringLiteral("选“根据出库数量自动计算出库成本价”时, 出库金额就是按货品计价方法算出的成本, "
                          "库存一览表、存货汇总和明细账的结存金额与结转后的金额一致. "
                          "选其他方式 (如出库参考价, 即售价) 时, 按单据金额统计的结存金额会与按成本计价的金额不同, "
                          "结转时按成本计价改正; 结转窗口会事先列出这些货品, 库存自检 (znck-cli check) 也会列出.");
}

TOptionEdtFrm::TOptionEdtFrm(QWidget* parent) : QDialog(parent), TFrmCommon(this)
{
    setObjectName(QStringLiteral("OptionEdtFrm"));
    setWindowTitle(QStringLiteral("系统设置"));
    Pages = new QTabWidget(this);

    // A stored index outside the list shows the first entry instead. For example, a stored 7 for a
    // five-entry list shows index 0, and OK would then write 0 back.
    auto comboOf = [this](const QStringList& items, int key, const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        const int stored = TKeyValue::GetInt(key, 0);
        c->setCurrentIndex(stored >= 0 && stored < items.size() ? stored : 0);
        return c;
    };
    // The spin box range holds the value between 0 and MaxDecimals. A stored value outside that
    // range is shown at the nearest end, and that is the value OK later writes.
    auto spinOf = [this](int key, const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, MaxDecimals);
        s->setValue(TKeyValue::GetInt(key, 0));
        return s;
    };

    // 常见
    auto* common = new QWidget;
    {
        auto* decimals = new QGroupBox(QStringLiteral("小数位"), common);
        auto* dl = new QFormLayout(decimals);
        SpnQtyDecimals = spinOf(SettingKey::QuantityDecimals, "SpnQtyDecimals");
        SpnPriceDecimals = spinOf(SettingKey::PriceDecimals, "SpnPriceDecimals");
        dl->addRow(QStringLiteral("数量"), SpnQtyDecimals);
        dl->addRow(QStringLiteral("单价"), SpnPriceDecimals);

        CbxNegativeStock = comboOf({QStringLiteral("不关心"), QStringLiteral("当出现负库存后提醒"), QStringLiteral("不允许负库存")},
                                   SettingKey::NegativeStock, "CbxNegativeStock");
        auto* negative = new QFormLayout;
        negative->addRow(QStringLiteral("负库存控制"), CbxNegativeStock);
        // the method a new ware starts with; moving average until the company says otherwise
        CbxDefaultCost = new QComboBox(this);
        CbxDefaultCost->setObjectName(QStringLiteral("CbxDefaultCost"));
        CbxDefaultCost->addItems(CostMethodNames());
        // Unlike comboOf, both a missing key and an out-of-range index fall back to entry 1.
        const int cost = TKeyValue::GetInt(SettingKey::DefaultCostMethod, 1);
        CbxDefaultCost->setCurrentIndex(cost >= 0 && cost < CostMethodNames().size() ? cost : 1);
        negative->addRow(QStringLiteral("新货品计价法"), CbxDefaultCost);
        ChkLowStockStatus = new QCheckBox(QStringLiteral("状态栏提示低于库存下限的货品数"), common);
        ChkLowStockStatus->setObjectName(QStringLiteral("ChkLowStockStatus"));
        ChkLowStockStatus->setChecked(TKeyValue::GetBool(SettingKey::LowStockStatus, true));
        ChkLowStockDesktop = new QCheckBox(QStringLiteral("每天一次以桌面通知提醒低库存"), common);
        ChkLowStockDesktop->setObjectName(QStringLiteral("ChkLowStockDesktop"));
        ChkLowStockDesktop->setChecked(TKeyValue::GetBool(SettingKey::LowStockDesktop, true));
        negative->addRow(QString(), ChkLowStockStatus);
        negative->addRow(QString(), ChkLowStockDesktop);
        SpnOpLogDays = new QSpinBox(this);
        SpnOpLogDays->setObjectName(QStringLiteral("SpnOpLogDays"));
        // The minimum, 0, shows as 永久保留 instead of a number; the maximum is 36500 days.
        SpnOpLogDays->setRange(0, 36500);
        SpnOpLogDays->setSpecialValueText(QStringLiteral("永久保留"));
        SpnOpLogDays->setSuffix(QStringLiteral(" 天"));
        SpnOpLogDays->setValue(OpLogKeepDays(Db()));
        negative->addRow(QStringLiteral("操作日志保留"), SpnOpLogDays);

        auto* prices = new QGroupBox(QStringLiteral("在编制单据时对单价的选项"), common);
        auto* pl = new QFormLayout(prices);
        CbxPutinPrice = comboOf(PriceModeTexts(0), SettingKey::PutinPriceMode, "CbxPutinPrice");
        CbxTakeoutPrice = comboOf(PriceModeTexts(1), SettingKey::TakeoutPriceMode, "CbxTakeoutPrice");
        CbxMovePrice = comboOf(PriceModeTexts(2), SettingKey::MovePriceMode, "CbxMovePrice");
        CbxRegulatePrice = comboOf(PriceModeTexts(3), SettingKey::RegulatePriceMode, "CbxRegulatePrice");
        pl->addRow(QStringLiteral("入库单价"), CbxPutinPrice);
        pl->addRow(QStringLiteral("出库单价"), CbxTakeoutPrice);
        LblTakeoutPriceNote = new QLabel(TakeoutPriceNote(), prices);
        LblTakeoutPriceNote->setObjectName(QStringLiteral("LblTakeoutPriceNote"));
        LblTakeoutPriceNote->setWordWrap(true);
        QFont small = LblTakeoutPriceNote->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        LblTakeoutPriceNote->setFont(small);
        // the tab pages give a wrapped text no more height than its one line asks: it asks for all
        // of its lines at about the width the field column has
        LblTakeoutPriceNote->setMinimumHeight(LblTakeoutPriceNote->heightForWidth(300));
        pl->addRow(QString(), LblTakeoutPriceNote);
        pl->addRow(QStringLiteral("调拨单价"), CbxMovePrice);
        pl->addRow(QStringLiteral("盘点单价"), CbxRegulatePrice);

        auto* l = new QVBoxLayout(common);
        l->addWidget(decimals);
        l->addLayout(negative);
        l->addWidget(prices);
        l->addStretch();
    }
    Pages->addTab(common, QStringLiteral("常见"));

    // 货物: edits beside the built-in names, so a renamed column can still be recognised
    auto* wares = new QWidget;
    {
        auto* l = new QVBoxLayout(wares);
        l->addWidget(new QLabel(QStringLiteral("您可以重新指定以下标签的名称："), wares));
        auto* form = new QFormLayout;
        // Each ware row is labelled with the built-in caption, while its edit holds the current
        // one.
        for (int key : WareCaptionKeys)
            form->addRow(BuiltinCaption(key), captionEdit(key));
        l->addLayout(form);
        l->addStretch();
    }
    Pages->addTab(wares, QStringLiteral("货物"));

    // 收货方: fifteen edits, more than a small window shows at once
    auto* clients = new QWidget;
    {
        auto* form = new QFormLayout(clients);
        // Unlike the ware tab, client rows are labelled with each key's current caption.
        for (int key : ClientCaptionKeys)
            form->addRow(CaptionOf(key), captionEdit(key));
    }
    auto* clientScroll = new QScrollArea;
    clientScroll->setWidget(clients);
    // With widgetResizable set, the form follows the scroll area's size, and a scroll bar appears
    // when its fifteen rows do not fit.
    clientScroll->setWidgetResizable(true);
    clientScroll->setFrameShape(QFrame::NoFrame);
    Pages->addTab(clientScroll, CaptionOf(CaptionKey::Client));

    // 其他
    auto* other = new QWidget;
    {
        auto* bills = new QGroupBox(QStringLiteral("出入库单据"), other);
        auto* form = new QFormLayout(bills);
        // The batch number edit also comes from captionEdit, so it is registered in m_captionEdits
        // as well. WriteSettings stores it through EdtBatchNo.
        EdtBatchNo = captionEdit(14);
        EdtBatchNo->setObjectName(QStringLiteral("EdtBatchNo"));
        form->addRow(QStringLiteral("批号"), EdtBatchNo);
        // where error reports and feedback are posted; empty leaves sending off
        auto* reports = new QGroupBox(QStringLiteral("错误报告与用户反馈"), other);
        auto* reportForm = new QFormLayout(reports);
        EdtReportAddress = new QLineEdit(TKeyValue::GetString(SettingKey::ReportAddress, QString()), reports);
        EdtReportAddress->setObjectName(QStringLiteral("EdtReportAddress"));
        EdtReportAddress->setPlaceholderText(QStringLiteral("例如 https://example.com/report (为空则不在线发送)"));
        EdtReportAddress->setMaxLength(255);
        reportForm->addRow(QStringLiteral("发送地址"), EdtReportAddress);
        // the programs the tools menu starts; empty: the first installed default
        auto* programs = new QGroupBox(QStringLiteral("计算器与记事本"), other);
        auto* programForm = new QFormLayout(programs);
        // Builds one program row. The edit starts with the stored path, and its placeholder names
        // the default programs. The browse button opens a file dialog that starts from the edit's
        // trimmed text.
        auto programRow = [&](const QString& label, int key, TDesktopProgram program, QLineEdit*& edit, QPushButton*& browse, const char* name) {
            edit = new QLineEdit(TKeyValue::GetString(key, QString()), programs);
            edit->setObjectName(QStringLiteral("Edt%1").arg(QLatin1String(name)));
            edit->setMaxLength(255);
            edit->setPlaceholderText(QStringLiteral("为空则使用 %1 之一").arg(DefaultProgramNames(program).join(QStringLiteral("、"))));
            browse = new QPushButton(QStringLiteral("..."), programs);
            browse->setObjectName(QStringLiteral("Btn%1").arg(QLatin1String(name)));
            browse->setFixedWidth(30);
            QLineEdit* target = edit;
            connect(browse, &QPushButton::clicked, this, [this, target, label] {
                const QString path = AskOpenFileName(this, QStringLiteral("选择%1程序").arg(label), target->text().trimmed(),
                                                     QStringLiteral("所有文件 (*)"));
                // A cancelled dialog returns an empty path, which leaves the edit's text
                // unchanged.
                if (!path.isEmpty())
                    target->setText(path);
            });
            auto* row = new QHBoxLayout;
            row->addWidget(edit, 1);
            row->addWidget(browse);
            programForm->addRow(label, row);
        };
        programRow(QStringLiteral("计算器"), SettingKey::CalculatorProgram, TDesktopProgram::Calculator, EdtCalculator,
                   BtnCalculator, "Calculator");
        programRow(QStringLiteral("计事本"), SettingKey::TextEditorProgram, TDesktopProgram::TextEditor, EdtTextEditor,
                   BtnTextEditor, "TextEditor");
        auto* l = new QVBoxLayout(other);
        l->addWidget(bills);
        l->addWidget(reports);
        l->addWidget(programs);
        l->addStretch();
    }
    Pages->addTab(other, QStringLiteral("其他"));

    auto* footnote = new QLabel(FootnoteText(), this);
    footnote->setObjectName(QStringLiteral("LblFootnote"));
    BtnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    connect(BtnOk, &QPushButton::clicked, this, [this] { RunAction([this] { ok(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(footnote);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto* root = new QVBoxLayout(this);
    root->addWidget(Pages);
    root->addLayout(buttons);
    // In each direction the size is the larger of 460 by 420 and the layout's size hint;
    // FitOnScreen then fits that size to the screen.
    resize(FitOnScreen(this, QSize(460, 420).expandedTo(sizeHint())));
}

QLineEdit* TOptionEdtFrm::captionEdit(int key)
{
    // The edit starts with the key's current caption. Registering it in m_captionEdits lets
    // WriteSettings read each key's edit back; a key registered twice keeps only the later edit.
    auto* e = new QLineEdit(CaptionOf(key), this);
    e->setObjectName(QStringLiteral("EdtCaption%1").arg(key));
    e->setMaxLength(255);   // keyvalue.Value
    m_captionEdits.insert(key, e);
    return e;
}

void TOptionEdtFrm::WriteSettings()
{
    TKeyValue::SetValue(SettingKey::QuantityDecimals, SpnQtyDecimals->value());
    TKeyValue::SetValue(SettingKey::PriceDecimals, SpnPriceDecimals->value());
    // Formats are rebuilt right after the two decimal settings are stored, before the rest are
    // written.
    BuildFormats();
    TKeyValue::SetValue(SettingKey::PutinPriceMode, CbxPutinPrice->currentIndex());
    TKeyValue::SetValue(SettingKey::TakeoutPriceMode, CbxTakeoutPrice->currentIndex());
    TKeyValue::SetValue(SettingKey::MovePriceMode, CbxMovePrice->currentIndex());
    TKeyValue::SetValue(SettingKey::RegulatePriceMode, CbxRegulatePrice->currentIndex());
    // Captions are stored untrimmed, as typed, while the address and program paths below are
    // trimmed.
    for (int key : WareCaptionKeys)
        TKeyValue::SetValue(key, m_captionEdits.value(key)->text());
    for (int key : ClientCaptionKeys)
        TKeyValue::SetValue(key, m_captionEdits.value(key)->text());
    TKeyValue::SetValue(14, EdtBatchNo->text());
    TKeyValue::SetValue(SettingKey::NegativeStock, CbxNegativeStock->currentIndex());
    TKeyValue::SetValue(SettingKey::DefaultCostMethod, CbxDefaultCost->currentIndex());
    TKeyValue::SetValue(SettingKey::LowStockStatus, ChkLowStockStatus->isChecked());
    TKeyValue::SetValue(SettingKey::LowStockDesktop, ChkLowStockDesktop->isChecked());
    // The keep days go through SetOpLogKeepDays on the database rather than through TKeyValue,
    // matching OpLogKeepDays, which filled the spin box.
    SetOpLogKeepDays(Db(), SpnOpLogDays->value());
    TKeyValue::SetValue(SettingKey::ReportAddress, EdtReportAddress->text().trimmed());
    TKeyValue::SetValue(SettingKey::CalculatorProgram, EdtCalculator->text().trimmed());
    TKeyValue::SetValue(SettingKey::TextEditorProgram, EdtTextEditor->text().trimmed());
}

QString TOptionEdtFrm::FootnoteText()
{
    return QStringLiteral("确定后全部设置立即生效, 已打开的窗口也一样.");
}

void TOptionEdtFrm::ok()
{
    // The TShownSettings is built before WriteSettings changes anything, and it is used only after
    // ApplySettings has run. An exception from any step leaves accept unreached, so the dialog is
    // not accepted.
    const TShownSettings shown;
    WriteSettings();
    ApplySettings();
    shown.ApplyToOpenWindows();
    accept();
}
