#pragma once

#include "brenlo-app/Core/Recover/RecoverViewModel.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace brenlo_app {

class Card;
class CodeBlock;
class PathField;
class RowList;
class SymbolLabel;

/// The Recover mode: one page with the damaged-clip road ("Damaged Card /
/// Clips", then "Diagnosis", "Repair" and "Recovered" once a scan exists) and
/// the card-image road ("Card Won't Mount?"); the "New Scan" bar once a
/// folder scan has a result. Built once, updated in place from the view
/// model's display state. The view model, the screen's child, and the parts
/// the tests reach carry object names ("viewModel", "scanForDamage",
/// "repair", "scanImage", "carve", "carveStatus", "imagingSteps",
/// "outputRefusal", "carveOutputRefusal", "outcomeLine" on each line of the
/// outcome lists, and "reportLines", the list of scanned clips, drawn by one
/// view however many there are).
class RecoverScreen : public ScreenFrame {
    Q_OBJECT

public:
    explicit RecoverScreen(AppContext context, QWidget* parent = nullptr);
    RecoverScreen(AppContext context, RecoverViewModel::Engine engine, QWidget* parent = nullptr);

    bool holdsWork() const override;
    std::optional<QString> quitQuestion() const override;

private:
    void buildSetup(PageColumn* page);
    void buildResults(PageColumn* page);
    void buildCarveSection(PageColumn* page);
    void refresh();
    void refreshResults(const std::optional<DiagnosisDisplay>& diagnosis);
    /// Lays the diagnosis list out again only for other rows, so a repair's
    /// progress leaves it where the user scrolled it.
    void showReports(const ListRows<ReportLine>& reports);
    void refreshCarveSection(const CarveDisplay& carve);

    RecoverViewModel* viewModel_;

    PathField* cardPath_;
    QPushButton* scanButton_;

    Card* diagnosis_;
    SymbolLabel* summary_;
    RowList* reportRows_;
    ListRows<ReportLine> shownReports_;
    Card* repair_;
    PathField* referencePath_;
    SymbolLabel* referenceWarning_;
    PathField* outputPath_;
    SymbolLabel* outputRefusal_;
    QWidget* repairingRow_;
    QLabel* repairingText_;
    QPushButton* repairButton_;
    Card* recovered_;
    QVBoxLayout* outcomeRows_;
    std::vector<OutcomeLine> shownOutcomes_;

    PathField* imagePath_;
    QPushButton* chooseImage_;
    QPushButton* scanImageButton_;
    QProgressBar* scanProgress_;
    SymbolLabel* nothingFound_;
    QWidget* findingsBox_;
    QVBoxLayout* findingRows_;
    QStringList shownFindings_;
    PathField* carveOutputPath_;
    SymbolLabel* carveOutputRefusal_;
    QPushButton* carveButton_;
    QWidget* carvingRow_;
    QLabel* carvingText_;
    QVBoxLayout* carveOutcomeRows_;
    std::vector<OutcomeLine> shownCarveOutcomes_;
    QPushButton* carveReveal_;
};

} // namespace brenlo_app
