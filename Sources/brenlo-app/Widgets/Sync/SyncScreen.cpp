/*
 * Builds the whole sync page once and afterwards only updates it from the view model. Button
 * clicks go to the view model's slots, its changed signal comes back to one refresh, and that
 * refresh reads the state again and sets texts, visibility and enabled states. The result cards
 * sit in one container that is hidden while there is no result. The group list and the unmatched
 * names are costlier to fill, so a flag limits that to once per result, until a refresh without a
 * result empties them.
 */
#include "brenlo-app/Widgets/Sync/SyncScreen.h"

#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/RowList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

/// The scan button's label; "&&" is a literal "&" in a button's text.
constexpr const char* scanLabel = "Scan && Group";

// Hands back the same pointer in its own type, so a widget can be created, named and stored in one
// expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

/// A row: the path display, then its "Choose…" button.
QHBoxLayout* chooserRow(PathField* field, QPushButton* choose) {
    // The stretch of 1 gives the path all the width that the button leaves.
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(choose);
    return row;
}

/// A row: a status line at the left, then the button at the right.
QHBoxLayout* statusRow(QLabel* status, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(status);
    // The stretch keeps the button at the right end even while the status label is hidden or
    // empty.
    row->addStretch(1);
    row->addWidget(button);
    return row;
}

/// A column of lines 4 apart.
QVBoxLayout* lines() {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    return column;
}

/// Deletes everything `layout` holds.
void clear(QLayout* layout) {
    // takeAt() passes ownership of the item to the caller and returns null once the layout is
    // empty, which ends the loop. Deleting the item alone would leave its widget alive on the
    // parent, so the widget goes first.
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        // A nested layout is itself the item, so its contents are cleared here and the delete
        // below frees the layout.
        if (auto* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

/// Shows `status` in `label` while there is one.
void showStatus(QLabel* label, const std::optional<StatusLine>& status) {
    // The text is emptied along with hiding the label, so no old status stays behind in it.
    label->setVisible(status.has_value());
    label->setText(status ? status->text : QString());
}

/// The same in `font`, green or red by the outcome.
void showOutcome(QLabel* label, const std::optional<StatusLine>& status, FontRole font) {
    showStatus(label, status);
    // Without a status the label keeps its last style, which does not show because it is hidden.
    if (status) {
        Theme::style(label, font, status->succeeded ? ColorRole::green : ColorRole::red);
    }
}

/// One group: the camera line, the best match's line and the further
/// takes, or the warning that no sound matched; a divider below.
DrawnRow groupRow(const SyncGroupLines& group) {
    // The number of lines made here has to equal the group's entry in groupLineCounts, since the
    // list reserves the height from that count without making the row. A match with further takes
    // gives 3 lines; a match alone, or no match, gives 2. A count that is too low would let the
    // lines run into the next row.
    DrawnRow row{{{{symbolPiece("film", FontRole::callout, ColorRole::accent),
                    textPiece(group.clipName, FontRole::callout, ColorRole::primary, true),
                    textPiece(group.timecode, FontRole::monospacedCaption, ColorRole::secondary)}}},
                 true};
    if (group.best) {
        const auto& best = *group.best;
        // The coverage is the trailing piece, so it keeps its full width at the right edge while
        // the caption before it is shortened.
        row.lines.push_back({{symbolPiece("waveform", FontRole::callout, ColorRole::secondary),
                              textPiece(best.soundName, FontRole::callout, ColorRole::primary),
                              textPiece(best.metaLine, FontRole::caption, ColorRole::secondary)},
                             {textPiece(best.coverage, FontRole::monospacedCaption,
                                        best.wellCovered ? ColorRole::green : ColorRole::orange)}});
        if (group.moreTakes) {
            row.lines.push_back(
                {{textPiece(*group.moreTakes, FontRole::caption2, ColorRole::tertiary)}});
        }
    } else {
        row.lines.push_back(
            {{symbolPiece("exclamationmark.triangle", FontRole::caption, ColorRole::orange),
              textPiece("no matching audio", FontRole::caption, ColorRole::orange)}});
    }
    return row;
}

} // namespace

// Runs the screen with a default-constructed engine; the other constructor lets the caller supply
// one.
SyncScreen::SyncScreen(AppContext context, QWidget* parent)
    : SyncScreen(context, SyncViewModel::Engine{}, parent) {}

// The view model is created before any widget, as the connections and the first refresh at the end
// need it, and the screen owns it as its parent.
SyncScreen::SyncScreen(AppContext context, SyncViewModel::Engine engine, QWidget* parent)
    : ScreenFrame("New Scan", parent),
      viewModel_(new SyncViewModel(context, std::move(engine), this)) {
    auto* page = addPage();

    auto* media = new Card("Day's Media", "calendar.badge.clock");
    mediaField_ = named(pathField({}), "mediaField");
    auto* chooseMedia = named(makeButton("Choose…"), "chooseMediaButton");
    media->content()->addLayout(chooserRow(mediaField_, chooseMedia));
    media->content()->addWidget(fixedTextLabel(
        "Point at a folder of camera clips and sound-recorder WAVs. corvessa matches them by "
        "time-of-day timecode (and reads scene/take/track names from the BWF/iXML).",
        FontRole::caption, ColorRole::secondary));
    scan_ = named(makeProminentButton(scanLabel, "wand.and.stars"), "scanButton");
    // Keeps the button from shrinking much when its label changes to the scanning text.
    scan_->setMinimumWidth(140);
    auto* scanRow = new QHBoxLayout;
    scanRow->addStretch(1);
    scanRow->addWidget(scan_);
    makeDefaultAction(scan_);
    media->content()->addLayout(scanRow);
    page->add(media);

    failure_ = named(new Card("Scan Failed", "xmark.octagon.fill", ColorRole::red), "failurePanel");
    failureText_ = named(plainLabel({}, FontRole::body, ColorRole::red), "failureText");
    failureText_->setWordWrap(true);
    failure_->content()->addWidget(failureText_);
    page->add(failure_);

    // One container for all the result cards, so that a single visibility change shows or hides
    // them together.
    results_ = named(new QWidget, "results");
    auto* resultColumn = new QVBoxLayout(results_);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    // The same distance as between the panels of a page, because this inner column does not take
    // over the page's spacing.
    resultColumn->setSpacing(20);

    grouped_ = named(new Card("Grouped", "rectangle.3.group", ColorRole::green), "groupedPanel");
    // Created without a text, as are the other labels that depend on a result; the refresh fills
    // them in.
    badge_ = named(statBadge({}, "link"), "groupedBadge");
    grouped_->content()->addWidget(badge_);
    nothingFound_ =
        named(new SymbolLabel("exclamationmark.triangle", {}, FontRole::callout, ColorRole::orange),
              "nothingFound");
    nothingFound_->setWordWrap(true);
    grouped_->content()->addWidget(nothingFound_);
    reportStatus_ = named(plainLabel({}, FontRole::caption, ColorRole::secondary), "reportStatus");
    auto* saveReport =
        named(makeButton("Save Report (PDF + CSV)…", "doc.text"), "saveReportButton");
    grouped_->content()->addLayout(statusRow(reportStatus_, saveReport));
    resultColumn->addWidget(grouped_);

    auto* groupsCard = new Card("Sync Groups", "film.stack");
    // 10 above and below each group's divider.
    groups_ = named(new RowList(FontRole::callout, 21), "groups");
    groupsCard->content()->addWidget(groups_);
    resultColumn->addWidget(groupsCard);

    unmatched_ = named(new Card("Unmatched Audio", "waveform.slash"), "unmatchedPanel");
    unmatchedList_ = lines();
    unmatched_->content()->addLayout(unmatchedList_);
    resultColumn->addWidget(unmatched_);

    auto* editorial = new Card("Send to Editorial", "arrowshape.turn.up.right");
    editorial->content()->addWidget(fixedTextLabel(
        "Export the sync as project XML the editor imports directly — FCPXML for Resolve / "
        "Premiere / Final Cut, ALE (scene/take/sound roll) for Avid. No re-encoding; relinks to "
        "your media.",
        FontRole::caption, ColorRole::secondary));
    exportStatus_ = named(plainLabel({}, FontRole::caption, ColorRole::green), "exportStatus");
    auto* exportButton =
        named(makeProminentButton("Export FCPXML + ALE…", "film.stack"), "exportButton");
    editorial->content()->addLayout(statusRow(exportStatus_, exportButton));
    resultColumn->addWidget(editorial);

    auto* create = new Card("Create Synced Clips", "square.and.arrow.down.on.square");
    ffmpegWarning_ =
        named(new SymbolLabel("exclamationmark.triangle.fill", "ffmpeg required to mux audio.",
                              FontRole::callout, ColorRole::orange),
              "ffmpegWarning");
    create->content()->addWidget(ffmpegWarning_);
    outputField_ = named(pathField({}), "outputField");
    auto* chooseOutput = named(makeButton("Choose…"), "chooseOutputButton");
    create->content()->addLayout(chooserRow(outputField_, chooseOutput));
    create->content()->addWidget(fixedTextLabel(
        "Writes one .mov per clip with the matched sound aligned to picture (video copied, no "
        "re-encode).",
        FontRole::caption, ColorRole::secondary));
    muxStatus_ = named(plainLabel({}, FontRole::callout, ColorRole::green), "muxStatus");
    create->content()->addWidget(muxStatus_);
    auto* createRow = new QHBoxLayout;
    spinner_ = named(new QProgressBar, "muxSpinner");
    // An empty range makes Qt show a busy indicator instead of a percentage; the progress is told
    // by the text beside it.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(60, 8);
    muxProgress_ = named(plainLabel({}, FontRole::callout, ColorRole::secondary), "muxProgress");
    reveal_ = named(makeButton("Reveal", "folder"), "revealButton");
    create_ = named(makeProminentButton({}, "link"), "createButton");
    createRow->addWidget(spinner_);
    createRow->addWidget(muxProgress_);
    createRow->addStretch(1);
    createRow->addWidget(reveal_);
    createRow->addWidget(create_);
    create->content()->addLayout(createRow);
    resultColumn->addWidget(create);
    page->add(results_);

    connect(topBarButton(), &QPushButton::clicked, viewModel_, &SyncViewModel::reset);
    connect(chooseMedia, &QPushButton::clicked, viewModel_, &SyncViewModel::chooseMediaDir);
    connect(scan_, &QPushButton::clicked, viewModel_, &SyncViewModel::scan);
    connect(saveReport, &QPushButton::clicked, viewModel_, &SyncViewModel::saveReport);
    connect(exportButton, &QPushButton::clicked, viewModel_, &SyncViewModel::exportEditorial);
    connect(chooseOutput, &QPushButton::clicked, viewModel_, &SyncViewModel::chooseOutput);
    connect(reveal_, &QPushButton::clicked, viewModel_, &SyncViewModel::reveal);
    connect(create_, &QPushButton::clicked, viewModel_, &SyncViewModel::mux);
    // Connected only after every widget exists, since a refresh touches nearly all of them. The
    // direct call then sets the starting state without waiting for a first signal.
    connect(viewModel_, &SyncViewModel::changed, this, &SyncScreen::refresh);
    refresh();
}

// Derives everything from the view model's present state and not from what changed, so it can run
// after any change and as often as needed.
void SyncScreen::refresh() {
    using Stage = SyncViewModel::Stage;
    const auto stage = viewModel_->stage();
    // The button for a new scan stays visible while clips are being written, because the result is
    // still on the page then.
    setTopBarShown(stage == Stage::results || stage == Stage::muxing);

    const auto& media = viewModel_->mediaDir();
    mediaField_->setText(media ? pathText(*media) : QString("No folder selected"));
    scan_->setText(stage == Stage::scanning ? "Scanning…" : scanLabel);
    scan_->setEnabled(viewModel_->canScan());

    const auto& error = viewModel_->errorMessage();
    failure_->setVisible(error.has_value());
    failureText_->setText(error.value_or(QString()));

    const auto& results = viewModel_->results();
    results_->setVisible(results.has_value());
    // The early return leaves old texts in the result cards, which are hidden by now and get set
    // again with the next result. The group list is emptied, so the data its rows hold is let go.
    if (!results) {
        clearGroups();
        return;
    }
    // The signal also comes for mere progress, and filling the list again would reset its model
    // and add the unmatched names a second time. For a new result to appear, a refresh without any
    // result has to come between the two.
    if (!groupsShown_) {
        showGroups(*results);
    }

    // The card is built with a green heading; each refresh with a result sets the colour anew,
    // orange as soon as not everything is synced.
    grouped_->setHeading("Grouped", "rectangle.3.group",
                         results->allSynced ? ColorRole::green : ColorRole::orange);
    badge_->setText(results->groupedBadge);
    nothingFound_->setVisible(results->nothingFound.has_value());
    nothingFound_->setText(results->nothingFound.value_or(QString()));
    showStatusLine(reportStatus_, viewModel_->reportStatus());
    showOutcome(exportStatus_, viewModel_->exportStatus(), FontRole::caption);

    // Asked at each refresh, so the warning follows the view model's current answer.
    ffmpegWarning_->setVisible(!viewModel_->ffmpegReady());
    const auto& output = viewModel_->outputDir();
    outputField_->setText(output ? pathText(*output) : QString("No output folder"));
    const auto& muxed = viewModel_->muxStatus();
    showOutcome(muxStatus_, muxed, FontRole::callout);
    // The presence of a progress text is what marks a running job: spinner and text appear and
    // vanish together.
    const auto progress = viewModel_->muxProgress();
    spinner_->setVisible(progress.has_value());
    muxProgress_->setVisible(progress.has_value());
    muxProgress_->setText(progress.value_or(QString()));
    reveal_->setVisible(muxed.has_value());
    // The label comes from the result, while whether the button can be pressed is the view model's
    // decision.
    create_->setText(results->createButton);
    create_->setEnabled(viewModel_->canMux());
}

void SyncScreen::showGroups(const SyncResultTexts& results) {
    // The rows share the result they are made from for as long as the list
    // shows them; a result that goes clears them.
    groups_->setRows(
        static_cast<int>(results.groups.size()),
        [groups = results.groups](int row) {
            // Called later, while the list paints or is read, long after showGroups() has
            // returned. That is why the groups are captured in the function and not reached
            // through the parameter.
            return groupRow(groups[static_cast<std::size_t>(row)]);
        },
        [counts = results.groupLineCounts](int row) {
            // Needs one count for each group, in the same order; the index is not checked here.
            return counts[static_cast<std::size_t>(row)];
        });
    // Appends to whatever the column holds, so it relies on clearGroups() having emptied it since
    // the last result.
    for (const auto& name : results.unmatched) {
        unmatchedList_->addWidget(
            named(plainLabel(name, FontRole::caption, ColorRole::secondary), "unmatchedName"));
    }
    unmatched_->setVisible(results.hasUnmatched);
    // Set last, once both lists are filled; from here on a refresh leaves them and the user's
    // scroll position alone.
    groupsShown_ = true;
}

void SyncScreen::clearGroups() {
    // Refreshes without a result are common, for instance before the first scan, and then there is
    // nothing to empty.
    if (!groupsShown_) {
        return;
    }
    // The empty row maker is never called, since the count is 0. Replacing the old functions also
    // frees the groups and counts they captured.
    groups_->setRows(0, {});
    // Deletes the name labels but keeps the column itself, which the next result fills again.
    clear(unmatchedList_);
    groupsShown_ = false;
}

// The view model decides, as it alone knows the stage; the window uses the answer to keep this
// screen when another mode is chosen.
bool SyncScreen::holdsWork() const {
    return viewModel_->holdsWork();
}

} // namespace brenlo_app
