#pragma once

#include "shell/Link.h"

#include "base/ADlgFrm.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

// The editor of one tools-menu entry: a web address or a document/program to open.
class TToolEditorFrm : public TADlgFrm {
    Q_OBJECT
public:
    // `id` -1 makes a new entry.
    explicit TToolEditorFrm(int id = -1, QWidget* parent = nullptr);

    const TLink& Link() const { return m_link; }

public slots:
    // Checks the input; shows every problem at once and stays open, else saves and closes.
    void accept() override;

private:
    void setWebLink(bool web);
    void browse();

    TLink m_link;
    QLineEdit* m_title;
    QRadioButton* m_webRadio;
    QRadioButton* m_fileRadio;
    QLineEdit* m_address;
    QLineEdit* m_file;
    QPushButton* m_browse;
    QLineEdit* m_note;
};
