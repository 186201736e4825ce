/*
 * Draws the transcript's lines in a single widget and opens a reassign menu by mouse or keyboard.
 * rebuild() copies the lines into rows_ and marks the layout stale; layOut() then works out the
 * row tops for a given width on demand, and painting, hit tests and size queries all go through
 * it. A menu choice is sent to the view model, and the rows here change only when the owner calls
 * relabel() or rebuild().
 */
#include "brenlo-app/Widgets/Transcript/TranscriptPreview.h"

#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/Theme.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <map>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

// The left column and the gap put the words at x = 142.
constexpr int leftWidth = 130;
constexpr int gap = 12;
/// Above and below each entry, the divider between.
constexpr int padding = 6;
constexpr int lineSpacing = 2;
/// The menu button's down arrow after the speaker's name.
const QString menuArrow = QStringLiteral(" ▾");

// Shared by measuring and painting: if the two used different fonts, the clickable speaker area
// would no longer fit the drawn name.
QFont labelFont() {
    auto font = Theme::font(FontRole::caption);
    font.setBold(true);
    return font;
}

} // namespace

TranscriptPreview::TranscriptPreview(TranscriptViewModel* viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel) {
    setObjectName("previewLines");
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not follow a plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The height depends on how the words wrap, so the parent layout has to ask for it per width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

void TranscriptPreview::rebuild() {
    rows_.clear();
    const auto& lines = viewModel_->editedSegments();
    rows_.reserve(lines.size());
    for (const auto& line : lines) {
        rows_.push_back({line.id, viewModel_->lineTimecode(line.start), line.text, line.bucket,
                         viewModel_->displayName(line.bucket)});
    }
    // No real width equals -1, so the next layOut() measures the new rows even at an unchanged
    // width.
    laidOutWidth_ = -1;
    current_ = 0;
    // Asks the parent layout to query the height again, as the new lines may need more or less
    // room.
    updateGeometry();
    update();
}

// Compares the line count, the buckets and their names, but not ids or texts, so replaced lines
// need rebuild() even when their number stays the same.
void TranscriptPreview::relabel() {
    const auto& lines = viewModel_->editedSegments();
    if (lines.size() != rows_.size()) {
        rebuild();
        return;
    }
    // Few buckets, many lines: each bucket's name is asked once.
    std::map<QString, QString> names;
    bool changed = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        auto& row = rows_[index];
        const auto& bucket = lines[index].bucket;
        auto name = names.find(bucket);
        if (name == names.end()) {
            name = names.emplace(bucket, viewModel_->displayName(bucket)).first;
        }
        if (row.bucket != bucket || row.label != name->second) {
            row.bucket = bucket;
            row.label = name->second;
            changed = true;
        }
    }
    // A repaint is enough: a label takes one line whatever it says, so the row heights do not
    // change.
    if (changed) {
        update();
    }
}

// Fills tops_ for one width and remembers that width. Being const, it can serve the size queries;
// the cached members are mutable for that reason.
void TranscriptPreview::layOut(int width) const {
    if (width == laidOutWidth_) {
        return;
    }
    const QFontMetrics timecodeMetrics(Theme::font(FontRole::monospacedCaption));
    const QFontMetrics labelMetrics(labelFont());
    const QFontMetrics textMetrics(Theme::font(FontRole::callout));
    const int left = timecodeMetrics.height() + lineSpacing + labelMetrics.height();
    // Kept at 1 or more for narrow widths: at 100 the sum would be 100 - 130 - 12 = -42.
    const int textWidth = std::max(1, width - leftWidth - gap);
    // One entry more than there are rows, so row N always ends at tops_[N + 1] and tops_.back()
    // exists, as 0, even without rows.
    tops_.resize(rows_.size() + 1);
    int top = 0;
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        tops_[index] = top;
        const auto text = textMetrics.boundingRect(QRect(0, 0, textWidth, 1 << 24),
                                                   Qt::TextWordWrap, rows_[index].text);
        // The taller column sets the height and the last pixel is the divider. With a left block
        // of 30 and words of 48, the entry takes 6 + 48 + 6 + 1 = 61.
        top += padding + std::max(left, text.height()) + padding + 1;
    }
    tops_[rows_.size()] = top;
    laidOutWidth_ = width;
}

// Leaves tops_ laid out for the width that was asked about, which may not be the widget's own.
// Code that reads tops_ for drawing or hit tests therefore calls layOut(width()) first.
int TranscriptPreview::heightForWidth(int width) const {
    layOut(width);
    return tops_.back();
}

// Uses at least 400, so a widget that has not been sized yet does not report the height of very
// narrow, heavily wrapped text.
QSize TranscriptPreview::sizeHint() const {
    const int width = std::max(this->width(), 400);
    return {width, heightForWidth(width)};
}

QSize TranscriptPreview::minimumSizeHint() const {
    return {leftWidth + gap + 80, 0};
}

// The area is as wide as the name with its arrow, up to the left column's 130, so blank space
// beside a short name is not clickable. The row must exist, as at() throws otherwise.
QRect TranscriptPreview::speakerRect(int row) const {
    layOut(width());
    const QFontMetrics timecodeMetrics(Theme::font(FontRole::monospacedCaption));
    const QFontMetrics labelMetrics(labelFont());
    const auto& label = rows_.at(static_cast<std::size_t>(row)).label;
    const int labelWidth = std::min(leftWidth, labelMetrics.horizontalAdvance(label + menuArrow));
    return {0,
            tops_[static_cast<std::size_t>(row)] + padding + timecodeMetrics.height() + lineSpacing,
            labelWidth, labelMetrics.height()};
}

// Finds the first top below the point and steps back one row. With tops 0, 61 and 110, y = 60
// gives row 0 and y = 61 gives row 1; y = 110 or a negative y gives -1.
int TranscriptPreview::rowAt(const QPoint& point) const {
    layOut(width());
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), point.y());
    if (after == tops_.begin() || after == tops_.end()) {
        return -1;
    }
    return static_cast<int>(after - tops_.begin()) - 1;
}

QMenu* TranscriptPreview::openMenu(int row) {
    const auto& line = rows_.at(static_cast<std::size_t>(row));
    auto* menu = new QMenu(this);
    menu->setObjectName("reassignMenu");
    // The menu deletes itself once closed, so callers may use the returned pointer only while it
    // is open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& bucket : viewModel_->assignableBuckets()) {
        auto* action = menu->addAction(viewModel_->displayName(bucket));
        // The id and bucket are captured by value because popup() returns at once and rows_ may be
        // rebuilt while the menu is open.
        connect(
            action, &QAction::triggered, viewModel_,
            [viewModel = viewModel_, id = line.id, bucket] { viewModel->reassign(id, bucket); });
    }
    menu->popup(mapToGlobal(speakerRect(row).bottomLeft()));
    return menu;
}

void TranscriptPreview::paintEvent(QPaintEvent* event) {
    layOut(width());
    QPainter painter(this);
    const auto timecodeFont = Theme::font(FontRole::monospacedCaption);
    const auto nameFont = labelFont();
    const auto textFont = Theme::font(FontRole::callout);
    const QFontMetrics timecodeMetrics(timecodeFont);
    const QFontMetrics labelMetrics(nameFont);
    const int textLeft = leftWidth + gap;
    const int textWidth = std::max(1, width() - textLeft);

    // Only the entries the repaint reaches.
    const auto exposed = event->rect();
    // The same search as in rowAt(), so a row that starts above the exposed area but reaches into
    // it is drawn too.
    auto first = std::upper_bound(tops_.begin(), tops_.end(), exposed.top());
    std::size_t index =
        first == tops_.begin() ? 0 : static_cast<std::size_t>(first - tops_.begin()) - 1;
    for (; index < rows_.size() && tops_[index] <= exposed.bottom(); ++index) {
        const auto& row = rows_[index];
        const int top = tops_[index] + padding;
        const int bottom = tops_[index + 1];

        painter.setFont(timecodeFont);
        painter.setPen(Theme::color(ColorRole::secondary));
        painter.drawText(QRect(0, top, leftWidth, timecodeMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, row.timecode);

        painter.setFont(nameFont);
        painter.setPen(Theme::color(ColorRole::accent));
        const auto speaker = speakerRect(static_cast<int>(index));
        // The arrow's width is taken off before shortening, so a long name loses its end but keeps
        // the arrow, and both fit the width speakerRect() allows.
        const auto name = labelMetrics.elidedText(
            row.label, Qt::ElideRight, leftWidth - labelMetrics.horizontalAdvance(menuArrow));
        painter.drawText(speaker, Qt::AlignLeft | Qt::AlignVCenter, name + menuArrow);

        painter.setFont(textFont);
        painter.setPen(Theme::color(ColorRole::primary));
        painter.drawText(QRect(textLeft, top, textWidth, bottom - top),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, row.text);

        // Fills the one pixel that layOut() adds below the padding.
        painter.fillRect(QRect(0, bottom - 1, width(), 1), Theme::color(ColorRole::separator));
        if (hasFocus() && static_cast<int>(index) == current_) {
            painter.setPen(QPen(Theme::color(ColorRole::accent), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(speaker).adjusted(-3.5, -1.5, 3.5, 1.5), 4, 4);
        }
    }
}

void TranscriptPreview::mousePressEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0 &&
        speakerRect(row).contains(event->position().toPoint())) {
        // The keyboard continues from the clicked line. The page is not scrolled, since the line
        // is already under the pointer.
        current_ = row;
        openMenu(row);
        return;
    }
    QWidget::mousePressEvent(event);
}

void TranscriptPreview::mouseMoveEvent(QMouseEvent* event) {
    const auto point = event->position().toPoint();
    const int row = rowAt(point);
    // The row is checked first because speakerRect() throws for -1.
    setCursor(row >= 0 && speakerRect(row).contains(point) ? Qt::PointingHandCursor
                                                           : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// Takes rows past either end, as the arrow keys pass current_ - 1 or + 1 unchecked, and holds them
// at the first or last row. The empty case must leave first: std::clamp needs its upper bound,
// here -1, not to be below 0.
void TranscriptPreview::setCurrentRow(int row) {
    if (rows_.empty()) {
        return;
    }
    current_ = std::clamp(row, 0, rowCount() - 1);
    layOut(width());
    // The page scrolls as a whole: bring the line into the page's view.
    for (auto* ancestor = parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
            const auto top =
                mapTo(area->widget(), QPoint(0, tops_[static_cast<std::size_t>(current_)]));
            const int height = tops_[static_cast<std::size_t>(current_) + 1] -
                               tops_[static_cast<std::size_t>(current_)];
            // Aims at the row's middle with a margin of half its height plus 20. A row at 200 of
            // height 61 gives y = 230 and margin 50, so 180 to 280 is brought into view where the
            // area is tall enough.
            area->ensureVisible(top.x(), top.y() + height / 2, 0, height / 2 + 20);
            break;
        }
    }
    update();
}

void TranscriptPreview::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(current_ - 1);
        return;
    case Qt::Key_Down:
        setCurrentRow(current_ + 1);
        return;
    case Qt::Key_Home:
        setCurrentRow(0);
        return;
    case Qt::Key_End:
        setCurrentRow(rowCount() - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Menu:
        // Without rows there is no line to open, and the key goes on to the base class.
        if (!rows_.empty()) {
            openMenu(current_);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TranscriptPreview::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring around the current speaker is drawn only with focus, so gaining or losing it needs
    // a repaint.
    update();
}

void TranscriptPreview::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TranscriptPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The height may differ at a width not laid out yet, so the parent layout is asked to query it
    // again. If it has already asked for this width, nothing more is needed.
    if (laidOutWidth_ != width()) {
        updateGeometry();
    }
}

} // namespace brenlo_app
