/*
 * Builds the small widgets the screens share: labels, cards, buttons, rows and dividers, with
 * fonts and colours taken from Theme and glyphs from Symbols. Widgets that need a background paint
 * it through one rounded-rectangle helper and then draw their text on top. Free functions build or
 * restyle widgets; where one takes a parent, that parent owns the result, and without one the
 * caller owns it until a layout or parent takes it over. Colours and pixmaps are mostly fixed when
 * a widget is built or a setter runs, so changing one means going through the setter.
 */
#include "brenlo-app/Widgets/Components.h"

#include "brenlo-app/Widgets/Symbols.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

// Fills `rect`, with a border only when `border` is a valid colour; the default QColor is invalid
// and means none. A 1-wide pen reaches 0.5 to each side of its path, so the bordered path is inset
// by 0.5 and its radius is cut by as much: for radius 12 the path curves at 11.5 and the outer
// edge of the border at 12. The pen, brush and antialiasing set here stay on the painter for the
// caller.
void fillRoundedRect(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& border = {}) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (border.isValid()) {
        // A 1-point border drawn inside the edge.
        auto inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        path.addRoundedRect(inner, radius - 0.5, radius - 0.5);
        painter.setPen(QPen(border, 1.0));
    } else {
        path.addRoundedRect(rect, radius, radius);
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(fill);
    painter.drawPath(path);
}

// Sets both text roles, since labels draw with WindowText and buttons with ButtonText. The
// widget's own palette is copied first, so its other roles keep their colours.
void setTextColor(QWidget* widget, const QColor& color) {
    auto palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace

SymbolLabel::SymbolLabel(std::string_view symbol, const QString& text, Theme::FontRole font,
                         Theme::ColorRole color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), font_(font), color_(color), glyph_(new QLabel(this)),
      text_(plainLabel(text, font, color, this)) {
    glyph_->setTextFormat(Qt::PlainText);
    glyph_->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(glyph_);
    row->addWidget(text_, 1);
    // Draws the glyph for the first time and colours the text, so both child labels must exist by
    // now.
    setColor(color);
}

QString SymbolLabel::text() const {
    return text_->text();
}

void SymbolLabel::setText(const QString& text) {
    text_->setText(text);
}

void SymbolLabel::setSymbol(std::string_view symbol) {
    symbol_ = symbol;
    showSymbol();
}

// The pixmap has colour and size baked in, so it is made anew whenever the symbol or the colour
// changes. It is as large as the text font's pixel size, which keeps glyph and text matched.
void SymbolLabel::showSymbol() {
    glyph_->setPixmap(
        Symbols::pixmap(symbol_, Theme::color(color_), Theme::font(font_).pixelSize()));
}

void SymbolLabel::setColor(Theme::ColorRole color) {
    color_ = color;
    showSymbol();
    setTextColor(text_, Theme::color(color));
}

void SymbolLabel::setWordWrap(bool wrap) {
    text_->setWordWrap(wrap);
    // A wrapped text's first line stays beside the symbol.
    const auto alignment = wrap ? Qt::AlignTop : Qt::Alignment();
    // The cast relies on the constructor having installed a QHBoxLayout. Without wrapping, the
    // empty alignment lets both labels fill the row's height again.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setAlignment(glyph_, alignment);
    row->setAlignment(text_, alignment);
}

Card::Card(const QString& title, std::string_view systemImage, Theme::ColorRole tint,
           QWidget* parent)
    : QFrame(parent),
      heading_(new SymbolLabel(systemImage, title, Theme::FontRole::headline, tint, this)),
      content_(new QVBoxLayout(this)) {
    heading_->setObjectName("heading");
    content_->setContentsMargins(16, 16, 16, 16);
    content_->setSpacing(10);
    // The heading goes in first, so rows added later through content() land below it.
    content_->addWidget(heading_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString Card::title() const {
    return heading_->text();
}

void Card::setHeading(const QString& title, std::string_view systemImage, Theme::ColorRole tint) {
    heading_->setText(title);
    heading_->setSymbol(systemImage);
    heading_->setColor(tint);
}

// Draws the whole background itself and does not call QFrame's painting, so a frame style set on a
// card would not show.
void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillRoundedRect(painter, rect(), 12, Theme::color(Theme::ColorRole::controlBackground),
                    Theme::color(Theme::ColorRole::separator));
}

ElidedLabel::ElidedLabel(const QString& text, Theme::FontRole font, Theme::ColorRole color,
                         Qt::TextElideMode mode, QWidget* parent)
    : QFrame(parent), text_(text), mode_(mode) {
    Theme::style(this, font, color);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The size hint depends on the text, so the layout is told as well as the painting. An equal text
// returns early and costs neither.
void ElidedLabel::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

// Worked out on each call from the current width inside the margins, so a resize needs no stored
// state to be refreshed.
QString ElidedLabel::displayedText() const {
    return fontMetrics().elidedText(text_, mode_, contentsRect().width());
}

// Asks for room for the full text plus margins. With margins of 8 and 5, as in PathField, a text
// 200 wide and 16 high gives 216 by 26.
QSize ElidedLabel::sizeHint() const {
    const auto margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(text_) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

// Only one ellipsis must fit, so a long path cannot force its window wider: the layout may shrink
// the label down to this.
QSize ElidedLabel::minimumSizeHint() const {
    const auto margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     displayedText());
}

PathField::PathField(const QString& text, QWidget* parent)
    : ElidedLabel(text, Theme::FontRole::monospacedCallout, Theme::ColorRole::primary,
                  Qt::ElideMiddle, parent) {
    // These margins feed contentsRect() and both size hints of the base class, so the text keeps
    // its distance from the fill and is elided within it.
    setContentsMargins(8, 5, 8, 5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PathField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        fillRoundedRect(painter, rect(), 6, Theme::color(Theme::ColorRole::quaternaryFill));
    }
    // The base class opens its own painter on this widget, and Qt allows one active painter per
    // widget at a time; the block above ends the first before this call.
    ElidedLabel::paintEvent(event);
}

PathField* pathField(const QString& text, QWidget* parent) {
    return new PathField(text, parent);
}

SymbolLabel* statBadge(const QString& text, std::string_view symbol, QWidget* parent) {
    return new SymbolLabel(symbol, text, Theme::FontRole::callout, Theme::ColorRole::secondary,
                           parent);
}

QLabel* plainLabel(const QString& text, Theme::FontRole font, Theme::ColorRole color,
                   QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    Theme::style(label, font, color);
    return label;
}

// Resets visibility, text and style on every call, so a red failure leaves no trace on the next
// success. The label should already have a parent, because showing a parentless widget opens it as
// a window of its own.
void showStatusLine(QLabel* label, const std::optional<StatusLine>& status, Theme::FontRole font) {
    label->setVisible(status.has_value());
    label->setText(status ? status->text : QString());
    Theme::style(label, font,
                 status && !status->succeeded ? Theme::ColorRole::red
                                              : Theme::ColorRole::secondary);
}

// Splitting at back-quotes puts quoted text at odd indexes. "Run `x` now" gives three parts, and
// part 1 becomes code. "a`b" gives two; part 1 is the last, so its quote was never closed and is
// put back. Each part is escaped before it joins the HTML, so characters such as < show as typed.
QLabel* fixedTextLabel(const QString& text, Theme::FontRole font, Theme::ColorRole color,
                       QWidget* parent) {
    const auto family = Theme::font(Theme::FontRole::monospacedBody).family().toHtmlEscaped();
    QString html;
    const auto parts = text.split('`');
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const auto escaped = parts[index].toHtmlEscaped();
        // Odd parts stand between a pair of back-quotes; an unpaired one stays as it is.
        const bool code = index % 2 == 1 && index + 1 < parts.size();
        if (code) {
            html += "<span style=\"font-family:'" + family + "'\">" + escaped + "</span>";
        } else {
            html += (index % 2 == 1 ? "`" : "") + escaped;
        }
    }
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setWordWrap(true);
    Theme::style(label, font, color);
    return label;
}

CodeBlock::CodeBlock(const QString& text, Theme::FontRole font, QWidget* parent) : QLabel(parent) {
    // Set before the text, so that QLabel does not guess the format and read a command as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContentsMargins(8, 8, 8, 8);
    Theme::style(this, font, Theme::ColorRole::primary);
}

void CodeBlock::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        fillRoundedRect(painter, rect(), 6, Theme::color(Theme::ColorRole::quaternaryFill));
    }
    // Draws the text over the fill, with the painter above already ended.
    QLabel::paintEvent(event);
}

// The returned row has no parent. The caller must add it to a widget's layout, which then gives
// the badges their parent.
QHBoxLayout* badgeRow(const std::vector<QWidget*>& badges) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (auto* badge : badges) {
        row->addWidget(badge);
    }
    row->addStretch(1);
    return row;
}

void removeRowsLater(QBoxLayout* rows) {
    // takeAt(0) moves the remaining items up and returns null once the layout is empty.
    while (auto* item = rows->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item to the caller. Deleting it frees only the layout's entry; the
        // widget lives on until its deferred deletion.
        delete item;
    }
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A plain widget paints its Window colour only with this set; without it the line would be
    // invisible.
    line->setAutoFillBackground(true);
    auto palette = line->palette();
    palette.setColor(QPalette::Window, Theme::color(Theme::ColorRole::separator));
    line->setPalette(palette);
    return line;
}

QPushButton* makeButton(const QString& text, std::string_view symbol, Theme::ColorRole color,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (!symbol.empty()) {
        button->setIcon(Symbols::icon(symbol, Theme::color(color)));
    }
    // The primary colour leaves the palette alone, so such a button keeps the style's own text
    // shades, including the one for the disabled state.
    if (color != Theme::ColorRole::primary) {
        setTextColor(button, Theme::color(color));
    }
    return button;
}

ProminentButton::ProminentButton(const QString& text, std::string_view symbol,
                                 Theme::ColorRole tint, QWidget* parent)
    : QPushButton(text, parent), fill_(Theme::prominentFill(tint)) {
    if (!symbol.empty()) {
        setIcon(Symbols::icon(symbol, Qt::white));
    }
    auto palette = this->palette();
    palette.setColor(QPalette::ButtonText, Qt::white);
    // Must follow the line above, which sets the role for all colour groups and would overwrite
    // this one.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 220));
    setPalette(palette);
}

// Replaces the style's button drawing altogether, so the disabled, pressed and focused looks all
// have to be drawn here.
void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    auto fill = fill_;
    // Disabled is tested first and wins over pressed. A fill of (0, 100, 200) becomes (127, 177,
    // 227), as the integer division rounds down.
    if (!isEnabled()) {
        // Half way to white: plainly not pressable.
        fill = QColor((fill.red() + 255) / 2, (fill.green() + 255) / 2, (fill.blue() + 255) / 2);
    } else if (isDown()) {
        fill = fill.darker(115);
    }
    fillRoundedRect(painter, rect(), 6, fill);
    // The pen is 1.5 wide on a path inset by 1.5, so the ring covers 0.75 to 2.25 inside the edge
    // and is not clipped. The brush is cleared because fillRoundedRect left the fill colour in it.
    if (hasFocus()) {
        painter.setPen(QPen(Theme::color(Theme::ColorRole::primary), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    // Draws only the icon and text; the full button control would paint the style's own bevel over
    // the fill.
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
}

QPushButton* makeProminentButton(const QString& text, std::string_view symbol,
                                 Theme::ColorRole tint, QWidget* parent) {
    return new ProminentButton(text, symbol, tint, parent);
}

QToolButton* makeSymbolButton(std::string_view symbol, Theme::ColorRole color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Symbols::icon(symbol, Theme::color(color), 16));
    button->setIconSize(QSize(16, 16));
    return button;
}

// Use it for one button at a time per window: when two live shortcuts share a key, Qt reports the
// press as ambiguous and does not emit activated.
void makeDefaultAction(QPushButton* button) {
    // A shortcut is live only while its parent is shown and enabled, which
    // is exactly when the default action may run.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Key_Return is the main key and Key_Enter the one on the keypad, so each needs its own
        // shortcut. The button owns both.
        auto* shortcut = new QShortcut(QKeySequence(key), button);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
}

} // namespace brenlo_app
