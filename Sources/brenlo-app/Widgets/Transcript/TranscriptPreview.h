#pragma once

#include <QString>
#include <QUuid>
#include <QWidget>

#include <vector>

class QMenu;

namespace brenlo_app {

class TranscriptViewModel;

/// The finished page's preview: one entry per line of the transcript (its
/// time of day and speaker on the left, its words on the right, a divider
/// below), drawn by one widget, so a transcript of thousands of lines is
/// laid out once per run and a rename only repaints. A click on a line's
/// speaker opens the menu that moves the line to another speaker; the menu
/// is made when it opens. From the keyboard, the arrow keys pick a line and
/// Return or Space opens its menu.
class TranscriptPreview : public QWidget {
    Q_OBJECT

public:
    explicit TranscriptPreview(TranscriptViewModel* viewModel, QWidget* parent = nullptr);

    /// Takes the view model's lines anew (a run finished).
    void rebuild();
    /// Takes the lines' buckets and names anew; repaints when one changed.
    void relabel();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    QString timecode(int row) const { return rows_.at(static_cast<std::size_t>(row)).timecode; }
    QString speaker(int row) const { return rows_.at(static_cast<std::size_t>(row)).label; }
    QString text(int row) const { return rows_.at(static_cast<std::size_t>(row)).text; }
    /// Where the row's speaker is drawn; a click there opens its menu.
    QRect speakerRect(int row) const;
    /// Opens the row's menu at its speaker: one entry per assignable bucket.
    QMenu* openMenu(int row);
    /// The line the keyboard is on.
    int currentRow() const { return current_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Row {
        QUuid id;
        QString timecode;
        QString text;
        QString bucket;
        QString label;
    };

    /// Lays the rows out for `width` (kept until the width or the rows change).
    void layOut(int width) const;
    int rowAt(const QPoint& point) const;
    /// Makes `row` the keyboard's line and scrolls it into view.
    void setCurrentRow(int row);

    TranscriptViewModel* viewModel_;
    std::vector<Row> rows_;
    mutable int laidOutWidth_ = -1;
    /// The top of every row, and the bottom of the last.
    mutable std::vector<int> tops_;
    int current_ = 0;
};

} // namespace brenlo_app
