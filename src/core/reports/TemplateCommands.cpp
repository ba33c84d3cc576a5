/*
 * Carries out each edit of a layout as a command that changes a TRepTemplate in Do and puts it
 * back in Undo, keeping from Do whatever the undo needs: a removed band or object, old properties,
 * old heights. Commands are done and undone in stack order, so the band and object indexes each
 * one holds point at the same things each time it runs. Commands that set heights keep them inside
 * the room the margins leave, through heightToHold or ContentRect. Absorb folds a following
 * command of the same kind into this one: the earlier command keeps its saved old state and takes
 * the later one's new state, so one undo returns to before the first.
 */
#include "reports/TemplateCommands.h"

#include <algorithm>

namespace {

// The height a band takes to hold an object reaching down to `bottom`: it grows, never shrinks,
// and never past the room inside the margins.
double heightToHold(const TRepTemplate& t, const TRepBand& band, double bottom)
{
    // Example: band 10 mm, object bottom 14 mm, room 273 mm gives 14; a bottom of 5 gives 10,
    // since a band never shrinks here; a bottom of 300 gives 273.
    return std::min(t.ContentRect().height(), std::max(band.Height, bottom));
}

} // namespace

bool TTemplateCommand::Absorb(const TTemplateCommand&)
{
    // Commands that do not override this never merge, so each one stays a separate command in its
    // step.
    return false;
}

// ---------------------------------------------------------------- bands

TAddBandCommand::TAddBandCommand(int at, TRepBand band, QString caption)
    : m_at(at), m_band(std::move(band)), m_caption(std::move(caption))
{
}

void TAddBandCommand::Do(TRepTemplate& t)
{
    // The band is copied in, not moved, so m_band stays whole for each redo.
    t.Bands.insert(t.Bands.begin() + m_at, m_band);
}

void TAddBandCommand::Undo(TRepTemplate& t)
{
    t.Bands.erase(t.Bands.begin() + m_at);
}

void TDeleteBandCommand::Do(TRepTemplate& t)
{
    // The band is moved out before it is erased. The copy kept here, with its objects, is what the
    // undo inserts back at the same index.
    m_band = std::move(t.Bands[m_at]);
    t.Bands.erase(t.Bands.begin() + m_at);
}

void TDeleteBandCommand::Undo(TRepTemplate& t)
{
    t.Bands.insert(t.Bands.begin() + m_at, m_band);
}

void TMoveBandCommand::Do(TRepTemplate& t)
{
    // A swap is its own inverse, so Undo calls Do again.
    std::swap(t.Bands[m_from], t.Bands[m_to]);
}

TChangeBandCommand::TChangeBandCommand(int at, const TRepBand& properties, QString caption)
    : m_at(at), m_caption(std::move(caption))
{
    put(m_new, properties);
}

void TChangeBandCommand::put(TRepBand& band, const TRepBand& from)
{
    // Only the four band properties are copied. Objects is left alone, so a property change never
    // adds or drops objects.
    band.Kind = from.Kind;
    band.Height = from.Height;
    band.DataSet = from.DataSet;
    band.AutoColumns = from.AutoColumns;
}

void TChangeBandCommand::Do(TRepTemplate& t)
{
    // The old properties are read on every Do, so a redo saves them again from the layout as it is
    // at that moment.
    put(m_old, t.Bands[m_at]);
    put(t.Bands[m_at], m_new);
}

void TChangeBandCommand::Undo(TRepTemplate& t)
{
    put(t.Bands[m_at], m_old);
}

bool TChangeBandCommand::Absorb(const TTemplateCommand& next)
{
    const auto* other = dynamic_cast<const TChangeBandCommand*>(&next);
    if (!other || other->m_at != m_at)
        return false;
    // `next` has already been done, and m_old still holds the state from before this command, so
    // only m_new is taken. Undo returns to before the first change, and redo lands on the last.
    m_new = other->m_new;
    return true;
}

// ---------------------------------------------------------------- objects

TAddObjectCommand::TAddObjectCommand(int band, TRepObject object, bool grow, QString caption)
    : m_band(band), m_object(std::move(object)), m_grow(grow), m_caption(std::move(caption))
{
}

void TAddObjectCommand::Do(TRepTemplate& t)
{
    TRepBand& b = t.Bands[m_band];
    // The height is saved before any growing, so Undo can restore it even when m_grow left it
    // alone.
    m_oldHeight = b.Height;
    if (m_grow)
        b.Height = heightToHold(t, b, m_object.Rect.bottom());
    b.Objects.push_back(m_object);
    // The object is pushed at the end, so its index is the last one. Selected reports this index,
    // and Undo erases by it.
    m_index = int(b.Objects.size()) - 1;
}

void TAddObjectCommand::Undo(TRepTemplate& t)
{
    TRepBand& b = t.Bands[m_band];
    b.Objects.erase(b.Objects.begin() + m_index);
    b.Height = m_oldHeight;
}

void TDeleteObjectCommand::Do(TRepTemplate& t)
{
    auto& objects = t.Bands[m_band].Objects;
    m_object = std::move(objects[m_index]);
    objects.erase(objects.begin() + m_index);
}

void TDeleteObjectCommand::Undo(TRepTemplate& t)
{
    auto& objects = t.Bands[m_band].Objects;
    objects.insert(objects.begin() + m_index, m_object);
}

TChangeObjectCommand::TChangeObjectCommand(TTemplateSelection object, int toBand, TRepObject changed, bool grow, QString caption)
    : m_from(object), m_toBand(toBand), m_new(std::move(changed)), m_grow(grow), m_caption(std::move(caption))
{
}

void TChangeObjectCommand::Do(TRepTemplate& t)
{
    auto& from = t.Bands[m_from.Band].Objects;
    m_old = from[m_from.Object];
    TRepBand& to = t.Bands[m_toBand];
    // In place, the index stays the same. Across bands, the object is erased from its own band and
    // appended to the target. Only the target band's height is saved and set.
    if (m_toBand == m_from.Band) {
        from[m_from.Object] = m_new;
        m_toIndex = m_from.Object;
    } else {
        from.erase(from.begin() + m_from.Object);
        to.Objects.push_back(m_new);
        m_toIndex = int(to.Objects.size()) - 1;
    }
    m_oldHeight = to.Height;
    // The new height is worked out on the first Do only and reused on each redo. A redo therefore
    // gives the same height even though the undo restored the band's old one.
    if (!m_newHeight)
        m_newHeight = m_grow ? heightToHold(t, to, m_new.Rect.bottom()) : to.Height;
    to.Height = *m_newHeight;
}

void TChangeObjectCommand::Undo(TRepTemplate& t)
{
    TRepBand& to = t.Bands[m_toBand];
    to.Height = m_oldHeight;
    auto& from = t.Bands[m_from.Band].Objects;
    if (m_toBand == m_from.Band) {
        from[m_from.Object] = m_old;
    } else {
        // This reverses Do: the object is taken off the end of the target band, then the old copy
        // goes back at its former index.
        to.Objects.erase(to.Objects.begin() + m_toIndex);
        from.insert(from.begin() + m_from.Object, m_old);
    }
}

bool TChangeObjectCommand::Absorb(const TTemplateCommand& next)
{
    // only a change in place of the object this one left behind: a move to yet another band
    // keeps a command of its own, so each band gets its height back
    const auto* other = dynamic_cast<const TChangeObjectCommand*>(&next);
    // Selected() is where this command left the object, so a following change must start from that
    // band and index. m_old and m_oldHeight stay those of the first command.
    if (!other || other->m_from != Selected() || other->m_toBand != m_toBand)
        return false;
    m_new = other->m_new;
    m_newHeight = other->m_newHeight;
    return true;
}

// ---------------------------------------------------------------- page

namespace {

// The page's fields, which the layout and its page setup name alike.
template <class From, class To>
void copyPage(const From& from, To& to)
{
    // Of and ApplyTo share this copy. Title and Bands are never touched.
    to.PaperSize = from.PaperSize;
    to.Landscape = from.Landscape;
    to.MarginLeft = from.MarginLeft;
    to.MarginTop = from.MarginTop;
    to.MarginRight = from.MarginRight;
    to.MarginBottom = from.MarginBottom;
    to.Sheet = from.Sheet;
}

} // namespace

TRepPageSetup TRepPageSetup::Of(const TRepTemplate& t)
{
    TRepPageSetup page;
    copyPage(t, page);
    return page;
}

void TRepPageSetup::ApplyTo(TRepTemplate& t) const
{
    copyPage(*this, t);
}

void TChangePageCommand::Do(TRepTemplate& t)
{
    // The old page and band heights are captured only on the first Do. Redo keeps them, so Undo
    // returns to the state before the first of any absorbed changes.
    if (!m_old) {
        m_old = TRepPageSetup::Of(t);
        m_oldHeights.clear();
        for (const TRepBand& b : t.Bands)
            m_oldHeights.push_back(b.Height);
    }
    m_new.ApplyTo(t);
    // a stored layout keeps its bands inside the room the margins leave
    if (m_newHeights.empty()) {
        // The room is measured after the new page is applied. Example: A4 portrait with 12 mm top
        // and bottom margins leaves 273 mm, so a 280 mm band becomes 273.
        const double room = t.ContentRect().height();
        for (const TRepBand& b : t.Bands)
            m_newHeights.push_back(std::min(b.Height, room));
    }
    // This relies on the band count matching the recorded one, which holds because commands run in
    // stack order.
    for (std::size_t i = 0; i < t.Bands.size(); ++i)
        t.Bands[i].Height = m_newHeights[i];
}

void TChangePageCommand::Undo(TRepTemplate& t)
{
    // m_old is set by the first Do, and that Do always runs before any Undo.
    m_old->ApplyTo(t);
    for (std::size_t i = 0; i < t.Bands.size(); ++i)
        t.Bands[i].Height = m_oldHeights[i];
}

bool TChangePageCommand::Absorb(const TTemplateCommand& next)
{
    const auto* other = dynamic_cast<const TChangePageCommand*>(&next);
    if (!other)
        return false;
    // Any page change merges, whatever changed. The later command's clipped heights replace this
    // one's, while m_old and m_oldHeights keep the state from before the first.
    m_new = other->m_new;
    m_newHeights = other->m_newHeights;
    return true;
}
