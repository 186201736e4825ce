#pragma once

#include "brenlo-app/Widgets/Theme.h"

#include <QAbstractListModel>
#include <QListView>
#include <QString>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// A page's long list (the failed files of an offload, a card's diagnosis, the
// sync groups): one view over a model whose rows are made only while they
// are drawn or read, so 100,000 rows cost little more than the rows in view.
namespace brenlo_app {

/// A run of a drawn line: a symbol, or a text, in a font and a colour.
struct LinePiece {
    /// The symbol's name ("xmark.circle.fill"); empty for a text.
    std::string_view symbol;
    QString text;
    Theme::FontRole font = Theme::FontRole::callout;
    Theme::ColorRole color = Theme::ColorRole::primary;
    bool bold = false;
};

inline LinePiece symbolPiece(std::string_view name, Theme::FontRole font, Theme::ColorRole color) {
    return {name, {}, font, color};
}

inline LinePiece textPiece(QString text, Theme::FontRole font, Theme::ColorRole color,
                           bool bold = false) {
    return {{}, std::move(text), font, color, bold};
}

/// One line of a row: pieces from the left edge, the last of them shortened
/// in the middle when the line is too narrow, and pieces at the right edge.
struct DrawnLine {
    std::vector<LinePiece> leading;
    std::vector<LinePiece> trailing = {};
};

struct DrawnRow {
    std::vector<DrawnLine> lines;
    /// A divider in the gap below the row.
    bool dividerBelow = false;
};

/// The rows of a RowList, made on demand by the page that shows them.
class RowListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using RowMaker = std::function<DrawnRow(int row)>;
    using LineCounter = std::function<int(int row)>;

    explicit RowListModel(QObject* parent = nullptr);

    /// `count` rows made by `makeRow`. `lineCount` tells a row's number of
    /// lines without making it; without one, every row has the first one's.
    void setRows(int count, RowMaker makeRow, LineCounter lineCount = {});
    DrawnRow row(int row) const;
    int lineCount(int row) const;
    /// Every row has as many lines as the first.
    bool uniform() const { return !lineCount_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    /// The display role: the row's texts, its pieces joined by two spaces and
    /// its lines by line feeds.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int count_ = 0;
    RowMaker makeRow_;
    LineCounter lineCount_;
    int firstRowLines_ = 0;
};

/// The list: as tall as its rows up to `maximumHeight`, scrolling inside
/// beyond that, so what follows it on the page stays in reach. Every line is
/// as high as `lineFont` sets it; `rowGap` stands between two rows.
class RowList : public QListView {
    Q_OBJECT

public:
    RowList(Theme::FontRole lineFont, int rowGap, QWidget* parent = nullptr);

    /// Shows `count` rows made by `makeRow` (see RowListModel::setRows).
    void setRows(int count, RowListModel::RowMaker makeRow,
                 RowListModel::LineCounter lineCount = {});
    RowListModel* rows() const { return rows_; }

    /// The height of a row of `lines` lines, its gap below included.
    int rowHeight(int lines) const;
    /// From the top of one line of a row to the top of the next.
    int linePitch() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int maximumHeight = 400;

private:
    RowListModel* rows_;
    int lineHeight_;
    int rowGap_;
};

} // namespace brenlo_app
