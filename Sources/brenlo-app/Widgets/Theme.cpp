/*
 * Turns font and colour roles into concrete Qt fonts and colours and installs them on the
 * application. font() and color() are plain lookups that keep no state, and the rest builds on
 * them: style() dresses one widget from a pair of roles, apply() fills the application palette,
 * and prominentFill() starts from a role's colour and darkens it by measured contrast.
 * contrastRatio() supplies that measure from the relative luminance of both colours. Widgets that
 * style() has not touched take their look from what apply() set.
 */
#include "brenlo-app/Widgets/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace brenlo_app::Theme {
namespace {

// symbolFont() uses this family too, so a replacement has to hold the symbol glyphs as well as the
// letters.
constexpr const char* textFamily = "DejaVu Sans";
constexpr const char* monospacedFamily = "DejaVu Sans Mono";

// The size is set in pixels, not points, so the screen's logical DPI does not scale it.
QFont makeFont(const char* family, int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont made(family);
    made.setPixelSize(pixelSize);
    made.setWeight(weight);
    return made;
}

/// Fusion, with push buttons as roomy as the desktop idiom's.
class ThemeStyle : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style created here.
    ThemeStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    // Fusion measures first and only push buttons are then enlarged: 12 pixels wider, and at least
    // 26 high. A button measured at 60 x 22 becomes 72 x 26, while one at 60 x 30 becomes 72 x 30,
    // since the height is a minimum and not an addition.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        auto made = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_PushButton) {
            made = QSize(made.width() + 12, std::max(made.height(), 26));
        }
        return made;
    }
};

} // namespace

QFont font(FontRole role) {
    switch (role) {
    case FontRole::body:
        return makeFont(textFamily, 13);
    case FontRole::callout:
        return makeFont(textFamily, 12);
    case FontRole::caption:
        return makeFont(textFamily, 11);
    case FontRole::caption2:
        return makeFont(textFamily, 10);
    case FontRole::headline:
        return makeFont(textFamily, 13, QFont::Bold);
    case FontRole::title3:
        return makeFont(textFamily, 15, QFont::Bold);
    case FontRole::monospacedBody:
        return makeFont(monospacedFamily, 13);
    case FontRole::monospacedCallout:
        return makeFont(monospacedFamily, 12);
    case FontRole::monospacedCaption:
        return makeFont(monospacedFamily, 11);
    case FontRole::monospacedCaption2:
        return makeFont(monospacedFamily, 10);
    }
    // Reached only by a value that is no enumerator. With no default case above, the compiler can
    // still warn when a new role is left out of the switch.
    return makeFont(textFamily, 13);
}

QFont symbolFont(int pixelSize) {
    return makeFont(textFamily, pixelSize);
}

QColor color(ColorRole role) {
    // Each text colour is the desktop's hue, darkened until it stands out at
    // least 4.5:1 on every surface text is drawn on (the window, the panels
    // and the faint fills; the window's grey is the darkest of them). The
    // secondary grey stays a step darker than the tertiary one.
    switch (role) {
    case ColorRole::primary:
        return QColor(0x1d, 0x1d, 0x1f);
    case ColorRole::secondary:
        return QColor(0x5e, 0x5e, 0x63);
    case ColorRole::tertiary:
        // The margin is thin here: on the window's grey this comes to about 4.56:1, so even a
        // slightly lighter grey would fall below 4.5:1.
        return QColor(0x6a, 0x6a, 0x6f);
    case ColorRole::accent:
        return QColor(0x00, 0x66, 0xd6);
    case ColorRole::red:
        return QColor(0xcc, 0x28, 0x1e);
    case ColorRole::green:
        return QColor(0x17, 0x7a, 0x30);
    case ColorRole::orange:
        return QColor(0x9d, 0x5a, 0x00);
    case ColorRole::blue:
        return QColor(0x00, 0x66, 0xd6);
    case ColorRole::purple:
        return QColor(0x9f, 0x30, 0xd7);
    case ColorRole::separator:
        return QColor(0xd6, 0xd6, 0xda);
    case ColorRole::quaternaryFill:
        return QColor(0xf0, 0xf0, 0xf2);
    case ColorRole::controlBackground:
        return QColor(0xff, 0xff, 0xff);
    case ColorRole::windowBackground:
        return QColor(0xec, 0xec, 0xee);
    }
    return QColor(Qt::black);
}

namespace {

/// The relative luminance of an sRGB colour.
double luminance(const QColor& color) {
    // Undoes the sRGB gamma of one channel in the range 0 to 1, because the weights below hold
    // only for linear light. Very dark channels lie on the straight part of the curve, the others
    // on the power part.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
           0.0722 * linear(color.blueF());
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    // Taking the lighter colour as the numerator makes the order of the arguments irrelevant. The
    // 0.05 keeps the divisor above zero for black: white against black gives 1.05 / 0.05 = 21.
    // Alpha is ignored.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Each pass divides the colour's brightness by 1.05, which keeps the hue and raises the contrast
// with white, so the loop ends for every role. The accent, at about 5.4:1, is returned unchanged;
// a white fill would start at 1:1 and take many passes.
QColor prominentFill(ColorRole tint) {
    auto fill = color(tint);
    while (contrastRatio(fill, Qt::white) < 4.5) {
        fill = fill.darker(105);
    }
    return fill;
}

void style(QWidget* widget, FontRole fontRole, ColorRole colorRole) {
    widget->setFont(font(fontRole));
    auto palette = widget->palette();
    // Both roles are set because labels draw with WindowText and entry fields with Text. No colour
    // group is named, so the disabled state gets the same colour and loses the application's grey
    // for it.
    palette.setColor(QPalette::WindowText, color(colorRole));
    palette.setColor(QPalette::Text, color(colorRole));
    widget->setPalette(palette);
}

void apply(QApplication& application) {
    // Fusion looks the same on every desktop and follows the palette below.
    application.setStyle(new ThemeStyle);

    QPalette palette;
    palette.setColor(QPalette::Window, color(ColorRole::windowBackground));
    palette.setColor(QPalette::WindowText, color(ColorRole::primary));
    palette.setColor(QPalette::Base, color(ColorRole::controlBackground));
    palette.setColor(QPalette::AlternateBase, color(ColorRole::quaternaryFill));
    palette.setColor(QPalette::Text, color(ColorRole::primary));
    palette.setColor(QPalette::PlaceholderText, color(ColorRole::tertiary));
    palette.setColor(QPalette::Button, color(ColorRole::controlBackground));
    palette.setColor(QPalette::ButtonText, color(ColorRole::primary));
    palette.setColor(QPalette::Highlight, color(ColorRole::accent));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Mid, color(ColorRole::separator));
    palette.setColor(QPalette::ToolTipBase, color(ColorRole::controlBackground));
    palette.setColor(QPalette::ToolTipText, color(ColorRole::primary));
    // These must follow the general entries above: setting a role without a group writes all
    // groups, the disabled one included, and would overwrite them.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, color(ColorRole::tertiary));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color(ColorRole::tertiary));
    palette.setColor(QPalette::Disabled, QPalette::Text, color(ColorRole::tertiary));
    application.setPalette(palette);
    application.setFont(font(FontRole::body));
}

} // namespace brenlo_app::Theme
