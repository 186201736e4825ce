/*
 * Builds the form for a new transcript and keeps it in step with the view model. The constructor
 * makes the panels from top to bottom, each wiring its own controls to the view model, and then
 * calls refresh; later calls come from the view model's changed signal. Most controls are made
 * once and then updated or hidden. The speaker rows, file rows and model entries follow lists, so
 * the page keeps a copy of what it last showed and makes them again when that differs. Handlers
 * listen to signals for user input where possible, so showing a value does not send it back.
 */
#include "brenlo-app/Widgets/Transcript/TranscriptSetupPage.h"

#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Core/Transcript/TranscriptTexts.h"
#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/SegmentedControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using SpeakerMode = TranscriptViewModel::SpeakerMode;
using Stage = TranscriptViewModel::Stage;
using Theme::ColorRole;
using Theme::FontRole;

// The size is passed along because a string_view need not end in a zero byte. The bytes are
// decoded as UTF-8 into a string of its own, so the view may go away afterwards.
QString text(std::string_view raw) {
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Installs the layout on the owner, which from then on owns it. The margins are zero so that a
// nested group lines up with the panel around it.
QVBoxLayout* column(QWidget* owner, int spacing = 10) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

/// The rows' ids, in order: rows are made again only when these change.
template <typename Row>
std::vector<QUuid> idsOf(const std::vector<Row>& rows) {
    // Names and switches are left out on purpose: typing in a row changes its name but not its id,
    // so the field being typed in is not replaced.
    std::vector<QUuid> ids;
    for (const auto& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

QLineEdit* nameField(const QString& name, int maximumWidth) {
    auto* field = new QLineEdit(name);
    // The update loops find the field in its row by this object name, so the two must stay the
    // same.
    field->setObjectName("name");
    field->setPlaceholderText("Name");
    field->setMaximumWidth(maximumWidth);
    return field;
}

/// A checkbox with a caption under its title.
QWidget* option(QCheckBox* box, const QString& caption) {
    auto* holder = new QWidget;
    auto* layout = column(holder, 1);
    layout->addWidget(box);
    auto* note = fixedTextLabel(caption, FontRole::caption, ColorRole::secondary);
    // Under the title, past the box.
    note->setContentsMargins(22, 0, 0, 0);
    layout->addWidget(note);
    return holder;
}

} // namespace

// The order of the add calls is the order on the page. All panels must exist before refresh runs,
// since refresh uses the pointers that the panel functions store.
TranscriptSetupPage::TranscriptSetupPage(TranscriptViewModel* viewModel, QWidget* parent)
    : TranscriptPage(viewModel, parent) {
    add(clipPanel());
    add(speakersPanel());
    add(analysisPanel());
    add(modelPanel());
    add(outputPanel());

    start_ = makeProminentButton("Create Transcript", "text.bubble.fill");
    start_->setObjectName("createTranscript");
    start_->setMinimumWidth(150);
    addActionRow(start_);
    connect(start_, &QPushButton::clicked, viewModel_, &TranscriptViewModel::start);

    connect(viewModel_, &TranscriptViewModel::changed, this, &TranscriptSetupPage::refresh);
    refresh();
}

// Makes the clip's path row and, below it, two things that take turns: the probing line while the
// clip is read and the badges once there are results. Refresh switches between them.
QWidget* TranscriptSetupPage::clipPanel() {
    auto* panel = new Card("Clip", "film");
    auto* row = new QHBoxLayout;
    clipPath_ = pathField({});
    clipPath_->setObjectName("clipPath");
    auto* choose = makeButton("Choose…");
    choose->setObjectName("chooseClip");
    row->addWidget(clipPath_, 1);
    row->addWidget(choose);
    panel->content()->addLayout(row);
    connect(choose, &QPushButton::clicked, viewModel_, &TranscriptViewModel::chooseInput);

    probing_ = new SymbolLabel("waveform", "Reading audio tracks & timecode…", FontRole::callout,
                               ColorRole::secondary);
    probing_->setObjectName("probing");
    panel->content()->addWidget(probing_);
    channelBadge_ = statBadge({}, "waveform");
    channelBadge_->setObjectName("channelBadge");
    timecodeBadge_ = statBadge({}, "timer");
    timecodeBadge_->setObjectName("timecodeBadge");
    // One widget around both badges lets refresh show or hide them with a single call.
    clipBadges_ = new QWidget;
    clipBadges_->setLayout(badgeRow({channelBadge_, timecodeBadge_}));
    panel->content()->addWidget(clipBadges_);
    return panel;
}

// Builds the options of all three speaker modes at once, each in its own widget, and leaves it to
// refresh to show the one that fits the mode. Switching modes therefore keeps the controls and
// their contents.
QWidget* TranscriptSetupPage::speakersPanel() {
    auto* panel = new Card("Speakers", "person.2.wave.2");
    QStringList modes;
    // The segments are added in the order of allCases, so a segment's index can be turned back
    // into its mode by position. Adding a mode to the enum's cases adds a segment here, but its
    // options need a widget and a line in refresh.
    for (const auto mode : DITKit::allCases<SpeakerMode>) {
        modes << text(DITKit::rawValue(mode));
    }
    modePicker_ = new SegmentedControl(modes);
    modePicker_->setObjectName("speakerMode");
    modePicker_->setAccessibleName("How to find speakers");
    modePicker_->setMaximumWidth(420);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(plainLabel("How to find speakers", FontRole::body, ColorRole::primary));
    modeRow->addWidget(modePicker_, 1);
    modeRow->addStretch(0);
    panel->content()->addLayout(modeRow);
    connect(modePicker_, &SegmentedControl::currentIndexChanged, viewModel_, [this](int index) {
        viewModel_->setSpeakerMode(
            DITKit::allCases<SpeakerMode>.at(static_cast<std::size_t>(index)));
    });

    // "Auto-detect"
    diarizeOptions_ = new QWidget;
    auto* diarize = column(diarizeOptions_);
    diarize->addWidget(fixedTextLabel(
        "Counts the people on camera, separates their voices, and labels them Speaker 1…N in "
        "order of appearance — automatically. Best when there's one mixed track instead of a "
        "mic per person.",
        FontRole::caption, ColorRole::secondary));
    auto* countRow = new QHBoxLayout;
    auto* countLabel = plainLabel("Number of people", FontRole::body, ColorRole::primary);
    countLabel->setFixedWidth(130);
    countRow->addWidget(countLabel);
    numSpeakers_ = new QComboBox;
    numSpeakers_->setObjectName("numSpeakers");
    numSpeakers_->setAccessibleName("Number of people");
    // The position in this list is itself the number passed on: picking the fourth entry, index 3,
    // calls setNumSpeakers(3), and refresh selects index 3 for a stored 3. Reordering the choices
    // would change what they mean.
    for (const auto& choice : TranscriptText::speakerCountChoices()) {
        numSpeakers_->addItem(choice);
    }
    numSpeakers_->setFixedWidth(150);
    countRow->addWidget(numSpeakers_);
    countRow->addStretch(1);
    diarize->addLayout(countRow);
    connect(numSpeakers_, &QComboBox::activated, viewModel_,
            [this](int index) { viewModel_->setNumSpeakers(index); });
    speakerCountNote_ = plainLabel({}, FontRole::caption2, ColorRole::secondary);
    speakerCountNote_->setObjectName("speakerCountNote");
    speakerCountNote_->setWordWrap(true);
    diarize->addWidget(speakerCountNote_);
    auto* warning = new QHBoxLayout;
    warning->setSpacing(5);
    warning->addWidget(
        new SymbolLabel("exclamationmark.triangle.fill", {}, FontRole::caption, ColorRole::orange),
        0, Qt::AlignTop);
    warning->addWidget(
        fixedTextLabel(TranscriptText::diarizationNotSetUp(), FontRole::caption, ColorRole::orange),
        1);
    // A layout cannot be hidden, so the icon and text are put in a widget. Setting the layout on
    // it also makes it the parent of both labels.
    diarizationWarning_ = new QWidget;
    diarizationWarning_->setObjectName("diarizationWarning");
    diarizationWarning_->setLayout(warning);
    warning->setContentsMargins(0, 0, 0, 0);
    diarize->addWidget(diarizationWarning_);
    panel->content()->addWidget(diarizeOptions_);

    // "ISO channels"
    isoOptions_ = new QWidget;
    auto* iso = column(isoOptions_, 6);
    isoHint_ = fixedTextLabel(
        "Pick a clip with multiple audio channels (one mic per person), then name each below.",
        FontRole::caption, ColorRole::secondary);
    isoHint_->setObjectName("isoHint");
    iso->addWidget(isoHint_);
    // Stays empty until showSpeakerRows fills it, one row per speaker and nothing else, because
    // rows are later looked up by their position.
    speakerRows_ = new QVBoxLayout;
    speakerRows_->setContentsMargins(0, 0, 0, 0);
    speakerRows_->setSpacing(6);
    iso->addLayout(speakerRows_);
    panel->content()->addWidget(isoOptions_);

    // "Separate files"
    fileOptions_ = new QWidget;
    auto* files = column(fileOptions_, 6);
    files->addWidget(fixedTextLabel("Add one audio file per person (e.g. ISO WAVs from the sound "
                                    "mixer). Each file = one speaker.",
                                    FontRole::caption, ColorRole::secondary));
    // Like the speaker rows, this layout must hold file rows alone; the button for adding files is
    // therefore placed in the outer layout.
    fileRows_ = new QVBoxLayout;
    fileRows_->setContentsMargins(0, 0, 0, 0);
    fileRows_->setSpacing(6);
    files->addLayout(fileRows_);
    auto* add = makeButton("Add Audio Files…", "plus");
    add->setObjectName("addFiles");
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    files->addLayout(addRow);
    connect(add, &QPushButton::clicked, viewModel_, &TranscriptViewModel::addFiles);
    panel->content()->addWidget(fileOptions_);
    return panel;
}

// Makes the two optional analysis steps as checkboxes with explanations. Their state is not read
// from the boxes at the start of a run; each click passes it to the view model.
QWidget* TranscriptSetupPage::analysisPanel() {
    auto* panel = new Card("Analysis (on-device)", "sparkles");
    readSlate_ = new QCheckBox("Read the slate");
    readSlate_->setObjectName("readSlate");
    panel->content()->addWidget(option(
        readSlate_, "OCR the clapperboard from the clip head — Scene / Take / Roll / Director."));
    appearanceHints_ = new QCheckBox("Appearance hints per speaker");
    appearanceHints_->setObjectName("appearanceHints");
    panel->content()->addWidget(
        option(appearanceHints_, "Sample a frame while each speaker talks and note the person on "
                                 "camera (e.g. “in blue”) for you to confirm."));
    panel->content()->addWidget(fixedTextLabel(
        "All analysis runs locally with OpenCV and Tesseract — nothing leaves this computer.",
        FontRole::caption2, ColorRole::tertiary));
    // The signal clicked is sent for the user's clicks and not for setChecked, so refresh can set
    // both boxes without blocking their signals.
    connect(readSlate_, &QCheckBox::clicked, viewModel_, &TranscriptViewModel::setReadSlate);
    connect(appearanceHints_, &QCheckBox::clicked, viewModel_,
            &TranscriptViewModel::setAppearanceHints);
    return panel;
}

// Makes the row for choosing, downloading and finding speech models, with the download result
// below. Several widgets share the row as alternatives: the picker or the notice that there are no
// models, and the download menu or the busy indicator.
QWidget* TranscriptSetupPage::modelPanel() {
    auto* panel = new Card("Speech Model", "waveform.and.person.filled");
    auto* row = new QHBoxLayout;
    modelLabel_ = plainLabel("Model", FontRole::body, ColorRole::primary);
    row->addWidget(modelLabel_);
    noModels_ = plainLabel("No models installed.", FontRole::callout, ColorRole::orange);
    noModels_->setObjectName("noModels");
    row->addWidget(noModels_);
    modelPicker_ = new QComboBox;
    modelPicker_->setObjectName("modelPicker");
    modelPicker_->setAccessibleName("Model");
    modelPicker_->setMaximumWidth(240);
    modelPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(modelPicker_);
    // The index is looked up in shownModels_, the list the entries were made from, and not in the
    // view model's list, which may have changed since. The check drops -1 and positions past the
    // end.
    connect(modelPicker_, &QComboBox::activated, viewModel_, [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < shownModels_.size()) {
            viewModel_->setSelectedModel(shownModels_[static_cast<std::size_t>(index)]);
        }
    });
    row->addStretch(1);

    downloadMenu_ = new QToolButton;
    downloadMenu_->setObjectName("downloadMenu");
    downloadMenu_->setText("Download more…");
    // With InstantPopup a press opens the menu straight away; the button has no action of its own.
    downloadMenu_->setPopupMode(QToolButton::InstantPopup);
    downloadMenu_->setFixedWidth(150);
    auto* menu = new QMenu(downloadMenu_);
    // The title is what the menu shows, while the model is what gets downloaded. Each action keeps
    // its own copy of the model, since the loop variable is gone when the action is triggered.
    for (const auto& choice : TranscriptText::downloadChoices()) {
        auto* action = menu->addAction(choice.title);
        connect(action, &QAction::triggered, viewModel_,
                [this, model = choice.model] { viewModel_->downloadModel(model); });
    }
    downloadMenu_->setMenu(menu);
    row->addWidget(downloadMenu_);

    downloading_ = new QWidget;
    downloading_->setObjectName("downloading");
    auto* downloadingRow = new QHBoxLayout(downloading_);
    downloadingRow->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    // An empty range from 0 to 0 makes Qt draw a moving busy indicator instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    downloadingRow->addWidget(spinner);
    downloadingText_ = plainLabel({}, FontRole::caption, ColorRole::secondary);
    downloadingRow->addWidget(downloadingText_);
    row->addWidget(downloading_);

    auto* reveal = makeSymbolButton("folder", ColorRole::secondary);
    reveal->setObjectName("revealModels");
    reveal->setToolTip("Show the models folder");
    row->addWidget(reveal);
    connect(reveal, &QToolButton::clicked, viewModel_, &TranscriptViewModel::revealModelsFolder);
    panel->content()->addLayout(row);
    // The server's and the system's own words may be in it: never markup.
    downloadStatus_ = plainLabel({}, FontRole::caption, ColorRole::red);
    downloadStatus_->setObjectName("downloadStatus");
    downloadStatus_->setWordWrap(true);
    downloadStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel->content()->addWidget(downloadStatus_);
    panel->content()->addWidget(fixedTextLabel("Bigger models are more accurate on noisy "
                                               "production audio but slower. base.en is the fast "
                                               "default.",
                                               FontRole::caption2, ColorRole::tertiary));
    return panel;
}

// Makes the destination row. The field is for display: the folder is chosen through the view
// model, and refresh then writes the path.
QWidget* TranscriptSetupPage::outputPanel() {
    auto* panel = new Card("Output", "doc.richtext");
    auto* row = new QHBoxLayout;
    outputPath_ = pathField({});
    outputPath_->setObjectName("outputPath");
    auto* choose = makeButton("Choose…");
    choose->setObjectName("chooseOutput");
    row->addWidget(outputPath_, 1);
    row->addWidget(choose);
    panel->content()->addLayout(row);
    connect(choose, &QPushButton::clicked, viewModel_, &TranscriptViewModel::chooseOutput);
    panel->content()->addWidget(fixedTextLabel("Produces a two-column Word document: time-of-day "
                                               "timecode + speaker on the left, dialogue on the "
                                               "right.",
                                               FontRole::caption, ColorRole::secondary));
    return panel;
}

// Copies the view model's whole state into the page, whatever changed, so it must be cheap and
// harmless to repeat. The list helpers keep it so by making rows and entries again only for a
// changed list.
void TranscriptSetupPage::refresh() {
    const auto& input = viewModel_->input();
    // Shows the file name without its folder, unlike the output path below, which is shown in
    // full.
    clipPath_->setText(input ? pathText(input->filename()) : QString("No clip selected"));
    const bool probing = viewModel_->stage() == Stage::probing;
    probing_->setVisible(probing);
    // The badges need both a chosen clip and a finished probe. Their texts are set below even
    // while they are hidden, so they are up to date when they appear.
    clipBadges_->setVisible(!probing && input.has_value());
    channelBadge_->setText(TranscriptText::channelBadge(viewModel_->channelCount()));
    timecodeBadge_->setText(TranscriptText::startTCBadge(viewModel_->detectedTC()));

    const auto mode = viewModel_->speakerMode();
    // The mode's numeric value is used as the segment's index, so the enum must count from 0 in
    // the order of allCases. With that, the third case has value 2 and selects the third segment.
    modePicker_->setCurrentIndex(static_cast<int>(mode));
    diarizeOptions_->setVisible(mode == SpeakerMode::diarize);
    isoOptions_->setVisible(mode == SpeakerMode::iso);
    fileOptions_->setVisible(mode == SpeakerMode::files);
    numSpeakers_->setCurrentIndex(static_cast<int>(viewModel_->numSpeakers()));
    speakerCountNote_->setText(TranscriptText::speakerCountNote(viewModel_->numSpeakers()));
    // The warning sits inside the options for detecting speakers, so it can be seen in that mode
    // alone, even though it is switched here for every mode.
    diarizationWarning_->setVisible(!viewModel_->diarizeReady());
    isoHint_->setVisible(viewModel_->speakers().empty());
    showSpeakerRows();
    showFileRows();

    readSlate_->setChecked(viewModel_->readSlate());
    appearanceHints_->setChecked(viewModel_->appearanceHints());

    showModels();
    const auto& downloading = viewModel_->downloadingModel();
    // The menu and the busy indicator swap places, which keeps a second download from being picked
    // in this menu while one is running.
    downloadMenu_->setVisible(!downloading);
    downloading_->setVisible(downloading.has_value());
    downloadingText_->setText(downloading ? TranscriptText::downloading(*downloading) : QString());
    const auto& status = viewModel_->downloadStatus();
    downloadStatus_->setVisible(status.has_value());
    // Without a status the label is hidden and keeps its old text and colour; both are set again
    // before it is next shown with a status.
    if (status) {
        downloadStatus_->setText(status->text);
        Theme::style(downloadStatus_, FontRole::caption,
                     status->succeeded ? ColorRole::green : ColorRole::red);
    }

    const auto& output = viewModel_->outputDir();
    outputPath_->setText(output ? pathText(*output) : QString("No folder selected"));
    start_->setEnabled(viewModel_->canStart());
}

// Works in two steps: the rows are made again if the speakers' ids changed, then every row gets
// its current switch and name. The second step also runs for rows that were kept, so changes made
// elsewhere reach them.
void TranscriptSetupPage::showSpeakerRows() {
    const auto& speakers = viewModel_->speakers();
    // Both the ids and their order count. Two speakers changing places leads to new rows, which
    // keeps row and speaker at the same position.
    if (auto ids = idsOf(speakers); ids != shownSpeakers_) {
        removeRowsLater(speakerRows_);
        for (const auto& speaker : speakers) {
            auto* row = new QWidget;
            row->setObjectName("speakerRow");
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* enabled = new QCheckBox;
            enabled->setObjectName("enabled");
            // The box has no title of its own, so the channel is given as its name for screen
            // readers.
            enabled->setAccessibleName("Ch " + QString::number(speaker.channel));
            layout->addWidget(enabled);
            auto* channel = plainLabel("Ch " + QString::number(speaker.channel),
                                       FontRole::monospacedCaption, ColorRole::secondary);
            channel->setObjectName("channel");
            channel->setFixedWidth(44);
            layout->addWidget(channel);
            auto* name = nameField(speaker.name, 260);
            layout->addWidget(name, 1);
            layout->addStretch(1);
            // The handler keeps the speaker's id rather than a row number or a reference into the
            // list, both of which could go stale when the list changes.
            connect(enabled, &QCheckBox::clicked, viewModel_,
                    [this, id = speaker.id](bool on) { viewModel_->setSpeakerEnabled(id, on); });
            // The signal textEdited is sent for typing but not for setText, so the names written
            // in the loop below do not come back as edits.
            connect(name, &QLineEdit::textEdited, viewModel_,
                    [this, id = speaker.id](const QString& typed) {
                        viewModel_->setSpeakerName(id, typed);
                    });
            speakerRows_->addWidget(row);
        }
        // Stored after the rows are made, so the next call compares with what is really on the
        // page.
        shownSpeakers_ = std::move(ids);
    }
    // Row and speaker are paired by position: speaker 0 belongs to the layout's first item. That
    // holds because the layout has one row per id in the same order, so nothing else may be added
    // to it.
    for (std::size_t index = 0; index < speakers.size(); ++index) {
        auto* row = speakerRows_->itemAt(static_cast<int>(index))->widget();
        row->findChild<QCheckBox*>("enabled")->setChecked(speakers[index].enabled);
        // Rewriting the text the user is typing would move the cursor.
        if (auto* name = row->findChild<QLineEdit*>("name"); name->text() != speakers[index].name) {
            name->setText(speakers[index].name);
        }
    }
}

// The counterpart of showSpeakerRows for separate audio files. These rows have a remove button and
// the file's name instead of a switch, and the name field is the one part updated in rows that
// were kept.
void TranscriptSetupPage::showFileRows() {
    const auto& tracks = viewModel_->fileTracks();
    if (auto ids = idsOf(tracks); ids != shownFiles_) {
        removeRowsLater(fileRows_);
        for (const auto& track : tracks) {
            auto* row = new QWidget;
            row->setObjectName("fileRow");
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(
                new SymbolLabel("waveform", {}, FontRole::body, ColorRole::secondary));
            auto* name = nameField(track.name, 220);
            layout->addWidget(name, 1);
            // The name field is what the user can edit; this label shows which file it belongs to.
            auto* file = new ElidedLabel(pathText(track.url.filename()), FontRole::caption,
                                         ColorRole::tertiary);
            file->setObjectName("file");
            layout->addWidget(file, 1);
            layout->addStretch(1);
            auto* remove = makeSymbolButton("minus.circle.fill", ColorRole::red);
            remove->setObjectName("remove");
            remove->setAccessibleName("Remove");
            layout->addWidget(remove);
            connect(name, &QLineEdit::textEdited, viewModel_,
                    [this, id = track.id](const QString& typed) {
                        viewModel_->setFileTrackName(id, typed);
                    });
            // Removal goes by id, so it still hits the right file if earlier rows have gone. The
            // row itself is not touched here but follows from the changed list.
            connect(remove, &QToolButton::clicked, viewModel_,
                    [this, id = track.id] { viewModel_->removeFileTrack(id); });
            fileRows_->addWidget(row);
        }
        shownFiles_ = std::move(ids);
    }
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        auto* name =
            fileRows_->itemAt(static_cast<int>(index))->widget()->findChild<QLineEdit*>("name");
        // As with the speakers, an equal text is not written again, which leaves the cursor alone
        // while the user types.
        if (name->text() != tracks[index].name) {
            name->setText(tracks[index].name);
        }
    }
}

// Fills the picker from the installed models and selects the current one. With no models the
// picker and its label give way to the notice.
void TranscriptSetupPage::showModels() {
    const auto& models = viewModel_->availableModels();
    noModels_->setVisible(models.empty());
    modelPicker_->setVisible(!models.empty());
    modelLabel_->setVisible(!models.empty());
    // The entries are left alone while the list is the same, so an unrelated change does not clear
    // the picker.
    if (models != shownModels_) {
        modelPicker_->clear();
        for (const auto& model : models) {
            modelPicker_->addItem(TranscriptText::modelName(model));
        }
        // Must be updated together with the entries, since the picker's handler uses it to turn an
        // index into a model.
        shownModels_ = models;
    }
    const auto shown = viewModel_->shownModelIndex();
    // A model named by BRENLO_WHISPER_MODEL outside the folder has no entry:
    // the picker names it without choosing an entry.
    const auto& selected = viewModel_->selectedModel();
    modelPicker_->setPlaceholderText(selected && !shown ? TranscriptText::modelName(*selected)
                                                        : QString());
    // Index -1 selects nothing, and the picker then shows the placeholder set above. If the view
    // model gives index 1, the second entry is selected and the placeholder is empty. The handler
    // does not react, as activated is not sent for this call.
    modelPicker_->setCurrentIndex(shown ? static_cast<int>(*shown) : -1);
}

} // namespace brenlo_app
