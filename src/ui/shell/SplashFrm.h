#pragma once

#include <QWidget>

class QLabel;

// The start-up window: a picture strip (splash.jpg from the home folder when present) and one
// status line that is repainted at once, since the start-up work keeps the event loop busy.
class TSplashFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashFrm(QWidget* parent = nullptr);
    // Empty text appends "." to the current caption; other text replaces it.
    void ShowHint(const QString& text);
    QString Hint() const;
    bool HasPicture() const { return m_hasPicture; }

private:
    QLabel* m_picture;
    QLabel* m_hint;
    bool m_hasPicture = false;
};
