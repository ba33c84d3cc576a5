#pragma once

#include "base/ADlgFrm.h"

class QPushButton;
class TznComboBox;
class TznEdit;

// The ware editor. The class is held as a code and shown as its path; the prices are read to the
// nearest 1/10000; the name and the costing method are required. Labels of the renamable
// columns are the configurable captions; the name, specification, brand, package and unit
// combos offer the operator's pick lists and take any typed text.
class TWareEditorFrm : public TADlgFrm {
    Q_OBJECT
public:
    explicit TWareEditorFrm(QWidget* parent = nullptr);

    // Empties every field and the costing choice. The held class stays and stays shown, so wares
    // added one after another keep the class of the first.
    void Clear();

    QString ClassCode() const { return m_classCode; }
    // Holds `code` and shows its path (nothing for no class).
    void SetClassCode(const QString& code);
    QString Code() const;
    void SetCode(const QString& v);
    QString LookId() const;
    void SetLookId(const QString& v);
    QString WareName() const;
    void SetWareName(const QString& v);
    QString PartNo() const;
    void SetPartNo(const QString& v);
    QString Brand() const;
    void SetBrand(const QString& v);
    QString Package() const;
    void SetPackage(const QString& v);
    QString Unit() const;
    void SetUnit(const QString& v);
    QString Barcode() const;
    void SetBarcode(const QString& v);
    // Fixed point, four decimals.
    double InPrice() const;
    void SetInPrice(double v);
    double OutPrice() const;
    void SetOutPrice(double v);
    double MinQty() const;
    void SetMinQty(double v);
    double MaxQty() const;
    void SetMaxQty(double v);
    QString Location() const;
    void SetLocation(const QString& v);
    // The costing method's index 0..3; -1 when none is chosen.
    int CostIndex() const;
    void SetCostIndex(int index);
    QString Note() const;
    void SetNote(const QString& v);

    // The class button's work: the class picker on the held code.
    void PickClass();

    TznEdit* edtClassName1;
    QPushButton* Button3;
    TznEdit* edtCode1;
    TznEdit* edtLookId1;
    TznComboBox* cmbWareName1;
    TznComboBox* cmbWarePartNo1;
    TznComboBox* cmbWareBrand1;
    TznComboBox* cmbWarePackage1;
    TznComboBox* cmbUnit1;
    TznEdit* edtBarCode1;
    TznEdit* edtInPrice1;
    TznEdit* edtOutPrice1;
    TznEdit* edtMinQty1;
    TznEdit* edtMaxQty1;
    TznEdit* edtLocation1;
    TznComboBox* cmbCost1;
    TznEdit* edtNote1;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_classCode;
};

// A price as stored: to the nearest 1/10000.
double RoundPrice(double value);
