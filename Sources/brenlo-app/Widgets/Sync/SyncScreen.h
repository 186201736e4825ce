#pragma once

#include "brenlo-app/Core/Sync/SyncViewModel.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace brenlo_app {

class Card;
class PathField;
class RowList;
class SymbolLabel;

/// The Sync mode: one page through which the user chooses the day's media,
/// scans and groups it, reads the groups, saves the report, exports to
/// editorial and writes synced clips; the "New Scan" bar once a scan has a
/// result. Built once; every refresh updates it from the view model. The
/// parts carry object names ("scanButton", "groupedBadge", "groups", the
/// list of camera clips drawn by one view however many there are, ...) for
/// the tests.
class SyncScreen : public ScreenFrame {
    Q_OBJECT

public:
    explicit SyncScreen(AppContext context, QWidget* parent = nullptr);
    SyncScreen(AppContext context, SyncViewModel::Engine engine, QWidget* parent = nullptr);

    bool holdsWork() const override;

private:
    void refresh();
    void showGroups(const SyncResultTexts& results);
    void clearGroups();

    SyncViewModel* viewModel_;
    PathField* mediaField_;
    QPushButton* scan_;
    Card* failure_;
    QLabel* failureText_;
    QWidget* results_;
    Card* grouped_;
    SymbolLabel* badge_;
    SymbolLabel* nothingFound_;
    QLabel* reportStatus_;
    RowList* groups_;
    bool groupsShown_ = false;
    Card* unmatched_;
    QVBoxLayout* unmatchedList_;
    QLabel* exportStatus_;
    SymbolLabel* ffmpegWarning_;
    PathField* outputField_;
    QLabel* muxStatus_;
    QProgressBar* spinner_;
    QLabel* muxProgress_;
    QPushButton* reveal_;
    QPushButton* create_;
};

} // namespace brenlo_app
