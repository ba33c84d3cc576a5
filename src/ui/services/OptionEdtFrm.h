#pragma once

#include "base/FrmCommon.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// "系统设置": decimal places, negative-stock control, the price option of each bill kind and
// the configurable captions. OK stores everything and applies it at once (ApplySettings); open
// windows show renamed captions and new display formats when they are opened again.
class TOptionEdtFrm : public QDialog, public TFrmCommon {
    Q_OBJECT
public:
    explicit TOptionEdtFrm(QWidget* parent = nullptr);

    // The five price options of a bill kind (0 put-in, 1 take-out, 2 move, 3 stocktake), in the
    // order of their stored values.
    static QStringList PriceModeTexts(int billKind);
    // What the take-out price option means for the stock's value, shown under it.
    static QString TakeoutPriceNote();
    // The line beside the buttons: what applies when.
    static QString FootnoteText();

    // Writes every control to its setting, in the order later readers rely on (decimal places
    // and the formats first).
    void WriteSettings();

    QTabWidget* Pages;
    QSpinBox* SpnQtyDecimals;      // key 6
    QSpinBox* SpnPriceDecimals;    // key 7
    QComboBox* CbxNegativeStock;   // key 15
    QComboBox* CbxDefaultCost;     // key 50: the costing method a new ware starts with
    QCheckBox* ChkLowStockStatus;  // key 43
    QCheckBox* ChkLowStockDesktop; // key 44
    QSpinBox* SpnOpLogDays;        // days the operations log keeps; 0 forever
    QComboBox* CbxPutinPrice;      // key 8
    QComboBox* CbxTakeoutPrice;    // key 9
    QLabel* LblTakeoutPriceNote;
    QComboBox* CbxMovePrice;       // key 18
    QComboBox* CbxRegulatePrice;   // key 19
    QLineEdit* EdtBatchNo;         // key 14
    QLineEdit* EdtReportAddress;   // key 40
    QLineEdit* EdtCalculator;      // key 41
    QLineEdit* EdtTextEditor;      // key 42
    QPushButton* BtnCalculator;    // "...": choose the program
    QPushButton* BtnTextEditor;
    // caption edits of keys 10 to 13, 16, 17, 20 to 34
    QLineEdit* CaptionEdit(int key) const { return m_captionEdits.value(key); }
    QPushButton* BtnOk;
    QPushButton* BtnCancel;

private:
    void ok();
    QLineEdit* captionEdit(int key);

    QHash<int, QLineEdit*> m_captionEdits;
};
