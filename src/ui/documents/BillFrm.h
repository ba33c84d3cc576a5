#pragma once

#include "base/RecordFra.h"
#include "base/aFrm.h"
#include "grid/znBillGrid.h"

#include "documents/Bill.h"
#include "documents/BillRules.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class TBill;
class TBillCriteria;
class TBillPickerFrm;
class TBillFrm;
class TDataSetWatch;
class TField;

// The grid of a bill's lines with the add, remove and ware-information actions.
class TDetailGrid : public TznBillGrid {
    Q_OBJECT
public:
    explicit TDetailGrid(QWidget* parent = nullptr);

    QAction* ActionAdd;
    QAction* ActionDelete;
    QAction* ActionWareProp;

    // Binds the grid to the bill's lines: layout of `tag`, read-only ware and price or amount
    // columns, footer sums of `sums`.
    void SetBill(TBill* bill, int tag, const QStringList& sums, bool priceReadOnly);
    TBill* Bill() const { return m_bill; }

    // Refuses with the message of the first missing warehouse (and focuses it), else shows the
    // picker bound to the bill (with the focus in its search value for `searchValue`); each
    // line taken gets the focus in its quantity cell.
    std::function<bool()> CanAddLine;
    void AddLine(bool searchValue = false);
    void DeleteLine();
    void WareProp();
    // The focus in the quantity cell (stocktake: gain) of the current line.
    void FocusQuantity();
    // The bill's ware picker, made when first asked for; it lives as long as the grid.
    TBillPickerFrm* Picker();
    bool HasPicker() const { return m_picker != nullptr; }

private:
    TBill* m_bill = nullptr;
    TBillPickerFrm* m_picker = nullptr;
};

// What tells the four bill windows apart.
struct TBillFrmKind {
    QString Caption;                         // "入库单"
    QString Name;                            // object name, which gives the help topic
    std::function<std::unique_ptr<TBill>()> CreateBill;
    QList<TRecordItem> Header;               // the controls of the master row
    int GridTag = 0;
    QStringList Sums;
    std::function<bool(TBill&)> PriceReadOnly;   // else the amount column is read-only
    struct THouseNeed {
        QString Field;
        QString Message;
    };
    QList<THouseNeed> AddLineNeeds;          // checked in order before the picker opens
    // Commands of this kind alone, on the tool bar after "打印", enabled in `States`.
    struct TExtra {
        QString Text;
        QString Name;
        QList<TBillState> States;
        std::function<void(TBillFrm&)> Run;
    };
    QList<TExtra> Extras;
};

// The editing window of one bill: tool bar, header bound to the master row, the lines, the
// maker and checker; actions follow the bill's state.
class TBillFrm : public TaFrm {
    Q_OBJECT
public:
    TBillFrm(const TBillFrmKind& kind, QWidget* parent = nullptr);
    ~TBillFrm() override;

    TBill& Bill() const { return *m_bill; }
    TDetailGrid* Grid() const { return m_grid; }
    const TBillFrmKind& Kind() const { return m_kind; }

    // Loads the bill; when it is gone the bill is closed and the operator told.
    bool OpenBill(int id);
    // The criteria of "查找", which "上一单" and "下一单" walk after a search; made by the first search.
    TBillCriteria* Finder() const { return m_finder.get(); }
    // The control bound to `fieldName` (the id field for lookups); null when none.
    QWidget* Control(const QString& fieldName) const;
    // A header control, or the cell of a line column in the current line.
    bool FocusField(const QString& fieldName) override;
    // A scanned or typed bar code: a line for its ware or 1 more on the ware's line. An
    // unknown code beeps and says so beside the box; nothing else changes.
    TBarcodeResult ScanBarcode(const QString& code);

    QAction* ActionHelp;
    QAction* ActionDelete;
    QAction* ActionCopy;
    QAction* ActionNew;
    QAction* ActionCancel;
    QAction* ActionSave;
    QAction* ActionCheck;
    QAction* ActionPrint;
    QAction* ActionFind;
    QAction* ActionPrior;
    QAction* ActionNext;
    QAction* ActionClose;
    QList<QAction*> ExtraActions;   // the kind's own commands, in the order of its Extras
    QLabel* lblBillman;
    QLabel* lblBillTime;
    QLabel* lblCheckman;
    QLabel* lblCheckTime;
    QLineEdit* edtBarcode;
    QLabel* lblBarcodeHint;

    static inline const QString StaleQuestion = QStringLiteral(
        "该单据已被其他用户修改、审核或删除,本次操作没有执行.\r\n是否重新打开该单据?(本窗口中未保存的修改将被放弃)");

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After 新建: typing goes into the first header field.
    void focusFirstField();
    void buildHeader(QGroupBox* box);
    void stateChanged();
    void showValues();
    void cancelClick();
    void walk(bool next);
    void findClick();
    void offerReload();

    TBillFrmKind m_kind;
    std::unique_ptr<TBill> m_bill;
    TDetailGrid* m_grid;
    QGroupBox* m_header;
    TRecordFra* m_form = nullptr;
    std::unique_ptr<TDataSetWatch> m_watch;
    std::unique_ptr<TBillCriteria> m_finder;
};

// The four windows.
const TBillFrmKind& PutinBillFrmKind();
const TBillFrmKind& TakeoutBillFrmKind();
const TBillFrmKind& MoveBillFrmKind();
const TBillFrmKind& RegulateBillFrmKind();

class TPutinBillFrm : public TBillFrm {
    Q_OBJECT
public:
    explicit TPutinBillFrm(QWidget* parent = nullptr) : TBillFrm(PutinBillFrmKind(), parent) {}
};
class TTakeoutBillFrm : public TBillFrm {
    Q_OBJECT
public:
    explicit TTakeoutBillFrm(QWidget* parent = nullptr) : TBillFrm(TakeoutBillFrmKind(), parent) {}
};
class TMoveBillFrm : public TBillFrm {
    Q_OBJECT
public:
    explicit TMoveBillFrm(QWidget* parent = nullptr) : TBillFrm(MoveBillFrmKind(), parent) {}
};
class TRegulateBillFrm : public TBillFrm {
    Q_OBJECT
public:
    explicit TRegulateBillFrm(QWidget* parent = nullptr) : TBillFrm(RegulateBillFrmKind(), parent) {}
};

// Opens the window of a bill kind (0 put-in, 1 take-out, 2 move, 3 stocktake) on the bill `id`,
// or on the newest bill when `id` is -1.
TBillFrm* OpenBillWindow(int kind, QWidget* owner, int id);
