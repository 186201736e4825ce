/*
 * Marks chosen widgets with a dynamic property and switches their focus policy together. The
 * outermost Delivery of a Tab or Backtab press opens them to the Tab chain, and its end closes
 * them again.
 */
#include "brenlo-app/Widgets/TabKeyFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace brenlo_app::TabKeyFocus {
namespace {

constexpr const char* marker = "corvessaTabKeyFocusOnly";

/// Tab key presses being delivered now (a press handled inside another).
int openPresses = 0;

void setTabFocus(bool allowed) {
    for (auto* widget : QApplication::allWidgets()) {
        if (widget->property(marker).toBool()) {
            widget->setFocusPolicy(allowed ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }
}

bool isTabKeyPress(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

} // namespace

void byClickOrTabKeyOnly(QWidget* widget) {
    widget->setProperty(marker, true);
    widget->setFocusPolicy(openPresses > 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

Delivery::Delivery(const QEvent* event) : isTabKeyPress_(isTabKeyPress(event)) {
    // Only the step from 0 to 1 switches the policies. A press nested in another raises the count
    // to 2, and its end leaves 1, so the chain stays open for the outer press.
    if (isTabKeyPress_ && openPresses++ == 0) {
        setTabFocus(true);
    }
}

Delivery::~Delivery() {
    if (isTabKeyPress_ && --openPresses == 0) {
        setTabFocus(false);
    }
}

} // namespace brenlo_app::TabKeyFocus
