/*
 * Paints a row of equal segments in one rounded track and lets a left click or the arrow keys
 * choose one. Both inputs go through setCurrentIndex, which checks the range, schedules a repaint
 * and emits the signal. Painting and hit testing share segmentRect, so a click chooses the segment
 * drawn under it. The focus handlers keep a flag that picks the outline colour of the chosen
 * segment.
 */
#include "brenlo-app/Widgets/SegmentedControl.h"

#include "brenlo-app/Widgets/TabKeyFocus.h"
#include "brenlo-app/Widgets/Theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace brenlo_app {
namespace {

constexpr int trackHeight = 24;
constexpr int segmentPadding = 12;

} // namespace

SegmentedControl::SegmentedControl(const QStringList& segments, QWidget* parent)
    : QWidget(parent), segments_(segments) {
    setFont(Theme::font(Theme::FontRole::body));
    TabKeyFocus::byClickOrTabKeyOnly(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::setCurrentIndex(int index) {
    // Callers may pass an index one step past either end, since it is dropped here. With no
    // segments every index is refused.
    if (index < 0 || index >= segments_.size() || index == current_) {
        return;
    }
    // Stored before the signal, so a slot that reads currentIndex() gets the new choice.
    current_ = index;
    update();
    emit currentIndexChanged(index);
}

QRect SegmentedControl::segmentRect(int index) const {
    // Equal segments, the last one taking the rounding remainder.
    const auto count = static_cast<int>(segments_.size());
    // At width 100, three segments are 33 wide each by integer division; the last then runs from
    // 66 to 100, so no strip at the right edge belongs to no segment.
    const int segmentWidth = count > 0 ? width() / count : width();
    const int left = index * segmentWidth;
    const int right = index == count - 1 ? width() : left + segmentWidth;
    return QRect(left, 0, right - left, height());
}

QSize SegmentedControl::sizeHint() const {
    int widest = 0;
    for (const auto& segment : segments_) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(segment));
    }
    // Sized for the widest text, as segmentRect divides the width equally: two texts of 40 and 60
    // ask for 2 * (60 + 24) = 168.
    return {static_cast<int>(segments_.size()) * (widest + 2 * segmentPadding), trackHeight};
}

QSize SegmentedControl::minimumSizeHint() const {
    return {static_cast<int>(segments_.size()) * 2 * segmentPadding, trackHeight};
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 6, 6);
    painter.setPen(QPen(Theme::color(Theme::ColorRole::separator), 1.0));
    painter.setBrush(Theme::color(Theme::ColorRole::quaternaryFill));
    painter.drawPath(trackPath);

    const auto count = static_cast<int>(segments_.size());
    for (int index = 1; index < count; ++index) {
        // No divider touches the chosen segment, which has its own outline: with four segments and
        // index 1 chosen, only the line before segment 3 is drawn.
        if (index == current_ || index - 1 == current_) {
            continue;
        }
        const int x = segmentRect(index).left();
        painter.setPen(QPen(Theme::color(Theme::ColorRole::separator), 1.0));
        painter.drawLine(QPointF(x + 0.5, 5), QPointF(x + 0.5, height() - 5));
    }

    // An empty control still has current_ at 0, so the upper bound matters here too.
    if (current_ >= 0 && current_ < count) {
        const QRectF selected = QRectF(segmentRect(current_)).adjusted(2.5, 2.5, -2.5, -2.5);
        QPainterPath selectedPath;
        selectedPath.addRoundedRect(selected, 4.5, 4.5);
        painter.setPen(QPen(keyboardFocus_ ? Theme::color(Theme::ColorRole::accent)
                                           : Theme::color(Theme::ColorRole::separator),
                            1.0));
        painter.setBrush(Theme::color(Theme::ColorRole::controlBackground));
        painter.drawPath(selectedPath);
    }

    // Texts come last, or the fill of the chosen segment would cover its own.
    for (int index = 0; index < count; ++index) {
        painter.setPen(isEnabled() ? Theme::color(Theme::ColorRole::primary)
                                   : Theme::color(Theme::ColorRole::tertiary));
        painter.setFont(font());
        const auto text = fontMetrics().elidedText(segments_[index], Qt::ElideRight,
                                                   segmentRect(index).width() - 8);
        painter.drawText(segmentRect(index), Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    for (int index = 0; index < segments_.size(); ++index) {
        if (segmentRect(index).contains(event->position().toPoint())) {
            setCurrentIndex(index);
            return;
        }
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        // At index 0 this asks for -1, which setCurrentIndex refuses, so the choice stops at the
        // ends and does not wrap round.
        setCurrentIndex(current_ - 1);
        break;
    case Qt::Key_Right:
        setCurrentIndex(current_ + 1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SegmentedControl::focusInEvent(QFocusEvent* event) {
    // Set ahead of the base handler, which schedules the repaint that shows the new outline
    // colour.
    keyboardFocus_ =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QWidget::focusInEvent(event);
}

void SegmentedControl::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QWidget::focusOutEvent(event);
}

} // namespace brenlo_app
