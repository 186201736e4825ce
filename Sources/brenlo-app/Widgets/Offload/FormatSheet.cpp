/*
 * Asks for a typed word before a card is erased and then hands the erase to the view model.
 * present empties the field, starts a new check and opens the sheet; from then on both typing and
 * the view model's changed signal lead to refresh. refresh alone decides whether the erase button
 * is enabled, from the view model's answer and the typed word together.
 */
#include "brenlo-app/Widgets/Offload/FormatSheet.h"

#include "brenlo-app/Core/Offload/OffloadViewModel.h"
#include "brenlo-app/Widgets/Components.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

// Shown in the instruction and compared with the typed text, so the two cannot differ. The match
// is exact: "erase" or "ERASE" with a space after it leaves the button disabled.
const QString confirmationWord = "ERASE";

/// Neither pressed by Return nor made the default when focused.
void neverDefault(QPushButton* button) {
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return in the text
    // field would then click one of them.
    button->setAutoDefault(false);
    button->setDefault(false);
}

} // namespace

FormatSheet::FormatSheet(OffloadViewModel* viewModel, QWidget* parent)
    : QDialog(parent), viewModel_(viewModel) {
    setWindowTitle("Erase the camera card?");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    column->addWidget(new SymbolLabel("exclamationmark.triangle.fill", "Erase the camera card?",
                                      FontRole::title3, ColorRole::red));
    warning_ = plainLabel({}, FontRole::body, ColorRole::secondary);
    warning_->setObjectName("warning");
    warning_->setWordWrap(true);
    column->addWidget(warning_);
    command_ = new CodeBlock({});
    command_->setObjectName("command");
    column->addWidget(command_);

    auto* instruction = new QHBoxLayout;
    instruction->addWidget(plainLabel("Type", FontRole::body, ColorRole::secondary));
    auto* word = plainLabel(confirmationWord, FontRole::monospacedBody, ColorRole::primary);
    auto bold = word->font();
    bold.setBold(true);
    word->setFont(bold);
    instruction->addWidget(word);
    instruction->addWidget(plainLabel("to confirm", FontRole::body, ColorRole::secondary));
    instruction->addStretch(1);
    column->addLayout(instruction);

    typed_ = new QLineEdit;
    typed_->setObjectName("confirmationField");
    typed_->setFixedWidth(160);
    column->addWidget(typed_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = makeButton("Cancel");
    erase_ = makeProminentButton("Erase Card", {}, ColorRole::red);
    cancel_->setObjectName("cancelButton");
    erase_->setObjectName("eraseButton");
    neverDefault(cancel_);
    neverDefault(erase_);
    buttons->addWidget(cancel_);
    buttons->addWidget(erase_);
    column->addLayout(buttons);

    // Escape rejects the dialog, as "Cancel" does.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(erase_, &QPushButton::clicked, this, &FormatSheet::erase);
    connect(typed_, &QLineEdit::textChanged, this, &FormatSheet::refresh);
    connect(viewModel_, &OffloadViewModel::changed, this, &FormatSheet::refresh);
    // Puts the sheet in a defined state before the first signal arrives; with the field still
    // empty the erase button starts disabled.
    refresh();
}

void FormatSheet::present() {
    typed_->clear();
    // The card may have changed since the result page asked: ask again.
    viewModel_->checkErase();
    refresh();
    // The height depends on the wrapped warning and on whether the command is shown, so it is
    // fitted after refresh has set both.
    adjustSize();
    // Returns at once, unlike exec(), which lets the focus be set on the next line.
    open();
    typed_->setFocus();
}

void FormatSheet::refresh() {
    const auto erase = viewModel_->eraseDisplay();
    warning_->setText(erase.warning);
    Theme::style(warning_, FontRole::body, erase.refused ? ColorRole::red : ColorRole::secondary);
    command_->setVisible(erase.command.has_value());
    command_->setText(erase.command.value_or(QString()));
    // Both conditions are worked out afresh each time, so a refusal that arrives after the word
    // was typed disables the button again.
    erase_->setEnabled(erase.canErase && typed_->text() == confirmationWord);
}

void FormatSheet::erase() {
    // The sheet closes first, so what formatCard reports is not shown behind an open confirmation.
    accept();
    viewModel_->formatCard();
}

} // namespace brenlo_app
