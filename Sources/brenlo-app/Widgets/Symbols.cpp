#include "brenlo-app/Widgets/Symbols.h"

#include "brenlo-app/Widgets/Theme.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>
#include <utility>

namespace brenlo_app::Symbols {
namespace {

// Every glyph is one that DejaVu Sans draws (a test holds it to that). Drives
// are discs, the draughts pieces: one disc a drive, a stack of two the
// drive with its badge.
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
    {"lock.fill", "⚷"},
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
    {"sdcard", "▮"},
    {"slider.horizontal.3", "☰"},
    {"sparkles", "✧"},
    {"speedometer", "◔"},
    {"square.and.arrow.down", "⇩"},
    {"square.and.arrow.down.on.square", "⇩"},
    {"stethoscope", "⚕"},
    {"stop.fill", "■"},
    {"sun.max", "☀"},
    {"text.alignleft", "≡"},
    {"text.bubble.fill", "❝"},
    {"timer", "◴"},
    {"trash", "⌫"},
    {"trash.fill", "⌫"},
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

const std::string_view* find(std::string_view name) {
    auto found = std::find_if(std::begin(table), std::end(table),
                              [&](const auto& entry) { return entry.first == name; });
    return found == std::end(table) ? nullptr : &found->second;
}

} // namespace

QString glyph(std::string_view name) {
    const auto* found = find(name);
    return found ? QString::fromUtf8(found->data(), static_cast<qsizetype>(found->size()))
                 : QStringLiteral("□");
}

bool isKnown(std::string_view name) {
    return find(name) != nullptr;
}

std::vector<std::string_view> allNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : table) {
        names.push_back(entry.first);
    }
    return names;
}

QIcon icon(std::string_view name, const QColor& color, int pixelSize) {
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Theme::symbolFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(name));
    return QIcon(pixmap);
}

} // namespace brenlo_app::Symbols
