#pragma once

#include "brenlo-app/Core/StatusLine.h"
#include "brenlo-app/Widgets/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// The pieces every screen is built from. Each is built once and updated in
// place through its setters. Texts are plain text everywhere: a file name
// that looks like markup is shown as it is.
namespace brenlo_app {

/// A symbol followed by a text, in one font and colour: panel titles, badges,
/// warnings, the failed-file rows.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(std::string_view symbol, const QString& text, Theme::FontRole font,
                Theme::ColorRole color, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setSymbol(std::string_view symbol);
    void setColor(Theme::ColorRole color);
    Theme::ColorRole color() const { return color_; }
    /// Long texts (a reason, an error) wrap below the symbol's line.
    void setWordWrap(bool wrap);

private:
    void showSymbol();

    std::string symbol_;
    Theme::FontRole font_;
    Theme::ColorRole color_;
    QLabel* glyph_;
    QLabel* text_;
};

/// The titled panel: a symbol and title line ("heading") in the headline font
/// and the tint, then the content, 10 apart, 16 inside a rounded border.
class Card : public QFrame {
    Q_OBJECT

public:
    Card(const QString& title, std::string_view systemImage,
         Theme::ColorRole tint = Theme::ColorRole::accent, QWidget* parent = nullptr);

    /// Add the panel's rows here, below the title line.
    QVBoxLayout* content() const { return content_; }

    QString title() const;
    /// For a panel whose title follows its state (a verification result).
    void setHeading(const QString& title, std::string_view systemImage, Theme::ColorRole tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolLabel* heading_;
    QVBoxLayout* content_;
};

/// One line of text shortened with an ellipsis when it does not fit, by
/// default in the middle, so both the start of a path and its file name stay.
class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, Theme::FontRole font, Theme::ColorRole color,
                Qt::TextElideMode mode = Qt::ElideMiddle, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    /// The text as drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_;
};

/// A read-only path display (or a placeholder) in the monospaced callout font
/// on a faint rounded fill, taking the full width.
class PathField : public ElidedLabel {
    Q_OBJECT

public:
    explicit PathField(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

PathField* pathField(const QString& text, QWidget* parent = nullptr);

/// A small figure: the symbol and the text in the callout font, secondary.
SymbolLabel* statBadge(const QString& text, std::string_view symbol, QWidget* parent = nullptr);

/// A label that never reads its text as markup.
QLabel* plainLabel(const QString& text, Theme::FontRole font, Theme::ColorRole color,
                   QWidget* parent = nullptr);

/// Shows the status line of an action (a report saved) in `label`, or hides
/// the label without one: a success in the secondary colour, a failure in red.
void showStatusLine(QLabel* label, const std::optional<StatusLine>& status,
                    Theme::FontRole font = Theme::FontRole::caption);

/// A fixed explanatory text of a screen, wrapping, with `back-quoted` parts
/// (install commands) in the monospaced face without their quotes. For the
/// screens' own texts only; texts from data go through plainLabel.
QLabel* fixedTextLabel(const QString& text, Theme::FontRole font, Theme::ColorRole color,
                       QWidget* parent = nullptr);

/// A command or other literal text a user may copy: wrapping, selectable,
/// monospaced, on a faint rounded fill with 8 around it.
class CodeBlock : public QLabel {
    Q_OBJECT

public:
    explicit CodeBlock(const QString& text,
                       Theme::FontRole font = Theme::FontRole::monospacedCaption,
                       QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// Badges side by side, 16 apart, kept at the left.
QHBoxLayout* badgeRow(const std::vector<QWidget*>& badges);

/// Takes every row out of `rows`. Their widgets are hidden at once and
/// deleted once control is back in the event loop: a row's own button may
/// be what is being clicked.
void removeRowsLater(QBoxLayout* rows);

/// A one-point line in the separator colour.
QFrame* divider(QWidget* parent = nullptr);

/// A standard push button with an optional symbol; `color` tints its text
/// (red for a destructive action).
QPushButton* makeButton(const QString& text, std::string_view symbol = {},
                        Theme::ColorRole color = Theme::ColorRole::primary,
                        QWidget* parent = nullptr);

/// The bordered prominent style: a flat fill of the tint (Theme::prominentFill)
/// with white text and an optional symbol; a pale fill while disabled, so an
/// enabled button never looks disabled.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    ProminentButton(const QString& text, std::string_view symbol, Theme::ColorRole tint,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

QPushButton* makeProminentButton(const QString& text, std::string_view symbol,
                                 Theme::ColorRole tint = Theme::ColorRole::accent,
                                 QWidget* parent = nullptr);

/// A borderless button showing only a symbol (a row's remove button).
QToolButton* makeSymbolButton(std::string_view symbol, Theme::ColorRole color,
                              QWidget* parent = nullptr);

/// Return and Enter press `button` whenever it is enabled and shown: the
/// window's default action. Focused controls that use the key keep it.
void makeDefaultAction(QPushButton* button);

} // namespace brenlo_app
