#pragma once

#include "brenlo-app/Widgets/ScreenFrame.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brenlo_app {

class Card;
class CodeBlock;
class PathField;
class SegmentedControl;
class TranscodeViewModel;

/// The Transcode mode's setup page: the clips, the preset and destination,
/// the look and size, the command preview and the start button.
class TranscodeSetupPage : public PageColumn {
    Q_OBJECT

public:
    explicit TranscodeSetupPage(TranscodeViewModel* viewModel, QWidget* parent = nullptr);

private:
    void refresh();
    void showClips();

    TranscodeViewModel* viewModel_;
    QLabel* clipsHint_;
    QVBoxLayout* clipList_;
    /// The clips the rows show, so the rows are rebuilt only when they change.
    QStringList shownClips_;
    QComboBox* preset_;
    PathField* destination_;
    QCheckBox* applyLUT_;
    QWidget* lutRow_;
    PathField* lutPath_;
    /// Why the LUT switched on cannot be used, and so the batch not start.
    QLabel* lutProblem_;
    SegmentedControl* resolution_;
    Card* previewCard_;
    CodeBlock* preview_;
    QPushButton* start_;
};

} // namespace brenlo_app
