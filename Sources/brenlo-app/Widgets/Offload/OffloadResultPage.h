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
class SymbolLabel;

/// The Offload mode's last page: why the run failed, or what was copied and
/// verified, the report button, and whether the card may now be erased.
class OffloadResultPage : public PageColumn {
    Q_OBJECT

public:
    explicit OffloadResultPage(OffloadViewModel* viewModel, QWidget* parent = nullptr);

    Card* failurePanel() const { return failure_; }
    QLabel* failureText() const { return failureText_; }
    Card* verificationPanel() const { return verification_; }
    /// Files, size, drives and checksum.
    const std::vector<SymbolLabel*>& badges() const { return badges_; }
    /// "Failed files:" and one line per file; then the folders the scan
    /// could not open, and the destinations that are no backup, the same way.
    QLabel* failedFilesHeading() const { return failedHeading_; }
    QStringList failedFiles() const;
    QLabel* unreadableFoldersHeading() const { return unreadableHeading_; }
    QStringList unreadableFolders() const;
    /// Destinations that do not count as backups, and why.
    QLabel* backupProblemsHeading() const { return problemsHeading_; }
    QStringList backupProblems() const;
    QLabel* reportStatus() const { return reportStatus_; }
    QPushButton* saveReportButton() const { return saveReport_; }
    Card* erasePanel() const { return erase_; }
    QLabel* gateReason() const { return reason_; }
    QLabel* formatStatus() const { return formatStatus_; }
    SymbolLabel* lockLabel() const { return lock_; }
    QPushButton* formatButton() const { return format_; }

signals:
    /// "Format Card…": the screen opens the erase sheet.
    void formatRequested();

private:
    void refresh();
    void showVerification(const VerificationDisplay& verification);
    void showErase(const EraseDisplay& erase);
    void showList(QVBoxLayout* list, QStringList& shown, const QStringList& items);

    OffloadViewModel* viewModel_;
    Card* failure_;
    QLabel* failureText_;
    Card* verification_;
    std::vector<SymbolLabel*> badges_;
    QLabel* failedHeading_;
    QVBoxLayout* failedList_;
    QStringList shownFailed_;
    QLabel* unreadableHeading_;
    QVBoxLayout* unreadableList_;
    QStringList shownUnreadable_;
    QLabel* problemsHeading_;
    QVBoxLayout* problemsList_;
    QStringList shownProblems_;
    QLabel* reportStatus_;
    QPushButton* saveReport_;
    Card* erase_;
    QLabel* reason_;
    QLabel* formatStatus_;
    SymbolLabel* lock_;
    QPushButton* format_;
};

} // namespace brenlo_app
