/*
 * Checks that the theme's colours stay readable, by measuring the contrast ratio of each text
 * colour against each background it may stand on. The first test works on the theme's own colour
 * roles, the second on the palette Qt hands to the widgets. A new text colour or surface has to be
 * added to the tables here to be covered.
 */
#include "brenlo-app/Widgets/Theme.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include <utility>

namespace brenlo_app {
namespace {

using Theme::ColorRole;

struct Named {
    ColorRole role;
    const char* name;
};

// The names serve the failure message alone, which then reads like "orange on quaternaryFill".
constexpr Named textColors[]{
    {ColorRole::primary, "primary"},   {ColorRole::secondary, "secondary"},
    {ColorRole::tertiary, "tertiary"}, {ColorRole::accent, "accent"},
    {ColorRole::red, "red"},           {ColorRole::green, "green"},
    {ColorRole::orange, "orange"},     {ColorRole::blue, "blue"},
    {ColorRole::purple, "purple"},
};

/// Where text stands: the window behind the panels, the panels, and the
/// faint fills of path fields, command texts and the mode switch.
constexpr Named surfaces[]{
    {ColorRole::windowBackground, "windowBackground"},
    {ColorRole::controlBackground, "controlBackground"},
    {ColorRole::quaternaryFill, "quaternaryFill"},
};

TEST(Theme, EveryTextColourStandsOutAtLeastFourAndAHalfToOneOnEverySurface) {
    // Nine text colours on three surfaces make 27 checks, and a ratio of exactly 4.5 passes.
    for (const auto& text : textColors) {
        for (const auto& surface : surfaces) {
            EXPECT_GE(Theme::contrastRatio(Theme::color(text.role), Theme::color(surface.role)),
                      4.5)
                << text.name << " on " << surface.name;
        }
    }
}

TEST(Theme, TheApplicationPaletteDrawsEveryTextAtLeastFourAndAHalfToOne) {
    // Read from the application, so the palette has to be installed before this test runs.
    const auto palette = QApplication::palette();
    using Pair = std::pair<QPalette::ColorRole, QPalette::ColorRole>;
    // The text role comes first in each pair and its background second.
    const std::pair<Pair, const char*> pairs[]{
        {{QPalette::WindowText, QPalette::Window}, "window text"},
        {{QPalette::Text, QPalette::Base}, "text in a field"},
        {{QPalette::PlaceholderText, QPalette::Base}, "a field's placeholder"},
        {{QPalette::ButtonText, QPalette::Button}, "a button's text"},
        {{QPalette::HighlightedText, QPalette::Highlight}, "selected text"},
        {{QPalette::ToolTipText, QPalette::ToolTipBase}, "a tool tip"},
    };
    // Disabled text has to reach the same ratio as active text.
    for (const auto group : {QPalette::Active, QPalette::Disabled}) {
        for (const auto& [roles, what] : pairs) {
            EXPECT_GE(Theme::contrastRatio(palette.color(group, roles.first),
                                           palette.color(group, roles.second)),
                      4.5)
                << what << (group == QPalette::Disabled ? ", disabled" : "");
        }
    }
}

} // namespace
} // namespace brenlo_app
