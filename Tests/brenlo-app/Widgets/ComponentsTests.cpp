/*
 * Checks the shared widgets by what a user would see of them. Text tests read back what a label
 * holds or displays, while the button and symbol tests render to an image and measure its pixels,
 * with `mostCommonColor` and `lightestColor` picking out a button's fill and its text. The
 * segmented control is driven with real mouse and key events, and a signal spy records which of
 * them changed the choice. The tests share no state, and each builds its own widgets.
 */
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Symbols.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace brenlo_app {
namespace {

// At 260 pixels the path can't fit, so an ellipsis (U+2026) has to replace its middle. Both ends
// are checked because the start tells the drive and the end tells the file.
TEST(PathField, ALongPathKeepsItsStartAndItsFileNameOnOneLine) {
    const QString path = "/media/dit/CARD_A001/PRIVATE/XDROOT/Clip/Day 03/A001C003_250501_R1AB.MXF";
    std::unique_ptr<PathField> field(pathField(path));
    field->resize(260, field->sizeHint().height());
    field->show();

    const auto shown = field->displayedText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("/media")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".MXF")) << shown.toStdString();
    // Measured with the field's own font, so the shortened text really fits the space inside the
    // frame and isn't clipped.
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->contentsRect().width());
    EXPECT_EQ(field->height(), field->minimumSizeHint().height()) << "one line";

    // The size hint is taken from the full text, so at that size nothing may be left out.
    field->resize(field->sizeHint());
    EXPECT_EQ(field->displayedText(), path) << "a path that fits is shown whole";
    field->setText("No card selected");
    EXPECT_EQ(field->text(), "No card selected");
}

// The name holds a tag, an entity and an image, each of which a QLabel left to detect the format
// could render instead of showing. File and card names come from outside, so every label made from
// them has to be set to plain text.
TEST(Components, TextsFromDataAreNeverReadAsMarkup) {
    const QString name = "<b>A001</b> &amp; <img src=x>";
    QWidget holder;
    auto* plain = plainLabel(name, Theme::FontRole::body, Theme::ColorRole::primary, &holder);
    auto* badge = statBadge(name, "doc.on.doc", &holder);
    auto* card = new Card(name, "sdcard", Theme::ColorRole::accent, &holder);
    auto* failedFile = new SymbolLabel("xmark.circle.fill", name, Theme::FontRole::caption,
                                       Theme::ColorRole::red, &holder);

    EXPECT_EQ(badge->text(), name);
    EXPECT_EQ(card->title(), name);
    for (auto* widget : {static_cast<QWidget*>(plain), static_cast<QWidget*>(badge),
                         static_cast<QWidget*>(card), static_cast<QWidget*>(failedFile)}) {
        // `findChildren` leaves out the widget itself, so one that is a label is added by hand.
        auto labels = widget->findChildren<QLabel*>();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            labels << label;
        }
        // Without a label the loop below would check nothing and pass.
        ASSERT_FALSE(labels.isEmpty());
        for (const auto* label : labels) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
}

// The sample has one closed pair of back quotes, an angle-bracketed word and one quote that is
// never closed, so each of the three rules shows in a single text.
TEST(Components, FixedTextsShowBackQuotedPartsAsCode) {
    std::unique_ptr<QLabel> label(fixedTextLabel("Run `sudo apt install ffmpeg` <now>, then `retry",
                                                 Theme::FontRole::caption,
                                                 Theme::ColorRole::secondary));
    const auto html = label->text();
    EXPECT_TRUE(html.contains(">sudo apt install ffmpeg</span>")) << html.toStdString();
    EXPECT_TRUE(html.contains("&lt;now&gt;")) << "the rest stays literal";
    EXPECT_TRUE(html.endsWith(", then `retry")) << "an unpaired quote stays as it is";
    EXPECT_FALSE(html.contains("`sudo"));
}

/// The colour most pixels of a picture have: a button's fill.
QColor mostCommonColor(const QImage& picture) {
    // Needs a picture with at least one pixel, since the largest entry is read without a check for
    // an empty map. On a tie the lower pixel value wins, as the map is sorted by it.
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first);
}

/// The lightest pixel of a picture: a button's white text.
QColor lightestColor(const QImage& picture) {
    // Starts from black, so an empty or wholly black picture gives black.
    QColor lightest(Qt::black);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor here(picture.pixel(x, y));
            if (here.lightness() > lightest.lightness()) {
                lightest = here;
            }
        }
    }
    return lightest;
}

// The drawn text is measured as well as pure white, because smoothing at the edges of thin glyphs
// can leave even the lightest pixel short of white.
TEST(ProminentButton, AnEnabledOneIsWhiteOnAFillOfAtLeastFourAndAHalfToOne) {
    for (const auto tint : {Theme::ColorRole::accent, Theme::ColorRole::red}) {
        std::unique_ptr<QPushButton> button(
            makeProminentButton("Start Offload", "play.fill", tint));
        button->resize(button->sizeHint());
        button->show();
        const auto enabled = button->grab().toImage();
        const auto fill = mostCommonColor(enabled);
        EXPECT_GE(Theme::contrastRatio(lightestColor(enabled), fill), 4.5)
            << fill.name().toStdString();
        EXPECT_GE(Theme::contrastRatio(Qt::white, fill), 4.5) << fill.name().toStdString();

        button->setEnabled(false);
        const auto disabled = mostCommonColor(button->grab().toImage());
        // The limit is turned round here: white on the disabled fill must stay below 3 to 1, so
        // the two states can't be mistaken for each other.
        EXPECT_LT(Theme::contrastRatio(Qt::white, disabled), 3.0)
            << "a disabled one looks it: " << disabled.name().toStdString();
    }
}

TEST(Symbols, EveryNamedSymbolIsAGlyphOfTheThemeFont) {
    const auto font = QRawFont::fromFont(Theme::symbolFont(14));
    ASSERT_TRUE(font.isValid());
    for (auto name : Symbols::allNames()) {
        // Drawn symbols have none.
        const auto glyph = Symbols::glyph(name);
        // Goes by whole code points, because an icon beyond the first 65,536 takes two QChars and
        // neither half could be looked up alone.
        for (char32_t codePoint : glyph.toUcs4()) {
            EXPECT_TRUE(font.supportsCharacter(codePoint))
                << name << " U+" << std::hex << static_cast<unsigned>(codePoint);
        }
    }
    EXPECT_TRUE(Symbols::isKnown("externaldrive.fill.badge.checkmark"));
    EXPECT_FALSE(Symbols::isKnown("no.such.symbol"));
    EXPECT_FALSE(Symbols::glyph("no.such.symbol").isEmpty()) << "an unknown name still shows";
}

// Only alpha is counted, and pixels at 64 or less are passed over as faint smoothing. Of the 34 ×
// 34 = 1156 pixels, between 30 and 867 must be inked: fewer would be a blank, more a solid block.
TEST(Symbols, EverySymbolLeavesInkInsideItsSquare) {
    for (auto name : Symbols::allNames()) {
        const auto picture = Symbols::pixmap(name, Qt::black, 14).toImage();
        EXPECT_EQ(picture.size(), QSize(34, 34)) << name << ": 17 points at twice the pixels";
        int inked = 0;
        int onTheEdge = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(picture.pixel(x, y)) > 64) {
                    ++inked;
                    onTheEdge +=
                        x == 0 || y == 0 || x == picture.width() - 1 || y == picture.height() - 1;
                }
            }
        }
        EXPECT_GE(inked, 30) << name;
        EXPECT_LE(inked, picture.width() * picture.height() * 3 / 4) << name;
        // Ink in the outermost row or column would mean that the shape runs on past the picture.
        EXPECT_EQ(onTheEdge, 0) << name << " is cut off";
    }
}

TEST(SegmentedControl, ClicksAndArrowKeysChooseOneSegment) {
    SegmentedControl control({"xxhash64", "md5", "sha256"});
    control.resize(320, control.sizeHint().height());
    control.show();
    // Counts from here on, so only the steps below can add signals.
    QSignalSpy changes(&control, &SegmentedControl::currentIndexChanged);
    EXPECT_EQ(control.currentIndex(), 0);

    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());
    EXPECT_EQ(control.currentIndex(), 2);
    // Clicking the chosen segment again and pressing Right on the last one both leave the index at
    // 2 and signal nothing.
    QTest::mouseClick(&control, Qt::LeftButton, {}, control.segmentRect(2).center());
    QTest::keyClick(&control, Qt::Key_Right);
    EXPECT_EQ(control.currentIndex(), 2) << "no segment past the last";
    QTest::keyClick(&control, Qt::Key_Left);
    EXPECT_EQ(control.currentIndex(), 1);
    // An index outside the three segments is ignored, not clamped, or the choice would move to 2.
    control.setCurrentIndex(7);
    EXPECT_EQ(control.currentIndex(), 1);

    ASSERT_EQ(changes.count(), 2) << "only real changes are signalled";
    EXPECT_EQ(changes[0][0].toInt(), 2);
    EXPECT_EQ(changes[1][0].toInt(), 1);
    EXPECT_EQ(control.segmentRect(0).width() * 3 <= 320, true);
    // `QRect::right()` is the last pixel inside, so 319 is the edge of a control 320 wide. As 320
    // doesn't divide by three, the segments can't all be equal whole widths that fill it.
    EXPECT_EQ(control.segmentRect(2).right(), 319) << "the segments fill the width";
}

} // namespace
} // namespace brenlo_app
