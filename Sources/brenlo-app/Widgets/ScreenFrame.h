#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace brenlo_app {

/// One page of a screen: a leading-aligned column of panels and rows, 20
/// apart, each stretched to the full width, kept at the top.
class PageColumn : public QWidget {
    Q_OBJECT

public:
    explicit PageColumn(QWidget* parent = nullptr);

    /// Appends a panel (a Card) or any other item.
    void add(QWidget* item);
    /// Appends a row of items.
    void add(QLayout* row);
    /// Appends the setup page's action row: `mainAction` alone at its right
    /// end, made the window's default action. Insert items before the
    /// stretch (index 0) to put something at its left end.
    QHBoxLayout* addActionRow(QPushButton* mainAction);

private:
    QVBoxLayout* column_;
};

/// The frame of a mode's screen: a top bar that holds one right-aligned
/// button and is shown only once a run or scan has produced its result, and
/// below it a vertical scroll area showing one page at a time.
class ScreenFrame : public QWidget {
    Q_OBJECT

public:
    /// `topBarButtonText` ("New Offload", "New Scan", ...) makes the top bar;
    /// empty makes a screen without one (Plan).
    explicit ScreenFrame(const QString& topBarButtonText = {}, QWidget* parent = nullptr);

    /// The top bar's button; null without a top bar. Connect it to the view
    /// model's reset().
    QPushButton* topBarButton() const { return topBarButton_; }
    void setTopBarShown(bool shown);
    bool isTopBarShown() const;

    /// A new page; the first page added is the one shown.
    PageColumn* addPage() { return addPage(new PageColumn); }
    /// The same with a page of the caller's own kind; the frame takes it.
    PageColumn* addPage(PageColumn* page);
    /// Shows `page` alone and gives it the keyboard focus.
    void showPage(PageColumn* page);
    PageColumn* currentPage() const { return current_; }

    // What the window asks of a mode's screen; a screen without work keeps
    // the answers given here.

    /// Work runs or a finished result is shown: the window keeps the screen,
    /// hidden, when another mode is chosen, and shows it again as it was.
    virtual bool holdsWork() const { return false; }
    /// The question to ask before quitting stops the screen's work; absent
    /// when quitting stops nothing that must be asked about.
    virtual std::optional<QString> quitQuestion() const { return std::nullopt; }

private:
    QWidget* topBar_ = nullptr;
    QPushButton* topBarButton_ = nullptr;
    QScrollArea* scrollArea_;
    QVBoxLayout* pages_;
    std::vector<PageColumn*> pageList_;
    PageColumn* current_ = nullptr;
};

} // namespace brenlo_app
