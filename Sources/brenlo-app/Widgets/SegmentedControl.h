#pragma once

#include <QStringList>
#include <QWidget>

namespace brenlo_app {

/// A segmented picker: one choice among a few texts, shown side by side in
/// one rounded track (the mode switch, the checksum picker). Arrow keys move
/// the choice while it has the focus, which it takes by a click or a Tab key
/// press only (TabKeyFocus).
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedControl(const QStringList& segments, QWidget* parent = nullptr);

    const QStringList& segments() const { return segments_; }
    int currentIndex() const { return current_; }
    /// Emits currentIndexChanged when the choice changes.
    void setCurrentIndex(int index);
    /// Where a segment is drawn, in the control's coordinates.
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// The focus ring shows only for focus that came from the keyboard.
    bool keyboardFocus_ = false;
    QStringList segments_;
    int current_ = 0;
};

} // namespace brenlo_app
