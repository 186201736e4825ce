/*
 * Builds the result page once and then keeps it in step with the view model. The constructor makes
 * a failure card and a column of result cards; refresh() runs on `changed`, picks which of the two
 * is visible and copies texts into the widgets. Speaker rows are made by showSpeakerRows(), at
 * construction and on `linesReplaced`, and refresh() later finds them by index, so the rows have
 * to match editableSpeakers() before refresh() reads them. Edits go the other way: typing calls
 * renameSpeaker() and the save button calls applyEdits().
 */
#include "brenlo-app/Widgets/Transcript/TranscriptFinishedPage.h"

#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Transcript/TranscriptPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

// The layout is returned without a parent; the caller's addLayout() gives it one.
QVBoxLayout* rowList() {
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    return rows;
}

// The label's font is copied, made bold and set back, so the family and size chosen by the font
// role are kept.
QLabel* boldLabel(const QString& text, FontRole font, ColorRole color) {
    auto* label = plainLabel(text, font, color);
    auto bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

TranscriptFinishedPage::TranscriptFinishedPage(TranscriptViewModel* viewModel, QWidget* parent)
    : TranscriptPage(viewModel, parent) {
    failure_ = new Card("Transcription Failed", "xmark.octagon.fill", ColorRole::red);
    failure_->setObjectName("failure");
    errorText_ = plainLabel({}, FontRole::body, ColorRole::red);
    errorText_->setObjectName("errorText");
    errorText_->setWordWrap(true);
    // Selectable by mouse and keyboard, so the message can be copied out of the page.
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    failure_->content()->addWidget(errorText_);
    add(failure_);

    // One container holds the result cards, so refresh() can hide them together while each card
    // keeps its own visible flag.
    result_ = new QWidget;
    auto* panels = new QVBoxLayout(result_);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(20);

    auto* ready = new Card("Transcript Ready", "checkmark.seal.fill", ColorRole::green);
    ready->setObjectName("ready");
    readyBadge_ = statBadge({}, "text.alignleft");
    readyBadge_->setObjectName("readyBadge");
    ready->content()->addWidget(readyBadge_);
    auto* documentRow = new QHBoxLayout;
    auto* open = makeProminentButton("Open .docx", "doc.richtext");
    open->setObjectName("openDocx");
    auto* reveal = makeButton("Show in Folder", "folder");
    reveal->setObjectName("showInFolder");
    documentRow->addWidget(open);
    documentRow->addWidget(reveal);
    documentRow->addStretch(1);
    ready->content()->addLayout(documentRow);
    panels->addWidget(ready);
    connect(open, &QPushButton::clicked, viewModel_, &TranscriptViewModel::openDocx);
    connect(reveal, &QPushButton::clicked, viewModel_, &TranscriptViewModel::revealDocx);

    speakerNames_ = new Card("Speaker Names", "pencil.line");
    speakerNames_->setObjectName("speakerNames");
    speakerNames_->content()->addWidget(fixedTextLabel(
        "Rename the auto-detected speakers, and/or reassign individual lines in the Preview "
        "below (click a line's speaker). Then save — every line and the .docx update.",
        FontRole::caption, ColorRole::secondary));
    speakerRows_ = rowList();
    speakerNames_->content()->addLayout(speakerRows_);
    auto* saveRow = new QHBoxLayout;
    renameStatus_ = plainLabel({}, FontRole::caption, ColorRole::green);
    renameStatus_->setObjectName("renameStatus");
    saveRow->addWidget(renameStatus_);
    saveRow->addStretch(1);
    // The doubled ampersand shows as a single one; alone it would mark the next character as a
    // keyboard shortcut.
    auto* save = makeProminentButton("Update && Re-save .docx", "checkmark.circle");
    save->setObjectName("resave");
    saveRow->addWidget(save);
    speakerNames_->content()->addLayout(saveRow);
    panels->addWidget(speakerNames_);
    connect(save, &QPushButton::clicked, viewModel_, &TranscriptViewModel::applyEdits);

    slate_ = new Card("Slate", "rectangle.dashed.badge.record");
    slate_->setObjectName("slate");
    slateLine_ = plainLabel({}, FontRole::callout, ColorRole::primary);
    slateLine_->setObjectName("slateLine");
    slateLine_->setWordWrap(true);
    slate_->content()->addWidget(slateLine_);
    panels->addWidget(slate_);

    appearances_ = new Card("Who's talking? (confirm these)", "person.crop.rectangle");
    appearances_->setObjectName("appearances");
    appearanceRows_ = rowList();
    appearances_->content()->addLayout(appearanceRows_);
    appearances_->content()->addWidget(fixedTextLabel(
        "A hint from the frame while each speaker talks — verify against the picture.",
        FontRole::caption2, ColorRole::tertiary));
    panels->addWidget(appearances_);

    auto* previewPanel =
        new Card("Preview — click a speaker to reassign the line", "list.bullet.rectangle");
    previewPanel->setObjectName("preview");
    preview_ = new TranscriptPreview(viewModel_);
    previewPanel->content()->addWidget(preview_);
    panels->addWidget(previewPanel);
    add(result_);

    // New lines can bring new speakers and new texts, which refresh() alone does not pick up: it
    // writes into existing rows and calls relabel(), which compares neither line ids nor texts.
    // This has to run before a refresh() that sees a longer speaker list.
    connect(viewModel_, &TranscriptViewModel::linesReplaced, this, [this] {
        showSpeakerRows();
        preview_->rebuild();
    });
    connect(viewModel_, &TranscriptViewModel::changed, this, &TranscriptFinishedPage::refresh);
    // The rows come first because refresh() looks them up by index.
    showSpeakerRows();
    refresh();
}

// Copies the view model's state into the widgets. Panels are shown, hidden and refilled here,
// while the name rows are only updated in place.
void TranscriptFinishedPage::refresh() {
    const auto& error = viewModel_->errorMessage();
    const auto& transcript = viewModel_->transcript();
    failure_->setVisible(error.has_value());
    errorText_->setText(error.value_or(QString()));
    // An error wins over a transcript: with both set only the failure card shows, and with neither
    // set both parts are hidden.
    result_->setVisible(!error && transcript);
    // The hidden result cards keep their old contents, which are overwritten the next time a
    // transcript is shown. Returning here also means the name rows are not looked up when there is
    // no transcript.
    if (error || !transcript) {
        return;
    }
    readyBadge_->setText(viewModel_->readyBadge());

    speakerNames_->setVisible(!viewModel_->editableSpeakers().empty());
    const auto& speakers = viewModel_->editableSpeakers();
    // Row N belongs to speaker N. itemAt() returns null past the end of the layout, so there must
    // be at least as many rows as speakers.
    for (std::size_t index = 0; index < speakers.size(); ++index) {
        auto* name =
            speakerRows_->itemAt(static_cast<int>(index))->widget()->findChild<QLineEdit*>("name");
        const auto& typed = speakers[index].name;
        // Rewriting the text the user is typing would move the cursor.
        if (name->text() != typed) {
            // Setting the text from code does not emit textEdited, so this does not come back as
            // another renameSpeaker() call.
            name->setText(typed);
        }
    }
    const auto& status = viewModel_->renameStatus();
    renameStatus_->setVisible(status.has_value());
    // Green whatever it says: the save's edits are applied either way.
    renameStatus_->setText(status ? status->text : QString());

    const auto slate = viewModel_->slateLine();
    slate_->setVisible(slate.has_value());
    slateLine_->setText(slate.value_or(QString()));

    showAppearances();
    // Moves and renames reach the preview here. With an unchanged line count, relabel() keeps the
    // row layout and the keyboard's line, which rebuild() would reset.
    preview_->relabel();
}

// Drops the old rows and adds one per editable speaker, in list order, which is the order
// refresh() counts on.
void TranscriptFinishedPage::showSpeakerRows() {
    removeRowsLater(speakerRows_);
    for (const auto& speaker : viewModel_->editableSpeakers()) {
        auto* row = new QWidget;
        row->setObjectName("speakerNameRow");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* original =
            plainLabel(speaker.original, FontRole::monospacedCallout, ColorRole::accent);
        original->setObjectName("original");
        original->setFixedWidth(90);
        layout->addWidget(original);
        layout->addWidget(
            new SymbolLabel("arrow.right", {}, FontRole::caption2, ColorRole::tertiary));
        // The field starts with the current name. Once it is emptied, the placeholder shows the
        // original label again.
        auto* name = new QLineEdit(speaker.name);
        name->setObjectName("name");
        name->setPlaceholderText(speaker.original);
        name->setMaximumWidth(240);
        layout->addWidget(name, 1);
        // The hint is read while the row is made, and refresh() does not touch it, so a later
        // change appears here only when the rows are made again.
        if (const auto hint = viewModel_->appearanceNote(speaker.original)) {
            auto* note = plainLabel(*hint, FontRole::caption2, ColorRole::secondary);
            note->setObjectName("hint");
            layout->addWidget(note);
        }
        layout->addStretch(1);
        // The handler keeps the speaker's id rather than the row index, so an edit does not depend
        // on the row's position. textEdited fires for the user's typing, not for setText().
        connect(name, &QLineEdit::textEdited, viewModel_,
                [this, id = speaker.id](const QString& typed) {
                    viewModel_->renameSpeaker(id, typed);
                });
        speakerRows_->addWidget(row);
    }
}

// Rebuilds the hint rows only when their contents differ from those last shown, since refresh()
// calls this for changes of every kind.
void TranscriptFinishedPage::showAppearances() {
    auto hints = viewModel_->appearanceRows();
    // Set before the early return: on a first call without hints, the empty list equals the empty
    // shownAppearances_, and the card still has to be hidden.
    appearances_->setVisible(!hints.empty());
    if (hints == shownAppearances_) {
        return;
    }
    removeRowsLater(appearanceRows_);
    for (const auto& hint : hints) {
        auto* row = new QWidget;
        row->setObjectName("appearanceRow");
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(boldLabel(hint.speaker, FontRole::callout, ColorRole::accent));
        layout->addWidget(plainLabel("— " + hint.note, FontRole::callout, ColorRole::secondary));
        layout->addStretch(1);
        layout->addWidget(
            plainLabel("@ " + hint.timecode, FontRole::monospacedCaption, ColorRole::tertiary));
        appearanceRows_->addWidget(row);
    }
    // Moved last, because the loop above still reads the hints.
    shownAppearances_ = std::move(hints);
}

} // namespace brenlo_app
