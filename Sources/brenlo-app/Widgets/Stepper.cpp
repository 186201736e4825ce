/*
 * Two auto-repeating buttons move a number by a fixed step. Clicks go through moveBy, which
 * clamps, stores and then emits, while setValue stores silently and updates which buttons are
 * enabled.
 */
#include "brenlo-app/Widgets/Stepper.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace brenlo_app {

Stepper::Stepper(double minimum, double maximum, double step, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), step_(step),
      down_(new QToolButton(this)), up_(new QToolButton(this)) {
    auto* buttons = new QHBoxLayout(this);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    for (auto [button, text] : {std::pair{down_, "−"}, std::pair{up_, "+"}}) {
        button->setText(text);
        button->setFixedSize(22, 20);
        button->setAutoRepeat(true);
        buttons->addWidget(button);
    }
    down_->setObjectName("decrementButton");
    up_->setObjectName("incrementButton");
    connect(down_, &QToolButton::clicked, this, [this] { moveBy(-step_); });
    connect(up_, &QToolButton::clicked, this, [this] { moveBy(step_); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setValue(minimum);
}

void Stepper::setValue(double value) {
    value_ = value;
    // A value beyond an end leaves only the button leading back enabled.
    down_->setEnabled(value > minimum_);
    up_->setEnabled(value < maximum_);
}

void Stepper::moveBy(double amount) {
    // The clamp also brings an outside value back: in a range of 0 to 10 with step 1, pressing "−"
    // at 15 gives 14, held to 10.
    const double moved = std::clamp(value_ + amount, minimum_, maximum_);
    if (moved == value_) {
        return;
    }
    setValue(moved);
    emit stepped(moved);
}

} // namespace brenlo_app
