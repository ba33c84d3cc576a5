#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QTextBrowser;
class QToolButton;

// Opens the help page of `topic` for the window `from`. The default opens the help viewer;
// tests install a recorder.
void OpenHelp(const QString& topic, QWidget* from = nullptr);
using THelpHandler = std::function<void(const QString& topic, QWidget* from)>;
// An empty handler restores the viewer. Returns the previous handler.
THelpHandler SetHelpHandler(THelpHandler handler);

// The program's help pages, shipped as HTML in the resources (":/help/<topic>.htm").
bool HelpPageExists(const QString& topic);
// The page of `topic` (letter case ignored); an empty URL when there is none.
QUrl HelpPageUrl(const QString& topic);

// The help viewer: one window showing the pages, with back, forward and the index.
class THelpViewerFrm : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewerFrm(QWidget* parent = nullptr);

    // Shows the page of `topic`; a topic without a page shows the index with a note.
    // Returns false in that case.
    bool ShowTopic(const QString& topic);
    void ShowIndex();

    // The viewer shared by the whole program, created on first use and shown and raised.
    static THelpViewerFrm* Open(const QString& topic);

    QTextBrowser* Browser;
    QLabel* LblNote;
    QToolButton* BtnBack;
    QToolButton* BtnForward;
    QToolButton* BtnHome;
};
