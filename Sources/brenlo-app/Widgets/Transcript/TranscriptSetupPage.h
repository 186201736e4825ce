#pragma once

#include "brenlo-app/Widgets/Transcript/TranscriptPage.h"

#include <QUuid>

#include <filesystem>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brenlo_app {

class PathField;
class SegmentedControl;
class SymbolLabel;

/// The Transcript mode's first page: the clip, how the speakers are found,
/// the on-device analyses, the speech model and the output folder, and
/// "Create Transcript" (the window's default action). Rows of channels and
/// files are made when a row comes or goes, never while its name is typed.
class TranscriptSetupPage : public TranscriptPage {
    Q_OBJECT

public:
    explicit TranscriptSetupPage(TranscriptViewModel* viewModel, QWidget* parent = nullptr);

private:
    QWidget* clipPanel();
    QWidget* speakersPanel();
    QWidget* analysisPanel();
    QWidget* modelPanel();
    QWidget* outputPanel();

    void refresh();
    void showSpeakerRows();
    void showFileRows();
    void showModels();

    PathField* clipPath_;
    SymbolLabel* probing_;
    QWidget* clipBadges_;
    SymbolLabel* channelBadge_;
    SymbolLabel* timecodeBadge_;

    SegmentedControl* modePicker_;
    QWidget* diarizeOptions_;
    QComboBox* numSpeakers_;
    QLabel* speakerCountNote_;
    QWidget* diarizationWarning_;
    QWidget* isoOptions_;
    QLabel* isoHint_;
    QVBoxLayout* speakerRows_;
    std::vector<QUuid> shownSpeakers_;
    QWidget* fileOptions_;
    QVBoxLayout* fileRows_;
    std::vector<QUuid> shownFiles_;

    QCheckBox* readSlate_;
    QCheckBox* appearanceHints_;

    QLabel* modelLabel_;
    QLabel* noModels_;
    QComboBox* modelPicker_;
    std::vector<std::filesystem::path> shownModels_;
    QToolButton* downloadMenu_;
    QWidget* downloading_;
    QLabel* downloadingText_;
    QLabel* downloadStatus_;

    PathField* outputPath_;
    QPushButton* start_;
};

} // namespace brenlo_app
