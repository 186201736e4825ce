#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brenlo_app {

class CodeBlock;
class OffloadViewModel;

/// The confirmation before the card erase: what will happen, the command
/// that will run, and a field where the user types "ERASE". Only a click on
/// the enabled "Erase Card" erases: no button is the dialog's default, so
/// Return never does; Escape closes the sheet. The erase layer is asked
/// again each time the sheet opens; while it has not answered, and when it
/// refuses (its refusal then stands in place of the warning), "Erase Card"
/// stays disabled. Its parts carry object names ("warning", "command",
/// "confirmationField", "cancelButton", "eraseButton") for the tests.
class FormatSheet : public QDialog {
    Q_OBJECT

public:
    explicit FormatSheet(OffloadViewModel* viewModel, QWidget* parent = nullptr);

    /// Opens the sheet anew: an empty field, the erase layer asked again.
    void present();

private:
    void refresh();
    void erase();

    OffloadViewModel* viewModel_;
    QLabel* warning_;
    CodeBlock* command_;
    QLineEdit* typed_;
    QPushButton* cancel_;
    QPushButton* erase_;
};

} // namespace brenlo_app
