#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TDataSetWatch;
class TField;

// One control of a stock report's criteria panel.
struct TStockCriteriaItem {
    enum TKind {
        Text,     // a text criterion
        Date,     // a date with a calendar
        Lookup,   // an id field shown by the names of its master rows
        Class,    // a class code shown by its path, chosen with "..."
        Ware,     // read-only: the chosen ware's text; "..." asks the window for the ware picker
        Check,    // a check box
    };
    QString Label;
    QString Field;
    TKind Kind = Text;
};

// The criteria controls of one criteria record in rows of `columns` label and control pairs.
// Controls write into the record at once and show it whatever changed it; Enter moves to the
// next control and from the last one asks for the query (Submitted).
class TStockCriteriaFra : public QFrame {
    Q_OBJECT
public:
    TStockCriteriaFra(TDataSet& record, const QList<TStockCriteriaItem>& items, int columns, QWidget* parent = nullptr);
    ~TStockCriteriaFra() override;

    QWidget* Control(const QString& field) const;
    QList<QWidget*> Controls() const;
    // Shows the record's values again.
    void ShowValues();

signals:
    void Submitted();
    // A control changed the record's `field`.
    void Changed(const QString& field);
    // "..." of a ware item.
    void WarePickRequested();
    // A code or 助查码 typed into the ware's code box (empty: the ware cleared).
    void WareTyped(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TBound {
        TStockCriteriaItem Item;
        TField* Field = nullptr;
        QWidget* Control = nullptr;
    };
    void write(const TBound& b, const QVariant& value);

    TDataSet& m_record;
    QList<TBound> m_bound;
    bool m_showing = false;
    std::unique_ptr<TDataSetWatch> m_watch;
};
