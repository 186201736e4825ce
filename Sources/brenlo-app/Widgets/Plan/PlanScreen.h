#pragma once

#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace brenlo_app {

class Card;
class NumberField;
class PlanModel;
class Stepper;
class SymbolLabel;

/// The Plan mode: the recording format, the shooting plan, the camera cards
/// and the safety policy in, the data per hour and day, the drives and the
/// cards to own out, and the report for production. Built once; every
/// change of an input updates the figures in place, so a field keeps its
/// text and cursor while the user types in it. The controls carry object
/// names ("codecPicker", "hoursStepper", "cardsToOwn", ...) for the tests;
/// the model, the screen's child, is named "viewModel".
class PlanScreen : public ScreenFrame {
    Q_OBJECT

public:
    explicit PlanScreen(AppContext context, QWidget* parent = nullptr);

private:
    void addCameraFormat(PageColumn* page);
    void addShootingPlan(PageColumn* page);
    void addCameraCards(PageColumn* page);
    void addSafety(PageColumn* page);
    void addYouNeed(PageColumn* page);
    void addSendToProduction(PageColumn* page);

    void showInputs();
    void showCapacities();
    void showReportStatus();
    /// The hints of the free number fields whose text is no number, and the
    /// notes of the figures that use their last valid values.
    void showNumberNotes();

    PlanModel* model_;

    QComboBox* codecPicker_ = nullptr;
    QComboBox* resolutionPicker_ = nullptr;
    QComboBox* fpsPicker_ = nullptr;
    QWidget* bitrateRow_ = nullptr;
    NumberField* bitrateField_ = nullptr;
    QLabel* bitrateHint_ = nullptr;
    QLabel* codecNote_ = nullptr;

    QLabel* hoursValue_ = nullptr;
    Stepper* hoursStepper_ = nullptr;
    QLabel* camerasValue_ = nullptr;
    Stepper* camerasStepper_ = nullptr;
    QLabel* daysValue_ = nullptr;
    Stepper* daysStepper_ = nullptr;
    QLabel* audioValue_ = nullptr;
    Stepper* audioStepper_ = nullptr;

    QComboBox* cardFamilyPicker_ = nullptr;
    QComboBox* cardCapacityPicker_ = nullptr;
    /// The family whose capacities the capacity picker lists.
    std::string listedFamily_;
    QWidget* customCardRow_ = nullptr;
    NumberField* customCardField_ = nullptr;
    QLabel* customCardHint_ = nullptr;
    QLabel* holdDaysValue_ = nullptr;
    Stepper* holdDaysStepper_ = nullptr;
    QWidget* cardFigures_ = nullptr;
    QLabel* runtimePerCard_ = nullptr;
    QLabel* cardsPerCameraPerDay_ = nullptr;
    QCheckBox* manualCountToggle_ = nullptr;
    Stepper* manualCountStepper_ = nullptr;
    NumberField* manualCountField_ = nullptr;
    QLabel* manualCountHint_ = nullptr;
    QLabel* cardFiguresNote_ = nullptr;
    QLabel* cardsToOwn_ = nullptr;

    QLabel* copiesValue_ = nullptr;
    Stepper* copiesStepper_ = nullptr;
    QLabel* marginValue_ = nullptr;
    Stepper* marginStepper_ = nullptr;

    Card* youNeed_ = nullptr;
    QLabel* youNeedNote_ = nullptr;
    SymbolLabel* rateBadge_ = nullptr;
    SymbolLabel* dayBadge_ = nullptr;
    QLabel* shootSize_ = nullptr;
    QLabel* perCopySize_ = nullptr;
    QLabel* drivesPerCopy_ = nullptr;
    QLabel* totalToPurchase_ = nullptr;

    QLineEdit* productionField_ = nullptr;
    QLabel* reportStatus_ = nullptr;
};

} // namespace brenlo_app
