#pragma once

#include "brenlo-app/Core/Offload/OffloadDisplay.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brenlo_app {

class OffloadViewModel;
class PathField;
class SegmentedControl;
class SymbolLabel;

/// One backup folder of the drives panel: its name, its full path and a
/// remove button ("removeButton").
class DriveRow : public QWidget {
    Q_OBJECT

public:
    explicit DriveRow(const DriveDisplay& drive, QWidget* parent = nullptr);

    QToolButton* removeButton() const { return remove_; }

private:
    QToolButton* remove_;
};

/// The Offload mode's first page: the card, the backup drives, the reel
/// name and checksum, and the start button (the window's default action).
/// Its controls carry object names ("chooseButton", "cardFormatBadge",
/// "driveRow", "reelNameField", "startButton", ...) for the tests.
class OffloadSetupPage : public PageColumn {
    Q_OBJECT

public:
    explicit OffloadSetupPage(OffloadViewModel* viewModel, QWidget* parent = nullptr);

private:
    void refresh();
    void showDrives(const std::vector<DriveDisplay>& drives);

    OffloadViewModel* viewModel_;
    PathField* sourcePath_;
    QPushButton* choose_;
    SymbolLabel* scanning_;
    QWidget* scanBadgeRow_;
    /// The camera format, file count and size of the scanned card.
    std::vector<SymbolLabel*> scanBadges_;
    QLabel* drivesHint_;
    QVBoxLayout* driveList_;
    std::vector<DriveDisplay> shownDrives_;
    QPushButton* addDrive_;
    QLineEdit* reelName_;
    SegmentedControl* checksum_;
    SymbolLabel* oneDriveWarning_;
    SymbolLabel* startBlocker_;
    QPushButton* start_;
};

} // namespace brenlo_app
