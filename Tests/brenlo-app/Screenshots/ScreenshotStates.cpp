/*
 * Builds the list of pictures the program can draw, each a name, a window size and a function that
 * returns a new top-level widget. The states defined here cover the plain window, the shared
 * components, the symbols and the Plan mode; the lists of the other modes are appended to them
 * once, on the first request. The Plan states share one QSettings store, so each clears it before
 * its screen is built and no picture depends on the one before. States with background work call
 * settle(), which runs the event loop until the task registry is empty.
 */
#include "ScreenshotStates.h"

#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Plan/PlanModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/NumberField.h"
#include "brenlo-app/Widgets/Plan/PlanScreen.h"
#include "brenlo-app/Widgets/ScreenFrame.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Symbols.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

/// A drive row as the Offload setup page lists it.
QHBoxLayout* driveRow(const QString& name, const QString& path) {
    // The row has no parent yet; the layout it is added to takes it over along with its widgets.
    auto* row = new QHBoxLayout;
    row->addWidget(new SymbolLabel("externaldrive.fill", {}, FontRole::body, ColorRole::secondary));
    row->addWidget(plainLabel(name, FontRole::body, ColorRole::primary));
    // Stretch 1 gives the path the width the other pieces leave, which keeps the remove button at
    // the right edge.
    row->addWidget(new ElidedLabel(path, FontRole::caption, ColorRole::tertiary), 1);
    row->addWidget(makeSymbolButton("minus.circle.fill", ColorRole::red));
    return row;
}

/// The shared pieces in the states the screens use them in.
QWidget* componentGallery(ScreenshotContext&) {
    // The buttons are left unconnected here: the gallery shows looks only and needs no view model
    // or context.
    auto* frame = new ScreenFrame;
    auto* page = frame->addPage();

    auto* source = new Card("Source", "sdcard");
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(pathField("No card selected"));
    sourceRow->addWidget(makeButton("Choose…"));
    source->content()->addLayout(sourceRow);
    source->content()->addLayout(
        badgeRow({statBadge("ARRI", "camera"), statBadge("412 files", "doc.on.doc"),
                  statBadge("1.5 GB", "scalemass")}));
    page->add(source);

    auto* drives = new Card("Backup Drives", "externaldrive");
    drives->content()->addLayout(driveRow("Shuttle A", "/media/dit/Shuttle A"));
    // The path is far longer than the row is wide, so the picture shows how the label copes and
    // whether the button keeps its place.
    drives->content()->addLayout(
        driveRow("RAID", "/media/dit/RAID/Productions/Marrowdene/Shoot Days/Day 03/Camera "
                         "Originals/A Camera/Second Unit/Backups"));
    auto* add = makeButton("Add Drive…", "plus");
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    drives->content()->addLayout(addRow);
    page->add(drives);

    auto* options = new Card("Options", "slider.horizontal.3");
    auto* checksumRow = new QHBoxLayout;
    auto* checksumLabel = plainLabel("Checksum", FontRole::body, ColorRole::primary);
    checksumLabel->setFixedWidth(90);
    checksumRow->addWidget(checksumLabel);
    auto* checksum = new SegmentedControl({"xxhash64", "md5", "sha256"});
    checksum->setMaximumWidth(320);
    // The control may grow, but only to its maximum of 320; the stretch after it takes the rest of
    // the row.
    checksumRow->addWidget(checksum, 1);
    checksumRow->addStretch(1);
    options->content()->addLayout(checksumRow);
    options->content()->addWidget(pathField(
        "/media/dit/CARD_A001/PRIVATE/XDROOT/Clip/A001C003_250501_R1AB_with_a_very_long_name.MXF"));
    // The backquotes and the tags are part of the sample: a label that read rich text would
    // swallow the tags and print "this" in bold.
    options->content()->addWidget(
        fixedTextLabel("Install ffmpeg with `sudo apt install ffmpeg`, then choose the mode again. "
                       "Names like <b>this</b> stay as they are.",
                       FontRole::caption, ColorRole::secondary));
    page->add(options);

    auto* verified = new Card("All Files Verified", "checkmark.seal.fill", ColorRole::green);
    verified->content()->addLayout(
        badgeRow({statBadge("412 files", "doc.on.doc"), statBadge("1.5 GB", "scalemass"),
                  statBadge("2 drives", "externaldrive"), statBadge("xxhash64", "number")}));
    page->add(verified);

    auto* problems =
        new Card("Verification Problems", "exclamationmark.triangle.fill", ColorRole::orange);
    problems->content()->addWidget(new SymbolLabel("xmark.circle.fill", "CLIPS/A001C003.MXF",
                                                   FontRole::caption, ColorRole::red));
    page->add(problems);

    auto* failed = new Card("Offload Failed", "xmark.octagon.fill", ColorRole::red);
    // A path may hold characters that look like markup, so the tags must appear in the picture as
    // typed.
    failed->content()->addWidget(plainLabel(
        "Source not found or not a directory: /media/<i>A001</i>", FontRole::body, ColorRole::red));
    page->add(failed);

    auto* erase = new Card("Format Card?", "trash", ColorRole::secondary);
    erase->content()->addWidget(
        plainLabel("Only 1 copy — need at least 2 verified copies before formatting.",
                   FontRole::callout, ColorRole::secondary));
    auto* lockRow = new QHBoxLayout;
    lockRow->addStretch(1);
    lockRow->addWidget(new SymbolLabel("lock.fill", "Formatting locked — keep the card.",
                                       FontRole::callout, ColorRole::secondary));
    erase->content()->addLayout(lockRow);
    page->add(erase);

    auto* disabled = makeProminentButton("Start Offload", "play.fill");
    disabled->setEnabled(false);
    auto* disabledRow = page->addActionRow(disabled);
    // Index 0 puts the button ahead of what addActionRow() has already placed in the row.
    disabledRow->insertWidget(0, makeButton("Cancel", "stop.fill", ColorRole::red));
    auto* start = makeProminentButton("Start Offload", "play.fill");
    start->setMinimumWidth(130);
    auto* actionRow = page->addActionRow(start);
    actionRow->insertWidget(
        0, new SymbolLabel("exclamationmark.triangle.fill",
                           "One drive copies fine, but formatting stays locked until you add a "
                           "second.",
                           FontRole::caption, ColorRole::orange));
    return frame;
}

/// Every symbol of the table with its name.
QWidget* symbolTable(ScreenshotContext&) {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    const auto names = Symbols::allNames();
    // Rounds up to fill at most three columns: 10 names give (10 + 2) / 3 = 4 rows. With no names
    // this is 0, but then the loop that divides by it never runs.
    const int rows = static_cast<int>((names.size() + 2) / 3);
    for (int index = 0; index < static_cast<int>(names.size()); ++index) {
        const auto name = names[static_cast<std::size_t>(index)];
        // The names run down a column before the next one starts: with 4 rows, index 9 lands in
        // row 9 % 4 = 1, column 9 / 4 = 2. The size is passed to fromUtf8, so the text needs no
        // terminating null.
        grid->addWidget(
            new SymbolLabel(name,
                            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                            FontRole::callout, ColorRole::primary),
            index % rows, index / rows);
    }
    return sheet;
}

/// A screen frame on its result page: the top bar's button shown.
QWidget* screenFrameResult(ScreenshotContext&) {
    auto* frame = new ScreenFrame("New Offload");
    auto* setup = frame->addPage();
    setup->add(new Card("Source", "sdcard"));
    auto* result = frame->addPage();
    auto* card = new Card("All Files Verified", "checkmark.seal.fill", ColorRole::green);
    card->content()->addWidget(plainLabel("The result page.", FontRole::body, ColorRole::primary));
    result->add(card);
    // Two pages exist by now, so the one to picture is chosen explicitly.
    frame->showPage(result);
    frame->setTopBarShown(true);
    return frame;
}

/// The Plan mode's settings, as a fresh install has them (none).
void clearPlanSettings() {
    // The two names select the store, and clear() removes all its entries, not only the plan.*
    // keys; sync() writes that out before anything else opens it.
    QSettings settings("corvessa", "corvessa");
    settings.clear();
    settings.sync();
}

QWidget* planDefaults(ScreenshotContext& context) {
    // Must come before the screen is built, or values stored by planCustom() could show up as
    // defaults.
    clearPlanSettings();
    return new PlanScreen(context.app());
}

/// A custom bitrate and card capacity, a manual card count and the status
/// line of a mail handed to the mail client.
QWidget* planCustom(ScreenshotContext& context) {
    clearPlanSettings();
    {
        // The block destroys this object, which writes its changes out, before the screen is
        // built.
        QSettings settings("corvessa", "corvessa");
        settings.setValue("plan.codec", "custom");
        settings.setValue("plan.bitrate", 280);
        settings.setValue("plan.cameras", 2);
        settings.setValue("plan.days", 24);
        settings.setValue("plan.audio", 8);
        settings.setValue("plan.cardFamily", "cfexpress_b");
        settings.setValue("plan.cardGB", 0);
        settings.setValue("plan.customCardGB", 650);
        settings.setValue("plan.manualCards", 12);
        settings.setValue("plan.production", "Marrowdene");
    }
    auto* screen = new PlanScreen(context.app());
    // Sends temporary files that follow TMPDIR into a scratch folder while the report is made.
    // Both locals go at the return, the variable first and then the folder, so the screen must not
    // need the report's files afterwards.
    TestSupport::TemporaryFolder scratch;
    TestSupport::ScopedEnvironmentVariable tmpdir("TMPDIR", scratch.path().string());
    // findChild() returns null when nothing matches, so the model has to stay a descendant of the
    // screen under this object name.
    screen->findChild<PlanModel*>("viewModel")->emailReport();
    return screen;
}

/// The custom bitrate field holding no number, and the figures saying
/// which bitrate they use.
QWidget* planBitrateNotANumber(ScreenshotContext& context) {
    // The cast holds because planCustom() returns a PlanScreen; it also leaves 280 as the stored
    // bitrate behind the bad text.
    auto* screen = static_cast<PlanScreen*>(planCustom(context));
    auto* field = screen->findChild<NumberField*>("bitrateField");
    // As typed: the field hands on what its user edits.
    field->setText("abc");
    // Qt's line edits send textEdited for a user's typing, not for setText(), so it is emitted by
    // hand to reach whatever listens for edits.
    emit field->textEdited(field->text());
    return screen;
}

} // namespace

void settle(ScreenshotContext& context) {
    // Handling events inside the loop lets results queued for this thread arrive while tasks still
    // run; the sleep keeps the wait from spinning. There is no time limit, so a state pictured in
    // mid-run sets isReady instead of calling this after its start.
    while (context.tasks.runningCount() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // A task may queue its last result and end after the loop's final pass, so one more pass
    // delivers it.
    QCoreApplication::processEvents();
}

const std::vector<ScreenshotState>& screenshotStates() {
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid. Only functions are stored; no widget exists until a state's make is called.
    static const std::vector<ScreenshotState> states = [] {
        std::vector<ScreenshotState> all{
            {"window",
             {960, 760},
             [](ScreenshotContext& context) {
                 return new ContentView(context.app());
             }},
            {"window-minimum",
             {760, 580},
             [](ScreenshotContext& context) {
                 return new ContentView(context.app());
             }},
            {"components", {820, 1320}, componentGallery},
            {"symbols", {900, 560}, symbolTable},
            {"screen-frame-result", {760, 360}, screenFrameResult},
            {"plan-defaults", {960, 1120}, planDefaults},
            {"plan-custom", {960, 1240}, planCustom},
            {"plan-bitrate-not-a-number", {960, 1240}, planBitrateNotANumber},
            {"window-plan-minimum",
             {760, 580},
             [](ScreenshotContext& context) {
                 // Cleared before the window exists, so its Plan screen cannot pick up values from
                 // planCustom().
                 clearPlanSettings();
                 auto* window = new ContentView(context.app());
                 window->setMode(AppMode::plan);
                 return window;
             }},
        };
        // The returned vector is a temporary that lives as long as the loop, so its entries can be
        // moved out. The order of these loops is the order of the modes in the final list.
        for (auto& state : transcriptScreenshotStates()) {
            all.push_back(std::move(state));
        }
        for (auto& state : offloadScreenshotStates()) {
            all.push_back(std::move(state));
        }
        for (auto& state : recoverScreenshotStates()) {
            all.push_back(std::move(state));
        }
        for (auto& state : syncScreenshotStates()) {
            all.push_back(std::move(state));
        }
        for (auto& state : transcodeScreenshotStates()) {
            all.push_back(std::move(state));
        }
        return all;
    }();
    return states;
}

} // namespace brenlo_app
