/*
 * Draws small icons with QPainter into square, transparent pixmaps. Every shape is laid out on a
 * 16-unit grid scaled by size / 16, so one drawing serves any requested size.
 */
#include "base/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap Blank(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void Box(QPainter& p, const QRectF& r, const QColor& color)
{
    // The outline is 1/16 of the box width and the tape 1/10; the tape runs from the lid's edge
    // down 35% of the height.
    p.setPen(QPen(color.darker(150), r.width() / 16.0));
    p.setBrush(color);
    p.drawRect(r);
    // the tape across the lid
    p.setPen(QPen(color.darker(130), r.width() / 10.0));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + r.height() * 0.35));
}

} // namespace

QPixmap BoxesPicture(int size)
{
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Example: size 32 gives u = 2, so each box is 13 px square, and the top box spans x 9.5 to
    // 22.5, centred over the two below it.
    const qreal u = size / 16.0;
    const QColor brown(0xD2, 0x9B, 0x5A);
    Box(p, QRectF(1 * u, 8 * u, 6.5 * u, 6.5 * u), brown);
    Box(p, QRectF(8.5 * u, 8 * u, 6.5 * u, 6.5 * u), brown.lighter(110));
    Box(p, QRectF(4.75 * u, 1.5 * u, 6.5 * u, 6.5 * u), brown.darker(105));
    return pixmap;
}

QPixmap BulbPicture(int size)
{
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    // rays
    p.setPen(QPen(QColor(0xF0, 0xB0, 0x00), u * 0.7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8 * u, 0.3 * u), QPointF(8 * u, 1.3 * u));
    p.drawLine(QPointF(2.2 * u, 2.6 * u), QPointF(3.0 * u, 3.3 * u));
    p.drawLine(QPointF(13.8 * u, 2.6 * u), QPointF(13.0 * u, 3.3 * u));
    // glass
    p.setPen(QPen(QColor(0xB0, 0x80, 0x00), u * 0.5));
    p.setBrush(QColor(0xFF, 0xE6, 0x4D));
    QPainterPath glass;
    glass.addEllipse(QPointF(8 * u, 6.5 * u), 4.3 * u, 4.3 * u);
    glass.addRect(QRectF(5.8 * u, 9 * u, 4.4 * u, 2.5 * u));
    // simplified() merges the ellipse and the neck rectangle into one outline, so no stroke is
    // drawn across their join.
    p.drawPath(glass.simplified());
    // base
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x80, 0x80));
    // Two grey rounded bars under the glass, with the lower one narrower.
    p.drawRoundedRect(QRectF(5.8 * u, 11.6 * u, 4.4 * u, 1.4 * u), u * 0.4, u * 0.4);
    p.drawRoundedRect(QRectF(6.3 * u, 13.3 * u, 3.4 * u, 1.4 * u), u * 0.4, u * 0.4);
    return pixmap;
}
