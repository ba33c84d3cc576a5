/*
 * Edits one tools-menu link: its title, its target (either a web address or a document or
 * program), and a note. The constructor loads the link when the id is not -1 and checks the
 * matching radio button. Each radio that turns on calls setWebLink, which enables either the
 * address box or the file box with its browse button. accept validates everything through
 * CheckLinkInput and lists all problems in one message. Otherwise it copies the fields into
 * m_link, inserts or updates the row, and closes.
 */
#include "ToolEditorFrm.h"

#include "base/ActionGuard.h"
#include "base/FileDialogs.h"
#include "base/MessageBoxPrompter.h"
#include "data/Prompt.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TToolEditorFrm::TToolEditorFrm(int id, QWidget* parent) : TADlgFrm(parent)
{
    setObjectName(QStringLiteral("ToolEditorFrm"));
    setWindowTitle(QStringLiteral("工具属性"));
    resize(460, 220);

    auto* grid = new QGridLayout(ClientArea);
    grid->setContentsMargins(0, 0, 0, 0);
    m_title = new QLineEdit(ClientArea);
    m_title->setObjectName(QStringLiteral("TitleEdit"));
    grid->addWidget(new QLabel(QStringLiteral("标题"), ClientArea), 0, 0);
    grid->addWidget(m_title, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("(必填)"), ClientArea), 0, 3);

    m_webRadio = new QRadioButton(QStringLiteral("网页链接"), ClientArea);
    m_webRadio->setObjectName(QStringLiteral("WebRadio"));
    m_address = new QLineEdit(ClientArea);
    m_address->setObjectName(QStringLiteral("AddressEdit"));
    grid->addWidget(m_webRadio, 1, 0);
    grid->addWidget(m_address, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("(网址)"), ClientArea), 1, 3);

    m_fileRadio = new QRadioButton(QStringLiteral("文档或应用程序"), ClientArea);
    m_fileRadio->setObjectName(QStringLiteral("FileRadio"));
    m_file = new QLineEdit(ClientArea);
    m_file->setObjectName(QStringLiteral("FileEdit"));
    m_browse = new QPushButton(QStringLiteral("浏览(&D)..."), ClientArea);
    m_browse->setObjectName(QStringLiteral("BrowseBtn"));
    grid->addWidget(m_fileRadio, 2, 0);
    grid->addWidget(m_file, 2, 1, 1, 2);
    grid->addWidget(m_browse, 2, 3);

    m_note = new QLineEdit(ClientArea);
    m_note->setObjectName(QStringLiteral("NoteEdit"));
    grid->addWidget(new QLabel(QStringLiteral("描述"), ClientArea), 3, 0);
    grid->addWidget(m_note, 3, 1, 1, 3);

    grid->setRowStretch(4, 1);

    // Only the button being turned on reacts, so each switch runs setWebLink once and not also for
    // the button turned off.
    connect(m_webRadio, &QRadioButton::toggled, this, [this](bool on) { if (on) setWebLink(true); });
    connect(m_fileRadio, &QRadioButton::toggled, this, [this](bool on) { if (on) setWebLink(false); });
    // Errors from the file dialog are handled by RunAction, so the editor stays open.
    connect(m_browse, &QPushButton::clicked, this, [this] { RunAction([this] { browse(); }); });

    bool web = true;
    QString address = QStringLiteral("http://");
    RunAction([&] {
        if (id != -1 && m_link.Load(id)) {
            m_title->setText(m_link.Title);
            m_file->setText(m_link.lpFile);
            m_note->setText(m_link.Note);
            // For a web link, the address is kept in lpParameters.
            address = m_link.lpParameters;
            // Only the exact marker is a web link here; any other spelling is a file to open.
            web = m_link.lpFile == WebLinkFile;
        }
    });
    m_address->setText(address);
    (web ? m_webRadio : m_fileRadio)->setChecked(true);
    // setWebLink is called directly too, so the enabled states follow `web` without depending on
    // the toggled signal.
    setWebLink(web);
}

void TToolEditorFrm::setWebLink(bool web)
{
    // Switching to web overwrites the file box with the marker. Switching back leaves the marker
    // there until a file is chosen.
    if (web)
        m_file->setText(WebLinkFile);
    m_file->setEnabled(!web);
    m_browse->setEnabled(!web);
    // The address keeps its text while disabled; it is saved as the parameters either way.
    m_address->setEnabled(web);
}

void TToolEditorFrm::browse()
{
    // The marker is not a path, so browsing then starts from the dialog's default folder.
    const QString start = m_file->text() == WebLinkFile ? QString() : m_file->text();
    const QString path = AskOpenFileName(this, QStringLiteral("选择文档或应用程序"), start,
                                         QStringLiteral("所有文件 (*)"));
    // A cancelled dialog returns an empty path and leaves the current file untouched.
    if (!path.isEmpty())
        m_file->setText(path);
}

void TToolEditorFrm::accept()
{
    bool saved = false;
    RunAction([&] {
        const bool web = m_webRadio->isChecked();
        // Validation works on the raw texts; trimming is done only when the values are stored
        // below.
        const QStringList problems = CheckLinkInput(m_title->text(), web, m_address->text(), m_file->text());
        if (!problems.isEmpty()) {
            const TPromptCaption tip(QStringLiteral("提示"));
            Prompter().Prompt(TPromptKind::Info, LinkInputMessage(problems), TPromptButtons::Ok);
            return;
        }
        m_link.Title = m_title->text().trimmed();
        m_link.lpFile = web ? WebLinkFile : m_file->text().trimmed();
        // the address box's untouched "http://" is no parameter for a document or program
        const QString address = m_address->text();
        m_link.lpParameters = (!web && address.trimmed() == QLatin1String("http://")) ? QString() : address;
        m_link.Note = m_note->text();
        // An Id of -1 goes to Insert; any other Id goes to Update.
        if (m_link.Id == -1)
            m_link.Insert();
        else
            m_link.Update();
        saved = true;
    });
    // The dialog closes only after a save. Invalid input and an error thrown inside the action
    // both leave it open.
    if (saved)
        TADlgFrm::accept();
}
