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
/// bytes done, the file in hand, the counts, and "Cancel".
class OffloadProgressPage : public PageColumn {
    Q_OBJECT

public:
    explicit OffloadProgressPage(OffloadViewModel* viewModel, QWidget* parent = nullptr);

    QLabel* phaseLabel() const { return phase_; }
    QLabel* percentLabel() const { return percent_; }
    QProgressBar* bar() const { return bar_; }
    ElidedLabel* currentFile() const { return currentFile_; }
    /// Files done of all, bytes done of all, and the drives.
    const std::vector<SymbolLabel*>& badges() const { return badges_; }
    QWidget* badgeRow() const { return badgeRow_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void refresh();

    OffloadViewModel* viewModel_;
    QLabel* phase_;
    QLabel* percent_;
    QProgressBar* bar_;
    ElidedLabel* currentFile_;
    QWidget* badgeRow_;
    std::vector<SymbolLabel*> badges_;
    QPushButton* cancel_;
};

} // namespace brenlo_app
