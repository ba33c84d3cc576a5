#pragma once

#include "reports/ReportTemplate.h"

#include <QString>
#include <optional>
#include <vector>

// The edits of a layout as commands: each is done on the layout it was made for, then taken back
// and done again in turn, and keeps exactly what it needs to put the layout back as it was.

// What is picked in a layout: the page (band -1), a band (object -1) or one object of a band.
struct TTemplateSelection {
    int Band = -1;
    int Object = -1;
    bool operator==(const TTemplateSelection&) const = default;
};

class TTemplateCommand {
public:
    virtual ~TTemplateCommand() = default;
    // What the step is called where undo and redo are offered: "添加栏目", "移动对象"…
    virtual QString Caption() const = 0;
    virtual void Do(TRepTemplate& t) = 0;
    virtual void Undo(TRepTemplate& t) = 0;
    // What is picked once the command is done.
    virtual TTemplateSelection Selected() const = 0;
    // Takes a following command of the same kind on the same thing into this one, so a run of
    // small edits keeps one command; `next` has been done already. True when taken.
    virtual bool Absorb(const TTemplateCommand& next);
};

// A band put in at `At`; a band copied and pasted is one too.
class TAddBandCommand : public TTemplateCommand {
public:
    TAddBandCommand(int at, TRepBand band, QString caption = QStringLiteral("添加栏目"));
    QString Caption() const override { return m_caption; }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override;
    TTemplateSelection Selected() const override { return {m_at, -1}; }

private:
    int m_at;
    TRepBand m_band;
    QString m_caption;
};

// A band taken out with its objects; undone, it comes back in its place with all of them.
class TDeleteBandCommand : public TTemplateCommand {
public:
    explicit TDeleteBandCommand(int at) : m_at(at) {}
    QString Caption() const override { return QStringLiteral("删除栏目"); }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override;
    TTemplateSelection Selected() const override { return {}; }

private:
    int m_at;
    TRepBand m_band;
};

// Two neighbouring bands change places.
class TMoveBandCommand : public TTemplateCommand {
public:
    TMoveBandCommand(int from, int to) : m_from(from), m_to(to) {}
    QString Caption() const override { return QStringLiteral("移动栏目"); }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override { Do(t); }
    TTemplateSelection Selected() const override { return {m_to, -1}; }

private:
    int m_from, m_to;
};

// A band's own properties (kind, height, data set, automatic columns); its objects stay.
class TChangeBandCommand : public TTemplateCommand {
public:
    TChangeBandCommand(int at, const TRepBand& properties, QString caption = QStringLiteral("栏目属性"));
    QString Caption() const override { return m_caption; }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override;
    TTemplateSelection Selected() const override { return {m_at, -1}; }
    bool Absorb(const TTemplateCommand& next) override;

private:
    static void put(TRepBand& band, const TRepBand& from);
    int m_at;
    TRepBand m_new, m_old;
    QString m_caption;
};

// An object put at the end of a band's objects; with `grow` the band grows to hold it.
class TAddObjectCommand : public TTemplateCommand {
public:
    TAddObjectCommand(int band, TRepObject object, bool grow, QString caption = QStringLiteral("添加对象"));
    QString Caption() const override { return m_caption; }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override;
    TTemplateSelection Selected() const override { return {m_band, m_index}; }

private:
    int m_band;
    int m_index = -1;
    TRepObject m_object;
    bool m_grow;
    double m_oldHeight = 0;
    QString m_caption;
};

// An object taken out of its band; undone, it comes back at its place in the band's order.
class TDeleteObjectCommand : public TTemplateCommand {
public:
    TDeleteObjectCommand(int band, int index) : m_band(band), m_index(index) {}
    QString Caption() const override { return QStringLiteral("删除对象"); }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override;
    TTemplateSelection Selected() const override { return {m_band, -1}; }

private:
    int m_band, m_index;
    TRepObject m_object;
};

// An object replaced by a changed copy (its properties, place or size). Given another band, it
// moves to the end of that band's objects. With `grow` the band that holds it grows to its
// bottom, never past the page.
class TChangeObjectCommand : public TTemplateCommand {
public:
    TChangeObjectCommand(TTemplateSelection object, int toBand, TRepObject changed, bool grow,
                         QString caption = QStringLiteral("对象属性"));
    QString Caption() const override { return m_caption; }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override;
    TTemplateSelection Selected() const override { return {m_toBand, m_toIndex}; }
    bool Absorb(const TTemplateCommand& next) override;

private:
    TTemplateSelection m_from;
    int m_toBand;
    int m_toIndex = -1;
    TRepObject m_new, m_old;
    bool m_grow;
    double m_oldHeight = 0;
    std::optional<double> m_newHeight;   // the holding band's height once done, kept for the redo
    QString m_caption;
};

// The page: paper, orientation, margins and the sheet of labels. Bands taller than the room left
// inside the margins are cut down to it, and are given their heights back by the undo.
struct TRepPageSetup {
    QSizeF PaperSize;
    bool Landscape = false;
    double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
    TRepSheet Sheet;

    static TRepPageSetup Of(const TRepTemplate& t);
    void ApplyTo(TRepTemplate& t) const;
    bool operator==(const TRepPageSetup&) const = default;
};

class TChangePageCommand : public TTemplateCommand {
public:
    explicit TChangePageCommand(const TRepPageSetup& page) : m_new(page) {}
    QString Caption() const override { return QStringLiteral("页面设置"); }
    void Do(TRepTemplate& t) override;
    void Undo(TRepTemplate& t) override;
    TTemplateSelection Selected() const override { return {}; }
    bool Absorb(const TTemplateCommand& next) override;

private:
    TRepPageSetup m_new;
    std::optional<TRepPageSetup> m_old;
    std::vector<double> m_oldHeights, m_newHeights;
};

// The whole layout in place of another: a layout file opened, the shipped layout.
class TReplaceTemplateCommand : public TTemplateCommand {
public:
    TReplaceTemplateCommand(TRepTemplate layout, QString caption) : m_other(std::move(layout)), m_caption(std::move(caption)) {}
    QString Caption() const override { return m_caption; }
    void Do(TRepTemplate& t) override { std::swap(t, m_other); }
    void Undo(TRepTemplate& t) override { std::swap(t, m_other); }
    TTemplateSelection Selected() const override { return {}; }

private:
    TRepTemplate m_other;
    QString m_caption;
};
