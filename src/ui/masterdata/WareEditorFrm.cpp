/*
 * Builds the ware editor dialog and lets a caller load and read one ware through a getter and
 * setter per field. The class is held as a code in m_classCode and only its path is shown, in a
 * read-only edit; the "..." button runs the class picker from that code. Prices pass through
 * RoundPrice on both the way in and the way out. The constructor ends with Clear, which empties
 * the fields and presets the costing method from a stored setting. accept checks the name, the
 * costing method and the four numeric fields, in that order, before closing.
 */
#include "masterdata/WareEditorFrm.h"

#include "base/ActionGuard.h"
#include "base/znComboBox.h"
#include "base/znEdit.h"
#include "base/Errors.h"
#include "masterdata/ClassWareDlgFrm.h"
#include "masterdata/CostMethods.h"
#include "masterdata/EditorForm.h"
#include "masterdata/MasterData.h"
#include "masterdata/WareClassTree.h"
#include "services/Captions.h"
#include "services/KeyValue.h"
#include "services/Options.h"
#include "services/SettingKeys.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

// Scales by 10000, rounds half away from zero, then scales back: 1.23456 becomes 12345.6, then
// 12346, then 1.2346.
double RoundPrice(double value) { return std::round(value * 10000.0) / 10000.0; }

TWareEditorFrm::TWareEditorFrm(QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("WareEditorFrm"));
    setWindowTitle(QStringLiteral("货品资料"));
    TOptions options;
    // Makes an editable combo that never adds typed text to its list and caps typed text at
    // `maxLength`. Its items come from options pick list `pickList`, one item per trimmed line,
    // with blank lines skipped and CRLF, LF or CR all treated as line breaks.
    auto combo = [&](const char* name, int pickList, int maxLength) {
        auto* c = new TznComboBox(ClientArea);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->lineEdit()->setMaxLength(maxLength);
        // A negative `pickList` means no pick list. Only the cost combo uses this, and it then
        // gets the cost method names instead.
        if (pickList >= 0)
            for (const QString& line : options.GetList(pickList).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
                if (!line.trimmed().isEmpty())
                    c->addItem(line.trimmed());
        return c;
    };

    TEditorForm form(ClientArea, 2);
    edtClassName1 = new TznEdit(ClientArea);
    edtClassName1->setObjectName(QStringLiteral("edtClassName1"));
    edtClassName1->setReadOnly(true);
    edtClassName1->setFocusPolicy(Qt::ClickFocus);
    Button3 = new QPushButton(QStringLiteral("..."), ClientArea);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);
    Button3->setFixedWidth(28);
    // The class edit and its button share one row widget so the form lays them out as a single
    // field. The edit takes the stretch and the button stays 28 pixels wide.
    auto* classRow = new QWidget(ClientArea);
    auto* classLayout = new QHBoxLayout(classRow);
    classLayout->setContentsMargins(0, 0, 0, 0);
    classLayout->setSpacing(2);
    edtClassName1->setParent(classRow);
    Button3->setParent(classRow);
    classLayout->addWidget(edtClassName1, 1);
    classLayout->addWidget(Button3);
    form.Add(QStringLiteral("类别"), classRow, true);

    edtCode1 = form.AddEdit("edtCode1", QStringLiteral("货号"), 30);
    edtLookId1 = form.AddEdit("edtLookId1", QStringLiteral("助查码"), 20);
    cmbWareName1 = combo("cmbWareName1", 2, 30);
    form.Add(CaptionOf(CaptionKey::WareName), cmbWareName1);
    cmbWarePartNo1 = combo("cmbWarePartNo1", 3, 200);
    form.Add(CaptionOf(CaptionKey::WarePartNo), cmbWarePartNo1);
    cmbWareBrand1 = combo("cmbWareBrand1", 4, 30);
    form.Add(CaptionOf(CaptionKey::WareBrand), cmbWareBrand1);
    cmbWarePackage1 = combo("cmbWarePackage1", 5, 20);
    form.Add(CaptionOf(CaptionKey::WarePackage), cmbWarePackage1);
    cmbUnit1 = combo("cmbUnit1", 0, 10);
    form.Add(QStringLiteral("单位"), cmbUnit1);
    edtBarCode1 = form.AddEdit("edtBarCode1", CaptionOf(CaptionKey::WareBarcode), 20);
    // Numeric fields share this setup: 20 characters, number-only entry and right alignment.
    auto number = [&](const char* name, const QString& label) {
        TznEdit* e = form.AddEdit(name, label, 20);
        e->SetEditType(etNumber);
        e->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    };
    edtInPrice1 = number("edtInPrice1", QStringLiteral("入库参考价"));
    edtOutPrice1 = number("edtOutPrice1", QStringLiteral("出库参考价"));
    edtMinQty1 = number("edtMinQty1", QStringLiteral("库存下限"));
    edtMaxQty1 = number("edtMaxQty1", QStringLiteral("库存上限"));
    edtLocation1 = form.AddEdit("edtLocation1", CaptionOf(CaptionKey::WareLocation), 50);
    // The cost combo is built without a pick list and then made non-editable, so only a listed
    // method can be chosen. Its index is the position in CostMethodNames(), which is what
    // CostIndex and SetCostIndex exchange.
    cmbCost1 = combo("cmbCost1", -1, 0);
    cmbCost1->setEditable(false);
    cmbCost1->addItems(CostMethodNames());
    form.Add(QStringLiteral("计价法"), cmbCost1);
    edtNote1 = form.AddEdit("edtNote1", QStringLiteral("备注"), 50, true);
    resize(560, 340);

    connect(Button3, &QPushButton::clicked, this, [this] { RunAction([this] { PickClass(); }); });
    // Has to run last, because Clear touches every field created above.
    Clear();
}

void TWareEditorFrm::Clear()
{
    for (TznEdit* e : {edtCode1, edtLookId1, edtBarCode1, edtInPrice1, edtOutPrice1, edtMinQty1, edtMaxQty1,
                       edtLocation1, edtNote1})
        e->clear();
    // Both the chosen item and any typed text are cleared. Otherwise the name check in accept
    // could pass on text left over from the previous ware.
    for (TznComboBox* c : {cmbWareName1, cmbWarePartNo1, cmbWareBrand1, cmbWarePackage1, cmbUnit1}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    // a new ware is costed as the company costs its wares unless the operator says otherwise
    int method = 1;
    // `method` keeps 1 when the setting is absent or the read fails inside RunAction. A stored
    // value outside the list becomes -1 in SetCostIndex, and accept then asks for a choice.
    RunAction([&] { method = TKeyValue::GetInt(SettingKey::DefaultCostMethod, 1); });
    SetCostIndex(method);
}

void TWareEditorFrm::SetClassCode(const QString& code)
{
    m_classCode = code;
    // An empty code clears the text and the tooltip without calling ClassPathText.
    edtClassName1->setText(code.isEmpty() ? QString() : ClassPathText(code));
    edtClassName1->setToolTip(code.isEmpty() ? QString() : QStringLiteral("编码: %1").arg(code));
}

QString TWareEditorFrm::Code() const { return edtCode1->text(); }
void TWareEditorFrm::SetCode(const QString& v) { edtCode1->setText(v); }
QString TWareEditorFrm::LookId() const { return edtLookId1->text(); }
void TWareEditorFrm::SetLookId(const QString& v) { edtLookId1->setText(v); }
QString TWareEditorFrm::WareName() const { return cmbWareName1->currentText(); }
void TWareEditorFrm::SetWareName(const QString& v) { cmbWareName1->setEditText(v); }
QString TWareEditorFrm::PartNo() const { return cmbWarePartNo1->currentText(); }
void TWareEditorFrm::SetPartNo(const QString& v) { cmbWarePartNo1->setEditText(v); }
QString TWareEditorFrm::Brand() const { return cmbWareBrand1->currentText(); }
void TWareEditorFrm::SetBrand(const QString& v) { cmbWareBrand1->setEditText(v); }
QString TWareEditorFrm::Package() const { return cmbWarePackage1->currentText(); }
void TWareEditorFrm::SetPackage(const QString& v) { cmbWarePackage1->setEditText(v); }
QString TWareEditorFrm::Unit() const { return cmbUnit1->currentText(); }
void TWareEditorFrm::SetUnit(const QString& v) { cmbUnit1->setEditText(v); }
QString TWareEditorFrm::Barcode() const { return edtBarCode1->text(); }
void TWareEditorFrm::SetBarcode(const QString& v) { edtBarCode1->setText(v); }
// Reading rounds as well, so a typed 1.23456 is returned as 1.2346. The quantities below are
// returned unrounded.
double TWareEditorFrm::InPrice() const { return RoundPrice(edtInPrice1->AsDouble()); }
void TWareEditorFrm::SetInPrice(double v) { edtInPrice1->SetAsDouble(RoundPrice(v)); }
double TWareEditorFrm::OutPrice() const { return RoundPrice(edtOutPrice1->AsDouble()); }
void TWareEditorFrm::SetOutPrice(double v) { edtOutPrice1->SetAsDouble(RoundPrice(v)); }
double TWareEditorFrm::MinQty() const { return edtMinQty1->AsDouble(); }
void TWareEditorFrm::SetMinQty(double v) { edtMinQty1->SetAsDouble(v); }
double TWareEditorFrm::MaxQty() const { return edtMaxQty1->AsDouble(); }
void TWareEditorFrm::SetMaxQty(double v) { edtMaxQty1->SetAsDouble(v); }
QString TWareEditorFrm::Location() const { return edtLocation1->text(); }
void TWareEditorFrm::SetLocation(const QString& v) { edtLocation1->setText(v); }
int TWareEditorFrm::CostIndex() const { return cmbCost1->currentIndex(); }
// An index below 0 or at or past count() selects nothing (-1), not the nearest method.
void TWareEditorFrm::SetCostIndex(int index) { cmbCost1->setCurrentIndex(index >= 0 && index < cmbCost1->count() ? index : -1); }
QString TWareEditorFrm::Note() const { return edtNote1->text(); }
void TWareEditorFrm::SetNote(const QString& v) { edtNote1->setText(v); }

void TWareEditorFrm::PickClass()
{
    // The picker works on a copy, so a cancelled pick leaves both the held code and the shown path
    // unchanged.
    QString code = m_classCode;
    if (PickClassForWare(code, this))
        SetClassCode(code);
}

void TWareEditorFrm::accept()
{
    // The check runs on the untrimmed text, so a name of only spaces passes. The first failing
    // check returns, and only that field goes to RefuseField.
    if (cmbWareName1->currentText().isEmpty())
        return RefuseField(CaptionOf(CaptionKey::WareName) + QStringLiteral("必须填写\t"), cmbWareName1);
    if (cmbCost1->currentIndex() < 0)
        return RefuseField(QStringLiteral("必须选择一种成本核算法.\t"), cmbCost1);
    // a number the key filter let through but that is none (a lone ".") is refused here
    for (TznEdit* e : {edtInPrice1, edtOutPrice1, edtMinQty1, edtMaxQty1}) {
        // The value itself is discarded; only whether AsDouble throws EZnError matters. Other
        // exception types are not caught here.
        try {
            e->AsDouble();
        } catch (const EZnError& error) {
            return RefuseField(error.Message(), e);
        }
    }
    // The dialog closes only after every check above has passed.
    TADlgFrm::accept();
}

void TWareEditorFrm::showEvent(QShowEvent* event)
{
    TADlgFrm::showEvent(event);
    // Focus goes to the code field after the base show, so the base handler cannot move it
    // elsewhere.
    edtCode1->setFocus();
}
