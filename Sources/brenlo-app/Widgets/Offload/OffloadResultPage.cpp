/*
 * Shows how an offload ended, in three cards for the failure, the verification and the erase. The
 * constructor builds all widgets once; after that each change of the view model runs refresh(),
 * which takes one display snapshot, shows or hides the cards and passes the parts that are present
 * to showVerification() and showErase(). The lists remember what they last showed and rebuild
 * their rows only when the items differ, so frequent changes stay cheap. User actions leave
 * through the report button, wired to the view model, and the formatRequested signal.
 */
#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"

#include "brenlo-app/Core/Offload/OffloadViewModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/RowList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

/// A list's bold red heading, 4 below what precedes it.
QLabel* listHeading(const QString& text) {
    auto* heading = plainLabel(text, FontRole::callout, ColorRole::red);
    auto font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setContentsMargins(0, 4, 0, 0);
    return heading;
}

// The layout has no parent yet; the addLayout() call that places it in a card takes it over.
QVBoxLayout* listBox() {
    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    return list;
}

} // namespace

OffloadResultPage::OffloadResultPage(OffloadViewModel* viewModel, QWidget* parent)
    : PageColumn(parent), viewModel_(viewModel) {
    // The card titles and icons given in this constructor are starting values: refresh() and the
    // show methods set them again from the display.
    failure_ = new Card("Offload Failed", "xmark.octagon.fill", ColorRole::red);
    failure_->setObjectName("failurePanel");
    failureText_ = plainLabel({}, FontRole::body, ColorRole::red);
    failureText_->setObjectName("failureText");
    failureText_->setWordWrap(true);
    // Selectable, so that the user can copy the reason out of the window.
    failureText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failure_->content()->addWidget(failureText_);
    add(failure_);

    verification_ = new Card("All Files Verified", "checkmark.seal.fill", ColorRole::green);
    verification_->setObjectName("verificationPanel");
    // The order is fixed: showVerification() fills the badges by index from the display's list, so
    // files, size, drives and checksum must stay at 0 to 3 in both places.
    badges_ = {statBadge({}, "doc.on.doc"), statBadge({}, "scalemass"),
               statBadge({}, "externaldrive"), statBadge({}, "number")};
    badges_[0]->setObjectName("filesBadge");
    badges_[1]->setObjectName("sizeBadge");
    badges_[2]->setObjectName("drivesBadge");
    badges_[3]->setObjectName("checksumBadge");
    verification_->content()->addLayout(badgeRow({badges_.begin(), badges_.end()}));
    failedHeading_ = listHeading("Failed files:");
    failedHeading_->setObjectName("failedFilesHeading");
    verification_->content()->addWidget(failedHeading_);
    failedList_ = new RowList(FontRole::caption, 2);
    failedList_->setObjectName("failedFiles");
    verification_->content()->addWidget(failedList_);
    unreadableHeading_ = listHeading("Unreadable folders (not copied):");
    unreadableHeading_->setObjectName("unreadableFoldersHeading");
    verification_->content()->addWidget(unreadableHeading_);
    // Unlike the failed files, which one RowList draws, this list and the two below are plain
    // layouts that showList() fills with a label for each item.
    unreadableList_ = listBox();
    verification_->content()->addLayout(unreadableList_);
    problemsHeading_ = listHeading("Backup problems:");
    problemsHeading_->setObjectName("backupProblemsHeading");
    verification_->content()->addWidget(problemsHeading_);
    problemsList_ = listBox();
    verification_->content()->addLayout(problemsList_);
    notesHeading_ = listHeading("Not on this card:");
    notesHeading_->setObjectName("reelFolderNotesHeading");
    verification_->content()->addWidget(notesHeading_);
    notesList_ = listBox();
    verification_->content()->addLayout(notesList_);
    auto* reportRow = new QHBoxLayout;
    reportRow->setContentsMargins(0, 4, 0, 0);
    reportStatus_ = plainLabel({}, FontRole::caption, ColorRole::secondary);
    reportStatus_->setObjectName("reportStatus");
    // It takes the free room and wraps there: a long reason never pushes the
    // button off the panel.
    reportStatus_->setWordWrap(true);
    saveReport_ = makeButton("Save Report (PDF + CSV)…", "doc.text");
    saveReport_->setObjectName("saveReportButton");
    reportRow->addWidget(reportStatus_, 1);
    reportRow->addWidget(saveReport_, 0, Qt::AlignRight);
    verification_->content()->addLayout(reportRow);
    add(verification_);

    erase_ = new Card("Format Card?", "trash", ColorRole::secondary);
    erase_->setObjectName("erasePanel");
    reason_ = plainLabel({}, FontRole::callout, ColorRole::secondary);
    reason_->setObjectName("gateReason");
    reason_->setWordWrap(true);
    erase_->content()->addWidget(reason_);
    formatStatus_ = plainLabel({}, FontRole::monospacedCallout, ColorRole::green);
    formatStatus_->setObjectName("formatStatus");
    formatStatus_->setWordWrap(true);
    formatStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    erase_->content()->addWidget(formatStatus_);
    formatNote_ = plainLabel({}, FontRole::monospacedCallout, ColorRole::orange);
    formatNote_->setObjectName("formatNote");
    formatNote_->setWordWrap(true);
    formatNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    erase_->content()->addWidget(formatNote_);
    auto* actionRow = new QHBoxLayout;
    actionRow->addStretch(1);
    // The lock and the button share this row; showErase() shows one of them or neither, but not
    // both.
    lock_ = new SymbolLabel("lock.fill", "Formatting locked — keep the card.", FontRole::callout,
                            ColorRole::secondary);
    lock_->setObjectName("lockLabel");
    format_ = makeProminentButton("Format Card…", "trash.fill", ColorRole::red);
    format_->setObjectName("formatButton");
    actionRow->addWidget(lock_);
    actionRow->addWidget(format_);
    erase_->content()->addLayout(actionRow);
    add(erase_);

    connect(saveReport_, &QPushButton::clicked, viewModel_, &OffloadViewModel::saveReport);
    connect(format_, &QPushButton::clicked, this, &OffloadResultPage::formatRequested);
    connect(viewModel_, &OffloadViewModel::changed, this, &OffloadResultPage::refresh);
    // The signal reports later changes only, so the present state is read once here. This has to
    // stay last, because refresh() touches widgets of all three cards.
    refresh();
}

void OffloadResultPage::refresh() {
    // Taken once, so that the three cards describe the same moment. Each card is visible exactly
    // when its optional part is present; a failure that is gone also leaves an empty text behind.
    const auto display = viewModel_->resultDisplay();
    failure_->setHeading(display.failureTitle, "xmark.octagon.fill", ColorRole::red);
    failure_->setVisible(display.failure.has_value());
    failureText_->setText(display.failure.value_or(QString()));
    verification_->setVisible(display.verification.has_value());
    erase_->setVisible(display.erase.has_value());
    if (display.verification) {
        showVerification(*display.verification);
    } else {
        // The rows hold the result: a result gone is let go of here too.
        showFailedFiles({});
    }
    // Without an erase part the card is hidden and its labels keep their old contents; the next
    // showErase() sets them before they matter.
    if (display.erase) {
        showErase(*display.erase);
    }
}

// Fills the verification card from top to bottom. The heading text comes from the display, while
// the verified flag picks the icon and color: a green seal, or an orange triangle.
void OffloadResultPage::showVerification(const VerificationDisplay& verification) {
    if (verification.verified) {
        verification_->setHeading(verification.heading, "checkmark.seal.fill", ColorRole::green);
    } else {
        verification_->setHeading(verification.heading, "exclamationmark.triangle.fill",
                                  ColorRole::orange);
    }
    for (std::size_t index = 0; index < badges_.size(); ++index) {
        // value() gives an empty text for an index past the end: with two texts in the display,
        // the drives and checksum badges go blank instead of reading out of range.
        badges_[index]->setText(verification.badges.value(static_cast<qsizetype>(index)));
    }
    failedHeading_->setVisible(!verification.failedFiles.empty());
    // The failed files' list is a widget of its own and is hidden along with its heading. The
    // other lists are bare layouts, which take no labels when their items are empty, so hiding
    // their headings is enough.
    failedList_->setVisible(!verification.failedFiles.empty());
    showFailedFiles(verification.failedFiles);
    unreadableHeading_->setVisible(!verification.unreadableFolders.isEmpty());
    showList(unreadableList_, shownUnreadable_, verification.unreadableFolders,
             "unreadableFolders");
    problemsHeading_->setVisible(!verification.backupProblems.isEmpty());
    showList(problemsList_, shownProblems_, verification.backupProblems, "backupProblems");
    notesHeading_->setVisible(!verification.reelFolderNotes.isEmpty());
    showList(notesList_, shownNotes_, verification.reelFolderNotes, "reelFolderNotes");

    showStatusLine(reportStatus_, verification.reportStatus);
}

// Two facts decide the action row: whether an erase is offered and whether one has left a status.
// Offered shows the button, with the status line above it if there is one; not offered and no
// status shows the lock; not offered with a status shows neither.
void OffloadResultPage::showErase(const EraseDisplay& erase) {
    erase_->setHeading("Format Card?", "trash",
                       erase.offered ? ColorRole::blue : ColorRole::secondary);
    reason_->setText(erase.reason);
    Theme::style(reason_, FontRole::callout,
                 erase.offered ? ColorRole::primary : ColorRole::secondary);
    formatStatus_->setVisible(erase.status.has_value());
    if (erase.status) {
        formatStatus_->setText(erase.status->text);
        Theme::style(formatStatus_, FontRole::monospacedCallout,
                     erase.status->succeeded ? ColorRole::green : ColorRole::red);
    }
    // The note is independent of the status line: it appears whenever the display has one and is
    // emptied when it has none.
    formatNote_->setVisible(erase.statusNote.has_value());
    formatNote_->setText(erase.statusNote.value_or(QString()));
    // Where the erase layer refuses the card, the lock stands beside its
    // refusal; once an erase has run, its status line alone.
    lock_->setVisible(!erase.offered && !erase.status);
    format_->setVisible(erase.offered);
}

// Gives the list a row count and a function that makes a row on request, instead of a widget for
// each file. Equal rows return early, so the list is not reset on changes that leave the failures
// as they were.
void OffloadResultPage::showFailedFiles(const ListRows<QString>& files) {
    if (files == shownFailed_) {
        return;
    }
    // Stored before setRows(), because the row function reads this member by index: for 3 files,
    // rows 0 to 2. It captures the page and not the parameter, so it does not depend on the
    // caller's rows living on. Changing shownFailed_ without a new setRows() would leave the count
    // and the rows out of step.
    shownFailed_ = files;
    failedList_->setRows(static_cast<int>(shownFailed_.size()), [this](int row) {
        const DrawnLine line{{symbolPiece("xmark.circle.fill", FontRole::caption, ColorRole::red),
                              textPiece(shownFailed_[static_cast<std::size_t>(row)],
                                        FontRole::caption, ColorRole::red)}};
        return DrawnRow{{line}};
    });
}

// Replaces the whole list when anything in it differs: going from two items to three deletes both
// labels and makes three new ones. `shown` is the memory of this one layout, so a layout and its
// list must always be passed together; a mixed pair would compare against the wrong items and
// could leave old lines standing.
void OffloadResultPage::showList(QVBoxLayout* list, QStringList& shown, const QStringList& items,
                                 const char* name) {
    if (items == shown) {
        return;
    }
    // takeAt() hands the item over to the caller and does not delete its widget, so both are
    // deleted here. The widget goes first, as it is reached through the item.
    while (auto* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& text : items) {
        auto* line = new SymbolLabel("xmark.circle.fill", text, FontRole::caption, ColorRole::red);
        line->setObjectName(name);
        // A long reason wraps: the page stays as wide as the window.
        line->setWordWrap(true);
        list->addWidget(line);
    }
    // Recorded once the labels stand, for the comparison at the next refresh.
    shown = items;
}

} // namespace brenlo_app
