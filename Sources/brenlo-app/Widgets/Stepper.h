#pragma once

#include <QWidget>

class QToolButton;

namespace brenlo_app {

/// A stepper without a text of its own: a "−" and a "+" button that move a
/// value by a step within a closed range. The value is shown elsewhere (the
/// row's label), so a value from outside the range stays as it is until a
/// button brings it back in. The buttons are named "decrementButton" and
/// "incrementButton".
class Stepper : public QWidget {
    Q_OBJECT

public:
    Stepper(double minimum, double maximum, double step, QWidget* parent = nullptr);

    double value() const { return value_; }
    /// Shows a value; emits nothing.
    void setValue(double value);

signals:
    /// The user pressed a button: the value moved by the step, held to the range.
    void stepped(double value);

private:
    void moveBy(double amount);

    double minimum_;
    double maximum_;
    double step_;
    double value_ = 0;
    QToolButton* down_;
    QToolButton* up_;
};

} // namespace brenlo_app
