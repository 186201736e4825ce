#pragma once

#include "brenlo-app/Core/Offload/OffloadDisplay.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

#include <QStringList>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brenlo_app {

class Card;
class OffloadViewModel;
class RowList;
class SymbolLabel;

/// The Offload mode's last page: why the run failed, or what was copied and
/// verified, the report button, and whether the card may now be erased. Its
/// parts carry object names ("failureText", "verificationPanel",
/// "checksumBadge", "gateReason", "formatButton", "formatNote", ...) for the
/// tests: the failed files are the rows of the list "failedFiles", drawn by
/// one view however many there are; each line of the other lists is named
/// after its list ("unreadableFolders", "backupProblems").
class OffloadResultPage : public PageColumn {
    Q_OBJECT

public:
    explicit OffloadResultPage(OffloadViewModel* viewModel, QWidget* parent = nullptr);

signals:
    /// "Format Card…": the screen opens the erase sheet.
    void formatRequested();

private:
    void refresh();
    void showVerification(const VerificationDisplay& verification);
    void showErase(const EraseDisplay& erase);
    void showFailedFiles(const ListRows<QString>& files);
    /// Shows `items` in `list`, one label named `name` each.
    void showList(QVBoxLayout* list, QStringList& shown, const QStringList& items,
                  const char* name);

    OffloadViewModel* viewModel_;
    Card* failure_;
    QLabel* failureText_;
    Card* verification_;
    /// Files, size, drives and checksum.
    std::vector<SymbolLabel*> badges_;
    QLabel* failedHeading_;
    RowList* failedList_;
    ListRows<QString> shownFailed_;
    QLabel* unreadableHeading_;
    QVBoxLayout* unreadableList_;
    QStringList shownUnreadable_;
    QLabel* problemsHeading_;
    QVBoxLayout* problemsList_;
    QStringList shownProblems_;
    QLabel* notesHeading_;
    QVBoxLayout* notesList_;
    QStringList shownNotes_;
    QLabel* reportStatus_;
    QPushButton* saveReport_;
    Card* erase_;
    QLabel* reason_;
    QLabel* formatStatus_;
    QLabel* formatNote_;
    SymbolLabel* lock_;
    QPushButton* format_;
};

} // namespace brenlo_app
