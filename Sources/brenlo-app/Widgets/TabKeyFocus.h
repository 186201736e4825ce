#pragma once

class QEvent;
class QWidget;

// Controls that the keyboard focus reaches by a click or a Tab key press
// only. Qt also hands the focus along the Tab chain by itself: when the
// focused control is disabled or hidden (a pressed "Start Offload"), and when
// an arrow key moves on from a push button. A segmented picker that catches
// it that way takes the next arrow key as a new choice, and the mode switch
// then leaves the mode, discarding a running or finished offload.
namespace brenlo_app::TabKeyFocus {

/// Lets `widget` take the focus by a click, and by Tab only while a Tab key
/// press is being delivered.
void byClickOrTabKeyOnly(QWidget* widget);

/// Open while the application delivers one event; for a Tab key press it
/// lets the controls above into the Tab chain until the press is handled.
class Delivery {
public:
    explicit Delivery(const QEvent* event);
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

private:
    bool isTabKeyPress_;
};

} // namespace brenlo_app::TabKeyFocus
