#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <string_view>
#include <vector>

// The screens name their symbols as the desktop idiom does
// ("externaldrive.fill", "doc.on.doc"); this one table maps each name to a
// glyph of the theme's font, or to a small drawing where no glyph of the font
// reads as the thing (a trash can, a padlock, a memory card), so no screen
// carries an icon file.
namespace brenlo_app::Symbols {

/// The glyph of a symbol; empty for a drawn one; a hollow square for a name
/// the table lacks.
QString glyph(std::string_view name);

/// Whether the table has the name.
bool isKnown(std::string_view name);

/// Every name of the table.
std::vector<std::string_view> allNames();

/// The symbol in a colour, for text of `pixelSize`: a square a quarter wider
/// than the size, so that symbols of different widths line up in a column.
QPixmap pixmap(std::string_view name, const QColor& color, int pixelSize);

/// The same, for buttons.
QIcon icon(std::string_view name, const QColor& color, int pixelSize = 14);

} // namespace brenlo_app::Symbols
