#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QWidget;

// Fonts and colours by role, so that no screen names a size, a family or a
// colour of its own. The sizes are the desktop idiom's points as pixels, the
// colours a light appearance.
namespace brenlo_app::Theme {

enum class FontRole {
    body,
    callout,
    caption,
    caption2,
    headline,
    /// Bold: the erase sheet's title.
    title3,
    monospacedBody,
    monospacedCallout,
    monospacedCaption,
    monospacedCaption2,
};

enum class ColorRole {
    /// Ordinary text.
    primary,
    secondary,
    tertiary,
    /// The default tint: panel titles, the header symbol, prominent buttons.
    accent,
    red,
    green,
    orange,
    blue,
    purple,
    /// Panel borders and dividers.
    separator,
    /// The faint fill behind path fields and command texts.
    quaternaryFill,
    /// The panels' background.
    controlBackground,
    /// Behind the panels.
    windowBackground,
};

QFont font(FontRole role);

/// A font holding the symbol glyphs, at a pixel size.
QFont symbolFont(int pixelSize);

QColor color(ColorRole role);

/// The contrast ratio of two opaque colours as the web's accessibility
/// guidelines measure it: from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

/// The fill of a prominent button of a tint: the tint, darkened until its
/// white text stands out at least 4.5:1.
QColor prominentFill(ColorRole tint);

/// Sets a widget's font and its text colour.
void style(QWidget* widget, FontRole font, ColorRole color);

/// The application-wide style, palette and default font.
void apply(QApplication& application);

} // namespace brenlo_app::Theme
