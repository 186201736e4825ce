/*
 * Draws a long list whose rows are produced by a callback instead of being stored. The model keeps
 * the row count and the callbacks, the view takes its height from line counts, and the delegate
 * asks the model for each row as it paints it. Sizing and painting both build on the same line
 * pitch, so a row's reserved height and its drawn lines agree only while the counted lines equal
 * the lines the callback makes. Setting new rows resets the model first and then renews the view's
 * layout hints.
 */
#include "brenlo-app/Widgets/RowList.h"

#include "brenlo-app/Widgets/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace brenlo_app {
namespace {

/// Between two pieces of a line, as between a symbol and its text.
constexpr int pieceGap = 5;
/// Between two lines of a row.
constexpr int lineGap = 4;

// Measuring and drawing both take the font from here, so a bold text is measured in bold and not
// cut short by a width found for the regular weight.
QFont fontOf(const LinePiece& piece) {
    auto font = Theme::font(piece.font);
    font.setBold(piece.bold);
    return font;
}

/// Draws the rows the view shows, each made as it is drawn.
class RowDelegate : public QStyledItemDelegate {
public:
    explicit RowDelegate(RowList* list) : QStyledItemDelegate(list), list_(list) {}

    // The height comes from the line count alone, so with a line counter set a row is laid out
    // without being made.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.rect.width(), list_->rowHeight(list_->rows()->lineCount(index.row()))};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The row is made anew at each paint and dropped afterwards, so the callback should stay
        // cheap and give the same row for the same index.
        const auto row = list_->rows()->row(index.row());
        const int pitch = list_->linePitch();
        QRect line(option.rect.left(), option.rect.top(), option.rect.width(), pitch - lineGap);
        painter->save();
        for (const auto& drawn : row.lines) {
            paintLine(*painter, drawn, line);
            line.translate(0, pitch);
        }
        if (row.dividerBelow) {
            const int gapMiddle = (line.top() - lineGap + option.rect.bottom()) / 2;
            painter->fillRect(QRect(option.rect.left(), gapMiddle, option.rect.width(), 1),
                              Theme::color(Theme::ColorRole::separator));
        }
        painter->restore();
    }

private:
    /// The width a piece takes whole.
    static int widthOf(const LinePiece& piece) {
        // Matches the square that Symbols::pixmap draws, a quarter wider than the text size: 16
        // pixels for a size of 13.
        if (!piece.symbol.empty()) {
            return Theme::font(piece.font).pixelSize() * 5 / 4;
        }
        // Rounded up, since a width cut to whole pixels would be a little too small for its own
        // text.
        return static_cast<int>(
            std::ceil(QFontMetricsF(fontOf(piece)).horizontalAdvance(piece.text)));
    }

    void paintPiece(QPainter& painter, const LinePiece& piece, const QRect& box) const {
        if (!piece.symbol.empty()) {
            const auto& symbol = symbolOf(piece);
            const int side = Theme::font(piece.font).pixelSize() * 5 / 4;
            painter.drawPixmap(box.left(), box.top() + (box.height() - side) / 2, symbol);
            return;
        }
        // A text wider than its box loses its middle, so the start and the end of a file name stay
        // readable.
        const auto font = fontOf(piece);
        painter.setFont(font);
        painter.setPen(Theme::color(piece.color));
        const auto text =
            widthOf(piece) <= box.width()
                ? piece.text
                : QFontMetrics(font).elidedText(piece.text, Qt::ElideMiddle, box.width());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    void paintLine(QPainter& painter, const DrawnLine& line, QRect box) const {
        // QRect::right() is the last pixel inside the box, so one more gives the exclusive edge
        // that the widths are taken from.
        int right = box.right() + 1;
        // Trailing pieces are placed first and from the last to the first, which keeps their order
        // on screen and leaves the leading pieces what remains. In a box 300 wide, one trailing
        // piece of 40 moves the edge to 255.
        for (auto piece = line.trailing.rbegin(); piece != line.trailing.rend(); ++piece) {
            const int width = widthOf(*piece);
            paintPiece(painter, *piece, QRect(right - width, box.top(), width, box.height()));
            right -= width + pieceGap;
        }
        int left = box.left();
        for (std::size_t index = 0; index < line.leading.size() && left < right; ++index) {
            const auto& piece = line.leading[index];
            const bool last = index + 1 == line.leading.size();
            // The last leading piece takes all the room left, and an earlier one is held to it, so
            // leading text is shortened before it reaches the trailing pieces.
            const int width = last ? right - left : std::min(widthOf(piece), right - left);
            paintPiece(painter, piece, QRect(left, box.top(), width, box.height()));
            left += width + pieceGap;
        }
    }

    /// Few symbols in few colours make every row: each is drawn once.
    const QPixmap& symbolOf(const LinePiece& piece) const {
        const auto color = Theme::color(piece.color);
        const int size = Theme::font(piece.font).pixelSize();
        // The key owns a copy of the name, because the piece holds only a view of it. Colour and
        // size belong to the key too, so a changed theme colour gets a pixmap of its own.
        const auto key = std::make_tuple(std::string(piece.symbol), color.rgba(), size);
        auto found = symbols_.find(key);
        if (found == symbols_.end()) {
            found = symbols_.emplace(key, Symbols::pixmap(piece.symbol, color, size)).first;
        }
        return found->second;
    }

    RowList* list_;
    mutable std::map<std::tuple<std::string, QRgb, int>, QPixmap> symbols_;
};

} // namespace

RowListModel::RowListModel(QObject* parent) : QAbstractListModel(parent) {}

void RowListModel::setRows(int count, RowMaker makeRow, LineCounter lineCount) {
    beginResetModel();
    count_ = count;
    makeRow_ = std::move(makeRow);
    lineCount_ = std::move(lineCount);
    // Without a counter the first row is made once here to learn the line count for all rows; an
    // empty list never calls the callback.
    firstRowLines_ = count > 0 && !lineCount_ ? static_cast<int>(makeRow_(0).lines.size()) : 0;
    endResetModel();
}

DrawnRow RowListModel::row(int row) const {
    return row >= 0 && row < count_ ? makeRow_(row) : DrawnRow{};
}

// Unlike row(), this does not check the range, so a counter must only be asked about rows that
// exist.
int RowListModel::lineCount(int row) const {
    return lineCount_ ? lineCount_(row) : firstRowLines_;
}

int RowListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    QStringList lines;
    for (const auto& line : row(index.row()).lines) {
        QStringList texts;
        for (const auto* pieces : {&line.leading, &line.trailing}) {
            for (const auto& piece : *pieces) {
                if (piece.symbol.empty()) {
                    texts.append(piece.text);
                }
            }
        }
        lines.append(texts.join("  "));
    }
    return lines.join('\n');
}

RowList::RowList(Theme::FontRole lineFont, int rowGap, QWidget* parent)
    : QListView(parent), rows_(new RowListModel(this)),
      lineHeight_(QFontMetrics(Theme::font(lineFont)).height()), rowGap_(rowGap) {
    setModel(rows_);
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Labels before it took no focus: neither does the list, so the Tab key
    // goes from control to control as before.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The layout gives the list exactly the height of its size hint, which makes updateGeometry()
    // necessary after each change of rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
}

void RowList::setRows(int count, RowListModel::RowMaker makeRow,
                      RowListModel::LineCounter lineCount) {
    rows_->setRows(count, std::move(makeRow), std::move(lineCount));
    // Read after the model has its new counter. With uniform sizes the view may measure one row
    // and use that height for all, which would misplace rows of differing line counts.
    setUniformItemSizes(rows_->uniform());
    updateGeometry();
}

int RowList::linePitch() const {
    return lineHeight_ + lineGap;
}

int RowList::rowHeight(int lines) const {
    return lines * (lineHeight_ + lineGap) - lineGap + rowGap_;
}

QSize RowList::sizeHint() const {
    // Only as many rows are measured as the height can show.
    int height = 0;
    // With rows of 57, seven add up to 399, so an eighth is still measured; the 456 is then cut to
    // 400. An empty list has no height.
    for (int row = 0; row < rows_->rowCount() && height < maximumHeight; ++row) {
        height += rowHeight(rows_->lineCount(row));
    }
    return {QListView::sizeHint().width(), std::min(height, maximumHeight)};
}

// A width of zero lets the page become narrower than the texts, which are then shortened as they
// are drawn.
QSize RowList::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

} // namespace brenlo_app
