/*
 * Lays out a screen as an optional top bar above a scroll area that holds a stack of pages, one
 * shown at a time. Pages enter through addPage, which shows the first and hides later ones;
 * showPage then switches between them. Each page is a column whose last item is a stretch, and its
 * add methods insert before it.
 */
#include "brenlo-app/Widgets/ScreenFrame.h"

#include "brenlo-app/Widgets/Components.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace brenlo_app {

PageColumn::PageColumn(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(20);
    column_->addStretch(1);
}

// The stretch counts as an item, so count() - 1 is the slot just before it: 0 in a new column, 1
// after one item.
void PageColumn::add(QWidget* item) {
    column_->insertWidget(column_->count() - 1, item);
}

void PageColumn::add(QLayout* row) {
    column_->insertLayout(column_->count() - 1, row);
}

// Returns the row so that the caller can put more items beside the main action.
QHBoxLayout* PageColumn::addActionRow(QPushButton* mainAction) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(mainAction);
    makeDefaultAction(mainAction);
    add(row);
    return row;
}

ScreenFrame::ScreenFrame(const QString& topBarButtonText, QWidget* parent)
    : QWidget(parent), scrollArea_(new QScrollArea(this)), pages_(nullptr) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    if (!topBarButtonText.isEmpty()) {
        topBar_ = new QWidget(this);
        auto* bar = new QHBoxLayout(topBar_);
        bar->setContentsMargins(24, 12, 24, 0);
        bar->addStretch(1);
        topBarButton_ = makeButton(topBarButtonText, {}, Theme::ColorRole::primary, topBar_);
        bar->addWidget(topBarButton_);
        topBar_->hide();
        stack->addWidget(topBar_);
    }

    // Hidden pages take no room in a box layout, so the scroll range follows
    // the page that is shown.
    auto* pageHolder = new QWidget;
    pages_ = new QVBoxLayout(pageHolder);
    pages_->setContentsMargins(0, 0, 0, 0);
    pages_->setSpacing(0);
    scrollArea_->setWidget(pageHolder);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    stack->addWidget(scrollArea_, 1);
}

// Without a button text no bar was created, so the call does nothing.
void ScreenFrame::setTopBarShown(bool shown) {
    if (topBar_ != nullptr) {
        topBar_->setVisible(shown);
    }
}

bool ScreenFrame::isTopBarShown() const {
    // isHidden reads the bar's own flag; isVisible would also be false while the window is not yet
    // shown.
    return topBar_ != nullptr && !topBar_->isHidden();
}

PageColumn* ScreenFrame::addPage(PageColumn* page) {
    pages_->addWidget(page);
    pageList_.push_back(page);
    if (current_ == nullptr) {
        current_ = page;
    } else {
        page->hide();
    }
    return page;
}

// The page must have come through addPage; with any other, the loop would hide every listed page.
void ScreenFrame::showPage(PageColumn* page) {
    if (page == current_) {
        return;
    }
    for (auto* each : pageList_) {
        each->setVisible(each == page);
    }
    current_ = page;
    scrollArea_->ensureVisible(0, 0);
    // The page that appears takes the focus: left where it was, Qt would
    // pass it on along the Tab chain from the page that went.
    page->setFocus(Qt::OtherFocusReason);
}

} // namespace brenlo_app
