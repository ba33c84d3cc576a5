#pragma once

#include "data/QuerySet.h"
#include "reports/ReportEngine.h"
#include "reports/ReportTemplate.h"
#include "services/ReportGroups.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class TDatabase;
class TDataSet;

// The templates of one report group, by title.
class TRepSet : public TRecordSet {
public:
    explicit TRepSet(TDatabase* database = nullptr);
    TField* IdField;
    TField* TitleField;
    void Open(int groupId);
};

// A report being printed: the data sets and variables handed over by the printing window and
// the template loaded into it. `Tag` is always the Id of the template loaded, so a plain save
// stores whatever layout is in the report under that template.
class TRep {
public:
    explicit TRep(TDatabase* database = nullptr);
    virtual ~TRep();
    TRep(const TRep&) = delete;
    TRep& operator=(const TRep&) = delete;

    // ---- variables and data
    void SetVariable(const QString& name, const QString& value) { m_data.SetVariable(name, value); }
    QString Variable(const QString& name) const { return m_data.Variable(name); }
    void AddDataSet(const QString& name, TDataSet* dataSet) { m_data.AddDataSet(name, dataSet); }
    // "d0", "d1", … in list order.
    void AddDataSets(const QList<TDataSet*>& dataSets);
    TRepData& Data() { return m_data; }
    const TRepData& Data() const { return m_data; }

    // ---- the loaded template
    int Tag() const { return m_tag; }
    // The report group of the template loaded (0 before one is loaded).
    int GroupId() const { return m_groupId; }
    TRepTemplate& Report() { return m_report; }
    const TRepTemplate& Report() const { return m_report; }
    // Clears the report, then loads the stored layout of template `id` (none: an empty report).
    // A stored layout that cannot be read throws ETemplateError; the report stays empty.
    void LoadTemplate(int id);

    // ---- templates in the database
    // Adds an empty template to the group under the next Id of the whole table; returns the Id.
    int NewTemplate(const QString& title, int groupId);
    void DeleteTemplate(int id);
    void RenameTemplate(int id, const QString& title);
    // Stores the report's layout under its Tag: updates the row, or inserts it when gone.
    void SaveTemplate();
    // Writes the layout to a file; the database is not touched. Throws EZnError when it cannot.
    void SaveToFile(const QString& fileName) const;
    // Reads a layout file into the report, keeping its Tag. A file that is not a layout of ours
    // throws ETemplateError and leaves the report as it was.
    void LoadFromFile(const QString& fileName);

    // ---- output
    // A renderer over the loaded report and the data; valid while the report is unchanged.
    std::unique_ptr<TReportRenderer> Renderer() const;
    // The data set whose rows make the report's table: the data set of its last data band, or
    // "d0" when it has none.
    QString TableDataSetName() const;
    // An .xlsx of that table: the columns it shows, one row per record.
    void ExportXlsx(const QString& fileName) const;

    // Loads the template `id` and shows it, or opens the designer on it, through the window host.
    virtual void Preview(int id);
    virtual void Design(int id);

protected:
    TDatabase& Database() const { return *m_database; }

private:
    TDatabase* m_database;
    TRepData m_data;
    TRepTemplate m_report;
    int m_tag = 0;
    int m_groupId = 0;
};

// A report with the company's and the operator's variables: "u_Company", "u_Tel", "u_Fax",
// "u_Address", "u_Zip" and "u_Operator".
class TProjRep : public TRep {
public:
    explicit TProjRep(TDatabase* database = nullptr);
};

// The layout a group prints with before anyone designs one: the bill forms of groups 4, 5, 13
// and 15, the stock-shortage list of 108, and a list of the grid's columns for every other group.
TRepTemplate DefaultTemplate(int groupId);
QString DefaultTemplateTitle(int groupId);
// Every layout a group ships with, the first being DefaultTemplate: the labels come as a single
// label and as an A4 sheet of labels, the count sheet with and without the book quantity.
std::vector<TRepTemplate> DefaultTemplates(int groupId);
// The shipped layout of the group with that title, else the group's first.
TRepTemplate DefaultTemplate(int groupId, const QString& title);
// Gives a group that has no template at all its default ones, so a new installation prints
// without designing anything. Returns the Id of the first added template, 0 when none was needed.
int EnsureDefaultTemplate(int groupId, TDatabase* database = nullptr);

// The core of printing: right 10002 (a refusal ends the action after its message), the group's
// default template when it has none, and a TProjRep holding the data sets as "d0", "d1", ….
std::unique_ptr<TProjRep> StartPrint(const QList<TDataSet*>& dataSets, int groupId);
