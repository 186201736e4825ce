/*
 * Turns symbol names into glyph text, pixmaps and icons through one static table. A lookup has
 * three outcomes: a glyph, an empty glyph that sends pixmap to the hand-drawn shapes, or no entry,
 * which glyph turns into a hollow square. The shapes are laid out in a unit square, and pixmap
 * scales its painter to the wanted size before calling them.
 */
#include "brenlo-app/Widgets/Symbols.h"

#include "brenlo-app/Widgets/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>
#include <utility>

namespace brenlo_app::Symbols {
namespace {

// Every glyph is one that DejaVu Sans draws (a test holds it to that). Drives
// are discs, the draughts pieces: one disc a drive, a stack of two the
// drive with its badge. An empty glyph is drawn (see `draw`).
constexpr std::pair<std::string_view, std::string_view> table[] = {
    {"arrow.right", "→"},
    {"arrow.triangle.2.circlepath", "↻"},
    {"arrowshape.turn.up.right", "➦"},
    {"bandage", "✚"},
    {"calendar", "▦"},
    {"calendar.badge.clock", "◷"},
    {"camera", "◉"},
    {"camera.aperture", "❂"},
    {"camera.filters", "❁"},
    {"cart", "⊞"},
    {"checkmark.circle", "✓"},
    {"checkmark.circle.fill", "✔"},
    {"checkmark.seal", "✓"},
    {"checkmark.seal.fill", "✔"},
    {"cross.case", "✚"},
    {"cross.circle.fill", "⊕"},
    {"doc.badge.gearshape", "⚙"},
    {"doc.on.doc", "❐"},
    {"doc.richtext", "▤"},
    {"doc.text", "▤"},
    {"envelope", "✉"},
    {"exclamationmark.triangle", "⚠"},
    {"exclamationmark.triangle.fill", "⚠"},
    {"externaldrive", "⛀"},
    {"externaldrive.badge.checkmark", "⛁"},
    {"externaldrive.badge.xmark", "⊗"},
    {"externaldrive.fill", "⛂"},
    {"externaldrive.fill.badge.checkmark", "⛃"},
    {"film", "▣"},
    {"film.stack", "❏"},
    {"folder", "▰"},
    {"link", "∞"},
    {"list.bullet.rectangle", "☷"},
    {"lock.fill", ""},
    {"magnifyingglass", "⚲"},
    {"minus.circle.fill", "⊖"},
    {"number", "#"},
    {"paperplane", "➤"},
    {"pencil.line", "✎"},
    {"person.2.wave.2", "⚇"},
    {"person.crop.rectangle", "☺"},
    {"play.fill", "▶"},
    {"plus", "+"},
    {"questionmark.circle", "?"},
    {"rectangle.3.group", "◫"},
    {"rectangle.dashed.badge.record", "⬚"},
    {"scalemass", "⚖"},
    {"scissors", "✂"},
    {"sdcard", ""},
    {"slider.horizontal.3", "☰"},
    {"sparkles", "✧"},
    {"speedometer", "◔"},
    {"square.and.arrow.down", "⇩"},
    {"square.and.arrow.down.on.square", "⇩"},
    {"stethoscope", "⚕"},
    {"stop.fill", "■"},
    {"sun.max", "☀"},
    {"terminal", "▭"},
    {"text.alignleft", "≡"},
    {"text.bubble.fill", "❝"},
    {"timer", "◴"},
    {"trash", ""},
    {"trash.fill", ""},
    {"wand.and.stars", "✦"},
    {"waveform", "∿"},
    {"waveform.and.person.filled", "∿"},
    {"waveform.badge.magnifyingglass", "∿"},
    {"waveform.path.ecg", "⌇"},
    {"waveform.slash", "⊘"},
    {"wrench.and.screwdriver", "⚒"},
    {"xmark.circle", "⊗"},
    {"xmark.circle.fill", "✖"},
    {"xmark.octagon.fill", "✖"},
};

// A linear search that returns a pointer, so that a missing name (null) stays distinct from a
// drawn symbol (a pointer to an empty view). The pointer refers to the static table and stays
// valid.
const std::string_view* find(std::string_view name) {
    auto found = std::find_if(std::begin(table), std::end(table),
                              [&](const auto& entry) { return entry.first == name; });
    return found == std::end(table) ? nullptr : &found->second;
}

/// A can with a lid and a handle, ribbed; the filled one solid.
void drawTrash(QPainter& painter, bool filled) {
    painter.drawLine(QPointF(0.14, 0.22), QPointF(0.86, 0.22));
    painter.drawPolyline(QPolygonF{{0.38, 0.22}, {0.38, 0.10}, {0.62, 0.10}, {0.62, 0.22}});
    const QPolygonF can{{0.22, 0.32}, {0.78, 0.32}, {0.72, 0.92}, {0.28, 0.92}};
    if (filled) {
        // The fill takes the pen's colour, so the solid can matches its outline.
        painter.setBrush(painter.pen().color());
    }
    painter.drawPolygon(can);
    if (filled) {
        // From here strokes erase instead of paint, so the ribs show as transparent gaps in the
        // solid can. The mode is not restored, so these must be the last strokes.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
    }
    for (const double x : {0.40, 0.60}) {
        painter.drawLine(QPointF(x, 0.45), QPointF(x, 0.80));
    }
}

/// A closed padlock: the shackle over a solid body with a keyhole.
void drawLock(QPainter& painter) {
    QPainterPath shackle;
    shackle.moveTo(0.32, 0.48);
    shackle.lineTo(0.32, 0.30);
    // The arc starts at the left, at 180 degrees, and sweeps clockwise over the top to (0.68,
    // 0.30), where the right leg begins.
    shackle.arcTo(QRectF(0.32, 0.12, 0.36, 0.36), 180, -180);
    shackle.lineTo(0.68, 0.48);
    painter.drawPath(shackle);
    // Set only after the shackle is drawn, as a brush would fill the shackle's open path as well.
    painter.setBrush(painter.pen().color());
    painter.drawRoundedRect(QRectF(0.18, 0.46, 0.64, 0.46), 0.08, 0.08);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Without a pen the hole keeps its radius of 0.07; a stroke in clear mode would widen it.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(0.5, 0.66), 0.07, 0.07);
}

/// A memory card: one corner cut, the contacts along its top edge.
void drawMemoryCard(QPainter& painter) {
    painter.drawPolygon(
        QPolygonF{{0.24, 0.08}, {0.62, 0.08}, {0.78, 0.24}, {0.78, 0.92}, {0.24, 0.92}});
    for (const double x : {0.36, 0.47, 0.58}) {
        painter.drawLine(QPointF(x, 0.18), QPointF(x, 0.32));
    }
}

/// Draws a symbol that has no glyph into the unit square.
void draw(QPainter& painter, std::string_view name) {
    // The names here must match the table entries with an empty glyph. One added there without a
    // branch here would yield a fully transparent pixmap.
    if (name == "trash" || name == "trash.fill") {
        drawTrash(painter, name == "trash.fill");
    } else if (name == "lock.fill") {
        drawLock(painter);
    } else if (name == "sdcard") {
        drawMemoryCard(painter);
    }
}

} // namespace

QString glyph(std::string_view name) {
    const auto* found = find(name);
    // The length is passed along, so the conversion does not rely on a terminating zero.
    return found ? QString::fromUtf8(found->data(), static_cast<qsizetype>(found->size()))
                 : QStringLiteral("□");
}

bool isKnown(std::string_view name) {
    return find(name) != nullptr;
}

// Names come in table order, and the views point at string literals, so they outlive the returned
// vector.
std::vector<std::string_view> allNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : table) {
        names.push_back(entry.first);
    }
    return names;
}

QPixmap pixmap(std::string_view name, const QColor& color, int pixelSize) {
    // Integer arithmetic rounds down: a size of 14 gives 14 * 5 / 4 = 17.
    const int side = pixelSize * 5 / 4;
    // Twice the pixels with a device pixel ratio of 2 keeps the symbol sharp on dense displays,
    // while the painter still works in logical units: 34 by 34 pixels are addressed as 17 by 17.
    QPixmap made(side * 2, side * 2);
    made.setDevicePixelRatio(2.0);
    // A new pixmap's content is undefined, so it has to be cleared before the background can show
    // through.
    made.fill(Qt::transparent);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto text = glyph(name);
    // An unknown name also takes this path, as its hollow square is a glyph.
    if (!text.isEmpty()) {
        painter.setFont(Theme::symbolFont(pixelSize));
        painter.setPen(color);
        painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, text);
        return made;
    }
    // A drawing fills the em square, about as high as the glyphs reach.
    const double box = pixelSize;
    // Centres the drawing, then makes one unit equal the em size: at size 14 the offset is (17 -
    // 14) / 2 = 1.5. Scaling first would multiply that offset too.
    painter.translate((side - box) / 2, (side - box) / 2);
    painter.scale(box, box);
    // The width is in scaled units, so it grows with the symbol: 0.09 * 14 is about 1.26 logical
    // pixels.
    QPen pen(color, 0.09);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter, name);
    return made;
}

QIcon icon(std::string_view name, const QColor& color, int pixelSize) {
    // The colour is baked into the pixmap, so showing another one takes a new icon.
    return QIcon(pixmap(name, color, pixelSize));
}

} // namespace brenlo_app::Symbols
