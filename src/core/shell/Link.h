#pragma once

#include "data/QuerySet.h"

#include <QString>
#include <QStringList>

// The file of a web link: the address in lpParameters opens in the desktop's browser.
inline const QString WebLinkFile = QStringLiteral("IEXPLORE.EXE");

// One entry of the operator's tools menu (table link).
class TLink {
public:
    int Id = -1;   // -1 until loaded or saved
    int GroupId = 0;
    QString Title;
    QString lpFile;
    QString lpParameters;
    QString Note;

    // True when exactly one row has this Id; only then are the columns copied.
    bool Load(int id);
    // Stores a new row; Id becomes the one the database assigned.
    void Insert();
    void Update();
    void Delete();

    // Whether this entry opens a web address (the file is the web-link marker, in any case).
    bool IsWebLink() const;
    // Opens the entry: a web address in the browser, a program started directly with the
    // parameters as its arguments (no shell), a document with the desktop's program for it.
    // Returns whether anything was started; when not, `why` (if given) says what failed.
    bool Run(QString* why = nullptr) const;
};

// Every row of table link in Id order.
class TLinkSet : public TRecordSet {
public:
    explicit TLinkSet(TDatabase* database = nullptr);
    void Open();

    TField* IdField;
    TField* TitleField;
    TField* lpFileField;
    TField* lpParametersField;
    TField* NoteField;
};

// Loads the link and runs it; a link that is gone or cannot start shows what failed.
bool RunLinkById(int id);

// The link editor's checks, in order; empty when the entry may be saved.
QStringList CheckLinkInput(const QString& title, bool webLink, const QString& address, const QString& file);
// All messages in one text: "请按以下提示完成各项内容:\t\r", each message after "\r", then ".".
QString LinkInputMessage(const QStringList& messages);
