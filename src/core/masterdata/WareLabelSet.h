#pragma once

#include "data/QuerySet.h"

#include <QHash>
#include <QList>
#include <QPair>

class TDatabase;

// The labels to print, one row a label: a ware's code, name, specification, unit, sale price,
// bar code, location and ScanCode, what its bar code object encodes (the ware's bar code, or its
// code when it has none).
class TWareLabelSet : public TZnClientDataSet {
public:
    explicit TWareLabelSet(TDatabase* database = nullptr);

    TField* WareIdFld;
    TField* CodeFld;
    TField* NameFld;
    TField* PartNoFld;
    TField* BrandFld;
    TField* UnitFld;
    TField* PriceFld;
    TField* BarcodeFld;
    TField* ScanCodeFld;
    TField* LocationFld;

    // Appends `copies` labels of each ware, in the order given; a ware no longer in the table
    // gives none.
    void AddWares(const QList<QPair<int, int>>& wareCopies);
    int Count() const;

private:
    TDatabase* m_db;
};

// What a label's bar code carries for each ware: its bar code, or its code when it has none.
QHash<int, QString> ScanCodesOf(const QList<int>& wareIds, TDatabase& db);

// The labels of a bill's lines: (ware, copies) in line order, one per line or one per unit of
// the line's quantity (a part of a unit counts as one).
QList<QPair<int, int>> LabelsOfLines(TDataSet& lines, bool perUnit);
// The (ware, copies) of the wares listed, `copies` each.
QList<QPair<int, int>> LabelsOfWares(const QList<int>& wareIds, int copies);
// The number of labels those make.
int LabelTotal(const QList<QPair<int, int>>& wareCopies);
