#pragma once

#include "Spreadsheet.h"
#include "data/DataSet.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TField;
class TSqlSetBase;

// The six kinds of master data a spreadsheet can be imported into.
enum class TImportKind { Ware, Supplier, Client, House, Employee, Dept };

// One row of the mapping: a target field, its label, and the source column chosen for it
// (-1: left blank, the field stays empty).
struct TImportMapping {
    TField* Field = nullptr;
    QString Label;
    int Column = -1;
};

// Told while rows are copied or saved: `position` of `count` done.
using TImportProgress = std::function<void(int position, int count)>;

// The import of one kind of master data, without widgets: a private master set holds the
// preview rows; BuildMapping pairs the target fields with source columns, BuildPreview copies
// the sheet's rows into the set, and SaveRows inserts every preview row in one transaction.
class TDataImporter {
public:
    virtual ~TDataImporter();
    static std::unique_ptr<TDataImporter> Create(TImportKind kind);
    // "ware", "supplier", "client", "house", "employee", "dept"; false for any other name.
    static bool KindFromName(const QString& name, TImportKind* kind);
    static QStringList KindNames();

    TImportKind Kind() const { return m_kind; }
    QString KindName() const;
    QString Caption() const;            // 货品, 供应商, ... for messages
    int Right() const;                  // the right that adding this kind of row needs
    TDataSet* DataSet() const;          // the preview rows
    TField* IdField() const;
    TField* NameField() const;
    const QList<TField*>& Targets() const { return m_targets; }

    // One mapping row per target field in mapping order; a source column whose title equals
    // the field's label exactly is chosen.
    virtual QList<TImportMapping> BuildMapping(const QStringList& titles) const;
    // Empties the preview and copies every source row into it through the mapping. A value that
    // does not fit its field (text in a number column, too long a text) is refused with its row
    // and column; the preview is then left empty. Empty prices and quantities are 0.
    virtual void BuildPreview(const TSheetData& sheet, const QList<TImportMapping>& mapping,
                              const TImportProgress& progress = {});
    // Sets `field` to `text` in each of the rows (bookmarks), read as the copy reads a cell.
    void SetColumnValue(const QList<int>& rows, TField* field, const QString& text);
    void DeleteRows(const QList<int>& rows);
    // Checks every preview row first (required names, numbers, ware classes) and refuses them
    // all with one message listing the rows at fault; then inserts them in one transaction, each
    // with the largest Id plus 1. On a failure nothing is stored, the Ids given meanwhile are
    // cleared (a second try inserts every row again) and the message names the row.
    virtual void SaveRows(const TImportProgress& progress = {});
    // The file the rows came from, named in the operations log's entry of the import.
    QString SourceFile;

    // One example value per target field, for the template workbook.
    QStringList ExampleRow() const;

protected:
    TDataImporter(TImportKind kind, TSqlSetBase* set);
    virtual void OpenEmpty() = 0;
    // Inserts the rows (bookmarks) inside the open transaction, each with a new Id.
    virtual void InsertRows(const QList<int>& rows, const std::function<void(int done)>& done) = 0;
    // `text` read for `field`: the value to store, or an error text.
    QVariant readValue(TField* field, const QVariant& cell, QString* error) const;
    // Ware classes given as a code, a path ("\\五金\螺丝", "五金\螺丝", "五金/螺丝") or a unique
    // name become the class code; an empty text stays empty. False when no class matches.
    bool resolveClass(const QString& text, QString* code) const;

    TImportKind m_kind;
    TSqlSetBase* m_set;
    QList<TField*> m_targets;
};

// Where the template workbook of a kind is: "ware.xlsx" ... in the folder "templates" of the
// home folder. It is written from the target fields' labels when it is missing, or when its
// titles no longer match them and it holds nothing but the example row.
QString ImportTemplatePath(TImportKind kind);
// Writes the template workbook: the labels of the target fields as titles and one example row.
void WriteImportTemplate(const TDataImporter& importer, const QString& path);
