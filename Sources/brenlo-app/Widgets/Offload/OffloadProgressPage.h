#pragma once

#include "brenlo-app/Widgets/ScreenFrame.h"

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace brenlo_app {

class ElidedLabel;
class OffloadViewModel;
class SymbolLabel;

/// The Offload mode's page while the offload runs: the phase, the share of
/// bytes done, the file in hand, the counts, and "Cancel". Its parts carry
/// object names ("phaseLabel", "progressBar", "filesBadge", "cancelButton",
/// ...) for the tests.
class OffloadProgressPage : public PageColumn {
    Q_OBJECT

public:
    explicit OffloadProgressPage(OffloadViewModel* viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    OffloadViewModel* viewModel_;
    QLabel* phase_;
    QLabel* percent_;
    QProgressBar* bar_;
    ElidedLabel* currentFile_;
    QWidget* badgeRow_;
    /// Files done of all, bytes done of all, and the drives.
    std::vector<SymbolLabel*> badges_;
    QPushButton* cancel_;
};

} // namespace brenlo_app
