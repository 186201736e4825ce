/*
 * Lays out the recovery page and mirrors a RecoverViewModel onto it: a setup card, three result
 * cards that appear as a scan and repairs give them content, and a section that carves clips out
 * of a card image. Clicks go to the view model's slots, and its changed signal leads to refresh(),
 * which reads new display values and sets texts, visibility and enabled states. The widgets come
 * from the build functions, which must run before the first refresh(). The lists are compared with
 * a stored copy of what they show and are remade only when the two differ.
 */
#include "brenlo-app/Widgets/Recover/RecoverScreen.h"

#include "brenlo-app/Core/Recover/RecoverTexts.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/RowList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

/// Removes every row of a list before it is filled again.
void clear(QLayout* layout) {
    // takeAt(0) removes items from the front until it returns null. An item does not own its
    // widget, so the widget is deleted separately. A nested layout is its own item: it is emptied
    // first and then deleted by the last line of the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            delete widget;
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

// The layout has no parent yet; the caller must set it on a widget or add it to another layout.
QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

/// A row of items, the stretch where `stretchAt` says (-1: none).
QHBoxLayout* row(const std::vector<QWidget*>& items, int stretchAt = -1) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    for (std::size_t index = 0; index < items.size(); ++index) {
        // With three items and stretchAt 2 the free space lands before the third, which moves to
        // the right edge. Position 0 pushes the whole row right, and -1 matches no index.
        if (int(index) == stretchAt) {
            layout->addStretch(1);
        }
        layout->addWidget(items[index]);
    }
    // A stretch after the last item has an index the loop never reaches, so it is added here and
    // keeps the items at the left.
    if (stretchAt == int(items.size())) {
        layout->addStretch(1);
    }
    return layout;
}

// The returned box is what the caller shows and hides; the label inside it is handed out through
// the reference so its text can follow the work.
QWidget* busyRow(QLabel*& text) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a moving busy indicator instead of a share done.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    text = plainLabel({}, FontRole::callout, ColorRole::secondary);
    layout->addWidget(spinner);
    layout->addWidget(text);
    return box;
}

/// One outcome: the mark, the clip's name when given, the method tag; the
/// detail below it, indented.
QWidget* outcomeEntry(const OutcomeLine& line, bool withName) {
    auto* entry = new QWidget;
    entry->setObjectName("outcomeLine");
    auto* lines = column(2);
    entry->setLayout(lines);
    auto* mark =
        new SymbolLabel(line.succeeded ? "checkmark.circle.fill" : "xmark.circle.fill", {},
                        FontRole::callout, line.succeeded ? ColorRole::green : ColorRole::red);
    auto* tag = plainLabel(line.method, FontRole::monospacedCaption, ColorRole::secondary);
    std::vector<QWidget*> first{mark};
    // Repair outcomes are shown with the clip's name; the carve section passes false and gets mark
    // and tag only.
    if (withName) {
        first.push_back(plainLabel(line.name, FontRole::callout, ColorRole::primary));
    }
    first.push_back(tag);
    // The size is 2 without the name and 3 with it, so in both cases the stretch falls behind the
    // tag.
    lines->addLayout(row(first, int(first.size())));
    auto* detail = plainLabel(line.detail, FontRole::caption, ColorRole::secondary);
    detail->setWordWrap(true);
    detail->setContentsMargins(24, 0, 0, 0);
    lines->addWidget(detail);
    return entry;
}

/// Fills a list again only when its lines changed, so the rows of a long
/// list are not remade on every progress step.
template <typename Lines, typename Make>
void showLines(QVBoxLayout* layout, Lines& shown, const Lines& lines, Make make) {
    // `shown` stands for what the layout holds at the moment, so nothing but this function should
    // write to it. If it changed elsewhere, equal lines would leave wrong rows on the page.
    if (lines == shown) {
        return;
    }
    clear(layout);
    for (const auto& line : lines) {
        layout->addWidget(make(line));
    }
    shown = lines;
}

// The symbol is only a view, so it must point to text that outlives it. The string literals in
// lookOf() do.
struct ToneLook {
    std::string_view symbol;
    ColorRole color;
};

ToneLook lookOf(ReportTone tone) {
    switch (tone) {
    case ReportTone::damaged:
        return {"cross.circle.fill", ColorRole::orange};
    case ReportTone::healthy:
        return {"checkmark.circle", ColorRole::green};
    case ReportTone::unreadable:
        break;
    }
    // An unreadable clip ends here, and so would a tone without a case of its own; both get the
    // neutral question mark.
    return {"questionmark.circle", ColorRole::secondary};
}

/// Where the page says why the output folder cannot be used.
SymbolLabel* refusalLabel(const QString& name) {
    // The label has no text yet and is not hidden here. The constructor's refresh() gives it its
    // first state through showRefusal().
    auto* label =
        new SymbolLabel("exclamationmark.triangle.fill", {}, FontRole::caption, ColorRole::red);
    label->setWordWrap(true);
    label->setObjectName(name);
    return label;
}

// The optional is the whole state: no value hides the label and also clears the last reason.
void showRefusal(SymbolLabel* label, const std::optional<QString>& refusal) {
    label->setVisible(refusal.has_value());
    label->setText(refusal.value_or(QString()));
}

/// A scanned clip: its diagnosis symbol and name, its diagnosis at the right.
DrawnRow reportRow(const ReportLine& line) {
    // The symbol and the diagnosis text take their colour from the same look, so the two ends of
    // the row always match.
    const auto look = lookOf(line.tone);
    const DrawnLine drawn{{symbolPiece(look.symbol, FontRole::callout, look.color),
                           textPiece(line.name, FontRole::callout, ColorRole::primary)},
                          {textPiece(line.label, FontRole::caption, look.color)}};
    return {{drawn}};
}

} // namespace

// Only supplies a default Engine; the building and wiring are all in the other constructor.
RecoverScreen::RecoverScreen(AppContext context, QWidget* parent)
    : RecoverScreen(context, RecoverViewModel::Engine{}, parent) {}

RecoverScreen::RecoverScreen(AppContext context, RecoverViewModel::Engine engine, QWidget* parent)
    : ScreenFrame("New Scan", parent),
      viewModel_(new RecoverViewModel(context, std::move(engine), this)) {
    viewModel_->setObjectName("viewModel");
    PageColumn* page = addPage();
    buildSetup(page);
    buildResults(page);
    buildCarveSection(page);
    connect(topBarButton(), &QPushButton::clicked, viewModel_, &RecoverViewModel::reset);
    connect(viewModel_, &RecoverViewModel::changed, this, &RecoverScreen::refresh);
    // The connections act only on later signals. This first call also hides the cards and labels
    // that have nothing to show yet.
    refresh();
}

void RecoverScreen::buildSetup(PageColumn* page) {
    auto* card = new Card("Damaged Card / Clips", "cross.case");
    card->content()->addWidget(fixedTextLabel(
        "Plug in the card (or pick a folder) and scan. Finds clips whose header never closed — "
        "camera lost power mid-take — plus truncated files and broken WAVs. Repairs are written "
        "elsewhere; the card is never touched.",
        FontRole::caption, ColorRole::secondary));
    // The path fields start blank. The view model holds the chosen paths, and refresh() copies
    // them in.
    cardPath_ = pathField({});
    auto* chooseCard = makeButton("Choose…");
    card->content()->addLayout(row({cardPath_, chooseCard}));
    scanButton_ = makeProminentButton("Scan for Damage", "stethoscope");
    scanButton_->setMinimumWidth(150);
    scanButton_->setObjectName("scanForDamage");
    makeDefaultAction(scanButton_);
    card->content()->addLayout(row({scanButton_}, 0));
    page->add(card);

    connect(chooseCard, &QPushButton::clicked, viewModel_, &RecoverViewModel::chooseCard);
    connect(scanButton_, &QPushButton::clicked, viewModel_, &RecoverViewModel::runScan);
}

void RecoverScreen::buildResults(PageColumn* page) {
    // All three result cards are made up front and stay on the page; refreshResults() decides
    // which of them can be seen.
    diagnosis_ = new Card("Diagnosis", "waveform.path.ecg", ColorRole::green);
    summary_ = statBadge({}, "doc.on.doc");
    diagnosis_->content()->addWidget(summary_);
    reportRows_ = new RowList(FontRole::callout, 4);
    reportRows_->setObjectName("reportLines");
    diagnosis_->content()->addWidget(reportRows_);
    page->add(diagnosis_);

    repair_ = new Card("Repair", "wrench.and.screwdriver");
    repair_->content()->setSpacing(8);
    repair_->content()->addWidget(fixedTextLabel(
        "Reference clip (for clips missing their index — a healthy clip from the same camera & "
        "settings):",
        FontRole::caption, ColorRole::secondary));
    referencePath_ = pathField({});
    auto* chooseReference = makeButton("Choose…");
    repair_->content()->addLayout(row({referencePath_, chooseReference}));
    // This warning has one fixed text and only its visibility changes, while the refusal label
    // further down gets its text from the view model.
    referenceWarning_ = new SymbolLabel(
        "exclamationmark.triangle.fill",
        "A clip is missing its index and no healthy clip was found on the card — pick a "
        "reference from another card shot on the same camera.",
        FontRole::caption, ColorRole::orange);
    referenceWarning_->setWordWrap(true);
    repair_->content()->addWidget(referenceWarning_);
    repair_->content()->addWidget(divider());
    outputPath_ = pathField({});
    auto* chooseOutput = makeButton("Choose…");
    repair_->content()->addLayout(row({outputPath_, chooseOutput}));
    outputRefusal_ = refusalLabel("outputRefusal");
    repair_->content()->addWidget(outputRefusal_);
    repairingRow_ = busyRow(repairingText_);
    // Made without a text, because the wording comes with the diagnosis on each refresh.
    repairButton_ = makeProminentButton({}, "bandage");
    repairButton_->setMinimumWidth(130);
    repairButton_->setObjectName("repair");
    // The stretch stands between the two, so the button keeps to the right edge whether or not the
    // busy row is visible.
    repair_->content()->addLayout(row({repairingRow_, repairButton_}, 1));
    page->add(repair_);

    recovered_ = new Card("Recovered", "checkmark.seal", ColorRole::green);
    // This layout is for showLines() alone: a refill deletes everything in it, including a widget
    // added by other code.
    outcomeRows_ = column(8);
    recovered_->content()->addLayout(outcomeRows_);
    auto* reveal = makeButton("Show in Folder", "folder");
    recovered_->content()->addLayout(row({reveal}, 0));
    page->add(recovered_);

    connect(chooseReference, &QPushButton::clicked, viewModel_, &RecoverViewModel::chooseReference);
    // The carve section connects its own buttons to the same chooseOutput and reveal slots, so a
    // change to either slot affects both sections.
    connect(chooseOutput, &QPushButton::clicked, viewModel_, &RecoverViewModel::chooseOutput);
    connect(repairButton_, &QPushButton::clicked, viewModel_, &RecoverViewModel::runRepair);
    connect(reveal, &QPushButton::clicked, viewModel_, &RecoverViewModel::reveal);
}

void RecoverScreen::buildCarveSection(PageColumn* page) {
    auto* card = new Card("Card Won't Mount?", "externaldrive.badge.xmark", ColorRole::purple);
    card->content()->addWidget(fixedTextLabel(
        "If the card no longer mounts — filesystem corrupted, or a previous \"repair\" scrambled "
        "the directory — the footage is usually still in the raw sectors. Image the card once, "
        "then carve clips straight out of the image. The card itself is never written to.",
        FontRole::caption, ColorRole::secondary));
    auto* disclosure = new QToolButton;
    disclosure->setText("How to image the card (one-time, in Terminal)");
    disclosure->setCheckable(true);
    disclosure->setAutoRaise(true);
    disclosure->setArrowType(Qt::RightArrow);
    // The arrow counts as the button's icon, and the default style would show it without the text.
    disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure->setFont(Theme::font(FontRole::caption));
    disclosure->setObjectName("imagingStepsToggle");
    auto* steps = new CodeBlock(RecoverText::imagingSteps());
    steps->setObjectName("imagingSteps");
    steps->setVisible(false);
    card->content()->addWidget(disclosure);
    card->content()->addWidget(steps);
    // Whether the steps are open is known only to the button. refresh() does not touch it, so they
    // stay open while a scan updates the page.
    connect(disclosure, &QToolButton::toggled, this, [disclosure, steps](bool open) {
        disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        steps->setVisible(open);
    });

    imagePath_ = pathField({});
    chooseImage_ = makeButton("Choose Image…");
    scanImageButton_ = makeButton({}, "magnifyingglass");
    scanImageButton_->setObjectName("scanImage");
    card->content()->addLayout(row({imagePath_, chooseImage_, scanImageButton_}));
    scanProgress_ = new QProgressBar;
    // The view model reports progress as a fraction, which is shown in thousandths for a smoother
    // bar than whole percents would give.
    scanProgress_->setRange(0, 1000);
    scanProgress_->setTextVisible(false);
    card->content()->addWidget(scanProgress_);

    // One label serves two cases: a scan that found nothing and a scan that failed.
    // refreshCarveSection() changes symbol and colour to tell them apart.
    nothingFound_ =
        new SymbolLabel("questionmark.circle", {}, FontRole::callout, ColorRole::secondary);
    nothingFound_->setWordWrap(true);
    nothingFound_->setObjectName("carveStatus");
    card->content()->addWidget(nothingFound_);
    // Holds the found clips with the folder, button and refusal that make sense only with them, so
    // one call hides all of it.
    findingsBox_ = new QWidget;
    auto* findings = column(6);
    findingsBox_->setLayout(findings);
    findingRows_ = column(2);
    findings->addLayout(findingRows_);
    carveOutputPath_ = pathField({});
    auto* chooseOutput = makeButton("Choose…");
    carveButton_ = makeProminentButton({}, "scissors");
    carveButton_->setObjectName("carve");
    findings->addLayout(row({carveOutputPath_, chooseOutput, carveButton_}, 2));
    carveOutputRefusal_ = refusalLabel("carveOutputRefusal");
    findings->addWidget(carveOutputRefusal_);
    card->content()->addWidget(findingsBox_);
    // The busy row and the outcomes stand outside the findings box, so their visibility does not
    // depend on there being findings.
    carvingRow_ = busyRow(carvingText_);
    card->content()->addWidget(carvingRow_);
    carveOutcomeRows_ = column(8);
    card->content()->addLayout(carveOutcomeRows_);
    carveReveal_ = makeButton("Show in Folder", "folder");
    card->content()->addLayout(row({carveReveal_}, 0));
    page->add(card);

    connect(chooseImage_, &QPushButton::clicked, viewModel_, &RecoverViewModel::chooseImage);
    connect(scanImageButton_, &QPushButton::clicked, viewModel_, &RecoverViewModel::scanImage);
    connect(chooseOutput, &QPushButton::clicked, viewModel_, &RecoverViewModel::chooseOutput);
    connect(carveButton_, &QPushButton::clicked, viewModel_, &RecoverViewModel::extractAll);
    connect(carveReveal_, &QPushButton::clicked, viewModel_, &RecoverViewModel::reveal);
}

// Brings the whole page up to date from two display values, one for the clips and one for carving,
// without asking what changed. It runs on every step the view model reports, so anything costly in
// it needs a check like the one in showLines().
void RecoverScreen::refresh() {
    const ClipsDisplay clips = viewModel_->clipsDisplay();
    // The New Scan button is offered only once there is a diagnosis to discard.
    setTopBarShown(clips.diagnosis.has_value());
    topBarButton()->setEnabled(clips.canReset);
    cardPath_->setText(clips.card);
    scanButton_->setText(clips.scanning ? "Scanning…" : "Scan for Damage");
    scanButton_->setEnabled(clips.canScan);
    refreshResults(clips.diagnosis);
    refreshCarveSection(viewModel_->carveDisplay());
}

void RecoverScreen::refreshResults(const std::optional<DiagnosisDisplay>& diagnosis) {
    diagnosis_->setVisible(diagnosis.has_value());
    // The test of the optional comes first, so the diagnosis is not read when there is none.
    repair_->setVisible(diagnosis && diagnosis->anyDamaged);
    recovered_->setVisible(diagnosis && !diagnosis->outcomes.empty());
    if (!diagnosis) {
        // The rows hold the scan: a scan gone is let go of here too.
        showReports({});
        return;
    }
    // The heading is set again on each pass because its colour carries the result: orange when a
    // clip is damaged, green otherwise.
    diagnosis_->setHeading("Diagnosis", "waveform.path.ecg",
                           diagnosis->anyDamaged ? ColorRole::orange : ColorRole::green);
    summary_->setText(diagnosis->summary);
    showReports(diagnosis->reports);

    referencePath_->setText(diagnosis->reference);
    referenceWarning_->setVisible(diagnosis->needsReference);
    outputPath_->setText(diagnosis->outputFolder);
    showRefusal(outputRefusal_, diagnosis->outputRefusal);
    repairingRow_->setVisible(diagnosis->repairing.has_value());
    repairingText_->setText(diagnosis->repairing.value_or(QString()));
    repairButton_->setText(diagnosis->repairButton);
    repairButton_->setEnabled(diagnosis->canRepair);

    // One failed repair is enough to turn this heading from green to orange.
    recovered_->setHeading("Recovered", "checkmark.seal",
                           diagnosis->allSucceeded ? ColorRole::green : ColorRole::orange);
    showLines(outcomeRows_, shownOutcomes_, diagnosis->outcomes,
              [](const OutcomeLine& line) { return outcomeEntry(line, true); });
}

void RecoverScreen::showReports(const ListRows<ReportLine>& reports) {
    if (reports == shownReports_) {
        return;
    }
    // The copy must be made before setRows(), because the function given there reads the member.
    // `reports` can be a temporary, as in showReports({}), and would be gone when a row is asked
    // for later.
    shownReports_ = reports;
    // The row count and shownReports_ must change together, since the function uses the row number
    // as an index without a range check.
    reportRows_->setRows(static_cast<int>(shownReports_.size()), [this](int row) {
        return reportRow(shownReports_[static_cast<std::size_t>(row)]);
    });
}

void RecoverScreen::refreshCarveSection(const CarveDisplay& carve) {
    imagePath_->setText(carve.image);
    chooseImage_->setEnabled(carve.canChooseImage);
    scanImageButton_->setText(carve.scanning ? "Scanning…" : "Scan Image");
    scanImageButton_->setEnabled(carve.canScanImage);
    scanProgress_->setVisible(carve.scanning);
    // The cast drops the remainder: a progress of 0.4567 becomes 456 of 1000.
    scanProgress_->setValue(int(carve.progress * 1000));

    // The message alone decides visibility, so a failed scan is seen only if it comes with a text.
    nothingFound_->setVisible(carve.nothingFound.has_value());
    nothingFound_->setSymbol(carve.scanFailed ? "exclamationmark.triangle.fill"
                                              : "questionmark.circle");
    nothingFound_->setColor(carve.scanFailed ? ColorRole::red : ColorRole::secondary);
    nothingFound_->setText(carve.nothingFound.value_or(QString()));
    findingsBox_->setVisible(!carve.findings.isEmpty());
    showLines(findingRows_, shownFindings_, carve.findings, [](const QString& line) {
        return new SymbolLabel("doc.badge.gearshape", line, FontRole::caption, ColorRole::primary);
    });
    carveOutputPath_->setText(carve.outputFolder);
    showRefusal(carveOutputRefusal_, carve.outputRefusal);
    carveButton_->setText(carve.carveButton);
    carveButton_->setEnabled(carve.canCarve);
    carvingRow_->setVisible(carve.carving.has_value());
    carvingText_->setText(carve.carving.value_or(QString()));
    showLines(carveOutcomeRows_, shownCarveOutcomes_, carve.outcomes,
              [](const OutcomeLine& line) { return outcomeEntry(line, false); });
    // The button is hidden by itself, as the row around it is a bare layout.
    carveReveal_->setVisible(carve.done);
}

// This and quitQuestion() pass on the view model's answers. The screen keeps no record of running
// work that could fall out of step.
bool RecoverScreen::holdsWork() const {
    return viewModel_->holdsWork();
}

std::optional<QString> RecoverScreen::quitQuestion() const {
    return viewModel_->quitQuestion();
}

} // namespace brenlo_app
