/*
 * Builds the planning page once as a column of cards and keeps it in step with a PlanModel. The
 * constructor creates the controls card by card and wires their signals to the model's setters,
 * then fills the page for the first time. From then on data goes round in one direction: an edit
 * goes to the model, the model's signal brings showInputs(), and that writes values, texts and
 * visibility back into the widgets already there. The show functions use the control members
 * without null checks, so the add functions must all have run before them. What the figures say
 * and which parts are shown comes from PlanText::display().
 */
#include "brenlo-app/Widgets/Plan/PlanScreen.h"

#include "brenlo-app/Core/Plan/PlanModel.h"
#include "brenlo-app/Core/Plan/PlanTexts.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/NumberField.h"
#include "brenlo-app/Widgets/Stepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace brenlo_app {
namespace {

using Theme::ColorRole;
using Theme::FontRole;

// The inputs keep ids and the production title as UTF-8 std::string, while the widgets take
// QString. fromStdString() decodes UTF-8, so letters outside ASCII survive.
QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

/// A row that can be shown and hidden as a whole.
QHBoxLayout* addRowWidget(QVBoxLayout* content, QWidget*& row, const char* name = nullptr) {
    // The caller's member is set through the reference, and the returned layout is the one to
    // fill. The row needs a widget of its own because a QLayout has no visibility to switch.
    row = new QWidget;
    if (name != nullptr) {
        row->setObjectName(name);
    }
    auto* layout = new QHBoxLayout(row);
    // A layout set on a widget brings the style's default margins, which would indent this row
    // against the rows added as plain layouts.
    layout->setContentsMargins(0, 0, 0, 0);
    content->addWidget(row);
    return layout;
}

// Starts empty; the caller or a later show function sets the text.
QLabel* valueLabel(const char* name, FontRole font = FontRole::monospacedCallout,
                   ColorRole color = ColorRole::primary) {
    auto* label = plainLabel({}, font, color);
    label->setObjectName(name);
    return label;
}

/// The label in the secondary style, then at the right the value in the
/// monospaced callout font.
QLabel* addFigureRow(QVBoxLayout* content, const QString& label, const char* name) {
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(label, FontRole::body, ColorRole::secondary));
    row->addStretch(1);
    auto* value = valueLabel(name);
    row->addWidget(value);
    // The row is a bare layout and cannot be hidden alone. The figures vanish together with the
    // widget or card around them.
    content->addLayout(row);
    return value;
}

/// The label, then at the right the value and a stepper over the range.
std::pair<QLabel*, Stepper*> addStepperRow(QVBoxLayout* content, const QString& label,
                                           double minimum, double maximum, double step,
                                           const char* valueName, const char* stepperName) {
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(label, FontRole::body, ColorRole::primary));
    row->addStretch(1);
    auto* value = valueLabel(valueName);
    row->addWidget(value);
    auto* stepper = new Stepper(minimum, maximum, step);
    stepper->setObjectName(stepperName);
    row->addWidget(stepper);
    content->addLayout(row);
    // Callers unpack the pair with std::tie into two members. Nothing here links the label to the
    // stepper: after a step the label changes only once the model has taken the value and
    // showInputs() has run.
    return {value, stepper};
}

/// A headline row: the label, and at the right the value.
QLabel* addHeadlineRow(QVBoxLayout* content, const QString& label, const char* name) {
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(label, FontRole::headline, ColorRole::primary));
    row->addStretch(1);
    // Green is the starting colour. showInputs() restyles cardsToOwn_, so that row can turn orange
    // and back.
    auto* value = valueLabel(name, FontRole::headline, ColorRole::green);
    row->addWidget(value);
    content->addLayout(row);
    return value;
}

/// A picker with its title before it, both within `maximumWidth`.
QWidget* titledPicker(const QString& title, QComboBox* picker, int maximumWidth) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(title, FontRole::body, ColorRole::primary));
    // The picker alone has a stretch factor, so it gets the width the title leaves. The limit is
    // set on the holder and therefore covers both.
    layout->addWidget(picker, 1);
    holder->setMaximumWidth(maximumWidth);
    return holder;
}

/// A free number field's hint while its text is no number, in red.
QLabel* numberHint(const char* name, PlanText::NumberInput input) {
    auto* hint = valueLabel(name, FontRole::caption, ColorRole::red);
    // The hint's text depends only on the kind of input and is set once. Afterwards
    // showNumberNotes() changes nothing but its visibility.
    hint->setText(PlanText::notANumberHint(input));
    // An explicit hide() holds when the parent is shown, so the hint does not appear with the page
    // before a field asks for it.
    hint->hide();
    return hint;
}

/// The note of figures that use a field's last valid value, as a warning.
QLabel* figuresNote(const char* name) {
    auto* note = valueLabel(name, FontRole::caption, ColorRole::orange);
    // The text can be several notes joined into one line, so it has to wrap.
    note->setWordWrap(true);
    note->hide();
    return note;
}

// QWIDGETSIZE_MAX is Qt's value for no limit, so a picker made without a width can grow freely.
QComboBox* picker(const char* name, int maximumWidth = QWIDGETSIZE_MAX) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setMaximumWidth(maximumWidth);
    return combo;
}

/// A picker of `choices`, each entry holding its id.
QComboBox* picker(const char* name, const std::vector<PlanChoice>& choices,
                  int maximumWidth = QWIDGETSIZE_MAX) {
    auto* combo = picker(name, maximumWidth);
    for (const auto& choice : choices) {
        // The id is stored as item data, which selectData() searches and selectedID() reads back.
        // The visible text can be reworded without touching what the model receives.
        combo->addItem(choice.text, choice.id);
    }
    return combo;
}

// findData() gives -1 when no entry holds the data, and index -1 leaves the combo box without a
// selection. An id missing from the list therefore shows as no choice instead of a wrong one.
void selectData(QComboBox* combo, const QVariant& data) {
    combo->setCurrentIndex(combo->findData(data));
}

// Takes the index that the activated signal delivers, so the answer is the entry the user picked.
QString selectedID(QComboBox* combo, int index) {
    return combo->itemData(index).toString();
}

// Steppers report doubles while the model counts in whole numbers. Rounding to the nearest keeps a
// value such as 2.9999999 at 3, where a plain cast would cut it to 2.
std::int64_t steppedCount(double value) {
    return std::llround(value);
}

} // namespace

// The model gets the screen as its parent, so Qt destroys it along with the screen and no delete
// is needed here.
PlanScreen::PlanScreen(AppContext context, QWidget* parent)
    : ScreenFrame({}, parent), model_(new PlanModel(context, this)) {
    model_->setObjectName("viewModel");
    auto* page = addPage();
    addCameraFormat(page);
    addShootingPlan(page);
    addCameraCards(page);
    addSafety(page);
    addYouNeed(page);
    addSendToProduction(page);

    // Connected after the cards are built, so neither signal can reach a show function while the
    // control members are still null.
    connect(model_, &PlanModel::inputsChanged, this, &PlanScreen::showInputs);
    connect(model_, &PlanModel::reportStatusChanged, this, &PlanScreen::showReportStatus);
    // The connections act only on later emissions, so the state the model starts with has to be
    // shown by hand once.
    showInputs();
    showReportStatus();
}

void PlanScreen::addCameraFormat(PageColumn* page) {
    auto* card = new Card("Camera Format", "camera.aperture");
    auto* content = card->content();

    auto* pickers = new QHBoxLayout;
    codecPicker_ = picker("codecPicker", PlanText::codecChoices());
    pickers->addWidget(titledPicker("Codec", codecPicker_, 300));
    resolutionPicker_ = picker("resolutionPicker", PlanText::resolutionChoices(), 180);
    pickers->addWidget(resolutionPicker_);
    fpsPicker_ = picker("fpsPicker", 110);
    // Entries follow the order of fpsChoices, so a picker index is also an index into fpsChoices.
    // The handler below reads the rate with at(), and showInputs() goes back from rate to
    // position. Sorting or filtering the entries here alone would make both pick the wrong rate.
    for (const double fps : fpsChoices) {
        fpsPicker_->addItem(PlanText::fps(fps), fps);
    }
    pickers->addWidget(fpsPicker_);
    pickers->addStretch(1);
    content->addLayout(pickers);

    // activated is emitted for a user's choice and not for setCurrentIndex(), so showInputs() can
    // move the pickers without sending the value back to the model.
    connect(codecPicker_, &QComboBox::activated, this,
            [this](int index) { model_->setCodecID(selectedID(codecPicker_, index)); });
    connect(resolutionPicker_, &QComboBox::activated, this,
            [this](int index) { model_->setResolutionID(selectedID(resolutionPicker_, index)); });
    connect(fpsPicker_, &QComboBox::activated, this,
            [this](int index) { model_->setFps(fpsChoices.at(static_cast<std::size_t>(index))); });

    // Kept as a row widget because showInputs() hides the label, field, unit and hint together
    // when the display does not ask for a bitrate.
    auto* bitrate = addRowWidget(content, bitrateRow_, "bitrateRow");
    auto* bitrateLabel = plainLabel("Bitrate", FontRole::body, ColorRole::primary);
    bitrateLabel->setFixedWidth(90);
    bitrate->addWidget(bitrateLabel);
    bitrateField_ = new NumberField(NumberField::Kind::decimal, "Mbps", 100);
    bitrateField_->setObjectName("bitrateField");
    bitrate->addWidget(bitrateField_);
    bitrate->addWidget(
        plainLabel("Mbps — from the camera's spec sheet", FontRole::caption, ColorRole::secondary));
    bitrateHint_ = numberHint("bitrateHint", PlanText::NumberInput::bitrate);
    bitrate->addWidget(bitrateHint_);
    bitrate->addStretch(1);
    connect(bitrateField_, &NumberField::decimalEdited, model_, &PlanModel::setCustomMbps);
    // Whether the text is a number is the field's own state and not an input of the model. This
    // signal therefore goes straight to the notes, which must follow even when no new value was
    // sent.
    connect(bitrateField_, &NumberField::holdsNumberChanged, this, &PlanScreen::showNumberNotes);

    codecNote_ = valueLabel("codecNote", FontRole::caption2, ColorRole::tertiary);
    content->addWidget(codecNote_);
    page->add(card);
}

void PlanScreen::addShootingPlan(PageColumn* page) {
    auto* card = new Card("Shooting Plan", "calendar");
    auto* content = card->content();
    // The limits and step sizes of the plan's steppers are set in these calls: half hours from 0.5
    // to 16, whole numbers for the rest.
    std::tie(hoursValue_, hoursStepper_) = addStepperRow(
        content, "Recorded hours / camera / day", 0.5, 16, 0.5, "hoursValue", "hoursStepper");
    std::tie(camerasValue_, camerasStepper_) =
        addStepperRow(content, "Cameras", 1, 8, 1, "camerasValue", "camerasStepper");
    std::tie(daysValue_, daysStepper_) =
        addStepperRow(content, "Shoot days", 1, 120, 1, "daysValue", "daysStepper");
    // Zero is within the range here, unlike for cameras and days, so a plan can do without
    // recorder channels.
    std::tie(audioValue_, audioStepper_) =
        addStepperRow(content, "Sound recorder channels", 0, 16, 1, "audioValue", "audioStepper");
    // Hours move in half steps such as 7.5, so the double goes to the setter as it is. The three
    // counts below pass through steppedCount() first.
    connect(hoursStepper_, &Stepper::stepped, model_, &PlanModel::setHoursPerDay);
    connect(camerasStepper_, &Stepper::stepped, this,
            [this](double value) { model_->setCameras(steppedCount(value)); });
    connect(daysStepper_, &Stepper::stepped, this,
            [this](double value) { model_->setDays(steppedCount(value)); });
    connect(audioStepper_, &Stepper::stepped, this,
            [this](double value) { model_->setAudioChannels(steppedCount(value)); });
    page->add(card);
}

void PlanScreen::addCameraCards(PageColumn* page) {
    auto* card = new Card("Camera Cards", "sdcard");
    auto* content = card->content();

    auto* pickers = new QHBoxLayout;
    cardFamilyPicker_ = picker("cardFamilyPicker", PlanText::cardFamilyChoices());
    pickers->addWidget(titledPicker("Card", cardFamilyPicker_, 260));
    // Left empty here. The entries depend on the card family, and showCapacities() fills them in
    // on the first showInputs().
    cardCapacityPicker_ = picker("cardCapacityPicker", 130);
    pickers->addWidget(cardCapacityPicker_);
    // Built by hand because addRowWidget() would put it on a line of its own; this group stands
    // beside the pickers and is still hidden as one.
    customCardRow_ = new QWidget;
    customCardRow_->setObjectName("customCardRow");
    auto* custom = new QHBoxLayout(customCardRow_);
    custom->setContentsMargins(0, 0, 0, 0);
    customCardField_ = new NumberField(NumberField::Kind::integer, "GB", 70);
    customCardField_->setObjectName("customCardField");
    custom->addWidget(customCardField_);
    custom->addWidget(plainLabel("GB", FontRole::caption, ColorRole::secondary));
    customCardHint_ = numberHint("customCardHint", PlanText::NumberInput::cardSize);
    custom->addWidget(customCardHint_);
    pickers->addWidget(customCardRow_);
    pickers->addStretch(1);
    content->addLayout(pickers);

    connect(cardFamilyPicker_, &QComboBox::activated, this,
            [this](int index) { model_->setCardFamilyID(selectedID(cardFamilyPicker_, index)); });
    // The item data is the capacity in gigabytes. A cardGB of 0 means a size typed by the user,
    // and showInputs() then opens the custom field.
    connect(cardCapacityPicker_, &QComboBox::activated, this, [this](int index) {
        model_->setCardGB(cardCapacityPicker_->itemData(index).toLongLong());
    });
    connect(customCardField_, &NumberField::integerEdited, model_, &PlanModel::setCustomCardGB);
    connect(customCardField_, &NumberField::holdsNumberChanged, this, &PlanScreen::showNumberNotes);

    // The range equals that of the shoot days, 1 to 120, so cards can be held through the longest
    // shoot the page allows.
    std::tie(holdDaysValue_, holdDaysStepper_) =
        addStepperRow(content, "Days cards are held before wiping (until backups verified)", 1, 120,
                      1, "holdDaysValue", "holdDaysStepper");
    connect(holdDaysStepper_, &Stepper::stepped, this,
            [this](double value) { model_->setHoldDays(steppedCount(value)); });

    // Everything from the divider to the note sits in this one widget, so showInputs() hides the
    // block with a single call when there are no card figures.
    cardFigures_ = new QWidget;
    cardFigures_->setObjectName("cardFigures");
    auto* figures = new QVBoxLayout(cardFigures_);
    figures->setContentsMargins(0, 0, 0, 0);
    // A layout on a separate widget does not take its spacing from the layout outside. Copying it
    // keeps these rows as far apart as the others on the card.
    figures->setSpacing(content->spacing());
    figures->addWidget(divider());
    runtimePerCard_ = addFigureRow(figures, "Runtime per card", "runtimePerCard");
    cardsPerCameraPerDay_ =
        addFigureRow(figures, "Cards per camera per day", "cardsPerCameraPerDay");

    auto* manual = new QHBoxLayout;
    manualCountToggle_ = new QCheckBox("Set count manually");
    manualCountToggle_->setObjectName("manualCountToggle");
    manualCountToggle_->setFont(Theme::font(FontRole::callout));
    manual->addWidget(manualCountToggle_);
    manualCountStepper_ = new Stepper(1, 999, 1);
    manualCountStepper_->setObjectName("manualCountStepper");
    manual->addWidget(manualCountStepper_);
    // The stepper and this field are two ways to the same number: both call setManualCards(), and
    // showInputs() writes the model's value into both.
    manualCountField_ = new NumberField(NumberField::Kind::integer, {}, 60);
    manualCountField_->setObjectName("manualCountField");
    manual->addWidget(manualCountField_);
    manualCountHint_ = numberHint("manualCountHint", PlanText::NumberInput::cardCount);
    manual->addWidget(manualCountHint_);
    manual->addStretch(1);
    figures->addLayout(manual);
    // clicked comes from the user and not from setChecked(), so putting the box back below does
    // not run this handler again.
    connect(manualCountToggle_, &QCheckBox::clicked, this, [this](bool on) {
        model_->setManualCountOn(on);
        // A click the model turns down must not leave the box ticked.
        manualCountToggle_->setChecked(model_->isManualCountOn());
    });
    connect(manualCountStepper_, &Stepper::stepped, this,
            [this](double value) { model_->setManualCards(steppedCount(value)); });
    connect(manualCountField_, &NumberField::integerEdited, model_, &PlanModel::setManualCards);
    connect(manualCountField_, &NumberField::holdsNumberChanged, this,
            &PlanScreen::showNumberNotes);

    cardsToOwn_ = addHeadlineRow(figures, "Cards to own", "cardsToOwn");
    cardFiguresNote_ = figuresNote("cardFiguresNote");
    figures->addWidget(cardFiguresNote_);
    content->addWidget(cardFigures_);
    page->add(card);
}

void PlanScreen::addSafety(PageColumn* page) {
    auto* card = new Card("Safety", "externaldrive.badge.checkmark");
    auto* content = card->content();
    // The count includes the originals: 3 means the original and two backups, and 1 means no
    // backup at all.
    std::tie(copiesValue_, copiesStepper_) = addStepperRow(content, "Copies (originals + backups)",
                                                           1, 5, 1, "copiesValue", "copiesStepper");
    std::tie(marginValue_, marginStepper_) =
        addStepperRow(content, "Headroom margin", 0, 50, 5, "marginValue", "marginStepper");
    content->addWidget(fixedTextLabel("Standard DIT practice is 3 copies on separate drives. "
                                      "Margin keeps drives from running full.",
                                      FontRole::caption, ColorRole::secondary));
    connect(copiesStepper_, &Stepper::stepped, this,
            [this](double value) { model_->setCopies(steppedCount(value)); });
    // The margin is passed on undivided, and showInputs() hands it back to the stepper the same
    // way. The model therefore holds it on the stepper's scale of 0 to 50: ten percent is 10, not
    // 0.1.
    connect(marginStepper_, &Stepper::stepped, model_, &PlanModel::setMargin);
    page->add(card);
}

void PlanScreen::addYouNeed(PageColumn* page) {
    // The card is a member because showInputs() hides it as a whole while the display has no
    // storage figures.
    youNeed_ = new Card("You Need", "cart", ColorRole::green);
    youNeed_->setObjectName("youNeed");
    auto* content = youNeed_->content();
    // Placed above the badges so the warning is read before the figures it limits.
    youNeedNote_ = figuresNote("youNeedNote");
    content->addWidget(youNeedNote_);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(16);
    // Only the symbol is fixed here; the badge's text comes with the storage figures.
    rateBadge_ = statBadge({}, "speedometer");
    rateBadge_->setObjectName("rateBadge");
    badges->addWidget(rateBadge_);
    dayBadge_ = statBadge({}, "sun.max");
    dayBadge_->setObjectName("dayBadge");
    badges->addWidget(dayBadge_);
    badges->addStretch(1);
    content->addLayout(badges);
    content->addWidget(divider());
    shootSize_ = addFigureRow(content, "Whole shoot (one copy)", "shootSize");
    perCopySize_ = addFigureRow(content, "Per copy with margin", "perCopySize");
    drivesPerCopy_ = addFigureRow(content, "Drives per copy", "drivesPerCopy");
    content->addWidget(divider());
    totalToPurchase_ = addHeadlineRow(content, "Total to purchase", "totalToPurchase");
    page->add(youNeed_);
}

void PlanScreen::addSendToProduction(PageColumn* page) {
    auto* card = new Card("Send to Production", "paperplane");
    auto* content = card->content();

    auto* production = new QHBoxLayout;
    auto* productionLabel = plainLabel("Production", FontRole::body, ColorRole::primary);
    productionLabel->setFixedWidth(90);
    production->addWidget(productionLabel);
    productionField_ = new QLineEdit;
    productionField_->setObjectName("productionField");
    productionField_->setPlaceholderText("e.g. Marrowdene");
    productionField_->setMaximumWidth(280);
    production->addWidget(productionField_, 1);
    production->addStretch(1);
    content->addLayout(production);
    // textEdited is emitted for typing and not for setText(), so showInputs() can write the title
    // without calling the setter again.
    connect(productionField_, &QLineEdit::textEdited, this,
            [this](const QString& title) { model_->setProduction(title); });

    content->addWidget(fixedTextLabel(
        "The PDF shows the full derivation — rates, hours, copies, hold policy — so production "
        "and post have the why on record, not just the number.",
        FontRole::caption, ColorRole::secondary));

    auto* actions = new QHBoxLayout;
    // The status takes the free space and wraps, so a long error text
    // (a path) never pushes the buttons off the panel.
    reportStatus_ = valueLabel("reportStatus", FontRole::caption, ColorRole::secondary);
    reportStatus_->setWordWrap(true);
    auto keepsItsPlace = reportStatus_->sizePolicy();
    keepsItsPlace.setHorizontalPolicy(QSizePolicy::Expanding);
    // The label keeps its space while hidden, so the two buttons stay at the right edge and do not
    // jump when a status appears.
    keepsItsPlace.setRetainSizeWhenHidden(true);
    reportStatus_->setSizePolicy(keepsItsPlace);
    actions->addWidget(reportStatus_, 1);
    auto* save = makeButton("Save Report (PDF + CSV)…", "doc.text");
    save->setObjectName("saveReportButton");
    actions->addWidget(save);
    auto* email = makeProminentButton("Email PDF…", "envelope");
    email->setObjectName("emailReportButton");
    actions->addWidget(email);
    content->addLayout(actions);
    // Nothing is read back after these clicks. A message about the report arrives through
    // reportStatusChanged and is shown by showReportStatus().
    connect(save, &QPushButton::clicked, model_, &PlanModel::saveReport);
    connect(email, &QPushButton::clicked, model_, &PlanModel::emailReport);
    page->add(card);
}

// Runs on every inputsChanged and writes the model's state to the whole page without asking which
// input changed. The raw values come from the inputs; derived texts and the choice of visible
// parts come from one display made of the same inputs, so the two agree.
void PlanScreen::showInputs() {
    const auto& inputs = model_->inputs();
    const auto shown = PlanText::display(inputs);
    selectData(codecPicker_, text(inputs.codecID));
    selectData(resolutionPicker_, text(inputs.resolutionID));
    resolutionPicker_->setVisible(shown.showsResolution);
    // std::find compares doubles exactly, which works because the picker hands setFps() an element
    // of fpsChoices itself. The second element gives index 1; a rate not in the list gives -1 and
    // leaves the picker without a choice.
    const auto fps = std::find(fpsChoices.begin(), fpsChoices.end(), inputs.fps);
    fpsPicker_->setCurrentIndex(
        fps == fpsChoices.end() ? -1 : static_cast<int>(fps - fpsChoices.begin()));
    // Values before visibility: a field hidden while it has the focus ends
    // its editing and shows its value.
    bitrateField_->showDecimal(inputs.customMbps);
    bitrateRow_->setVisible(shown.showsBitrate);
    codecNote_->setText(shown.codecNote.value_or(QString()));
    codecNote_->setVisible(shown.codecNote.has_value());

    // Label and stepper are both set from the model, so they agree even when the model holds
    // another value than the one last sent to it.
    hoursValue_->setText(PlanText::hours(inputs.hoursPerDay));
    hoursStepper_->setValue(inputs.hoursPerDay);
    camerasValue_->setText(QString::number(inputs.cameras));
    camerasStepper_->setValue(static_cast<double>(inputs.cameras));
    daysValue_->setText(QString::number(inputs.days));
    daysStepper_->setValue(static_cast<double>(inputs.days));
    audioValue_->setText(QString::number(inputs.audioChannels));
    audioStepper_->setValue(static_cast<double>(inputs.audioChannels));

    selectData(cardFamilyPicker_, text(inputs.cardFamilyID));
    // The capacity list belongs to the family, so it is brought up to date here before its entry
    // is selected.
    showCapacities();
    customCardField_->showInteger(inputs.customCardGB);
    customCardRow_->setVisible(inputs.cardGB == 0);
    holdDaysValue_->setText(QString::number(inputs.holdDays));
    holdDaysStepper_->setValue(static_cast<double>(inputs.holdDays));

    cardFigures_->setVisible(shown.cards.has_value());
    const auto manualCount = inputs.manualCount();
    manualCountToggle_->setChecked(manualCount.has_value());
    // The number is written even while the manual count is off, so the stepper and the field
    // already hold it when they are made visible.
    manualCountStepper_->setValue(static_cast<double>(inputs.manualCards));
    manualCountField_->showInteger(inputs.manualCards);
    manualCountStepper_->setVisible(manualCount.has_value());
    manualCountField_->setVisible(manualCount.has_value());
    // Without card figures the labels keep their old texts, which stay out of sight because
    // cardFigures_ is hidden.
    if (const auto& cards = shown.cards) {
        runtimePerCard_->setText(cards->runtimePerCard);
        cardsPerCameraPerDay_->setText(cards->cardsPerCameraPerDay);
        cardsToOwn_->setText(cards->cardsToOwn);
        // Orange marks a count set by hand. The style is set on every pass, so the label returns
        // to green when the manual count is switched off.
        Theme::style(cardsToOwn_, FontRole::headline,
                     cards->manualCount ? ColorRole::orange : ColorRole::green);
    }

    copiesValue_->setText(QString::number(inputs.copies));
    copiesStepper_->setValue(static_cast<double>(inputs.copies));
    marginValue_->setText(PlanText::margin(inputs.margin));
    marginStepper_->setValue(inputs.margin);

    youNeed_->setVisible(shown.storage.has_value());
    if (const auto& storage = shown.storage) {
        rateBadge_->setText(storage->rateBadge);
        dayBadge_->setText(storage->dayBadge);
        shootSize_->setText(storage->shootSize);
        perCopySize_->setText(storage->perCopySize);
        drivesPerCopy_->setText(storage->drivesPerCopy);
        totalToPurchase_->setText(storage->totalToPurchase);
    }

    // setText() moves the cursor to the end. After the user's own keystroke both texts are equal
    // and the field is left alone, so a title can be edited in the middle.
    if (productionField_->text() != text(inputs.production)) {
        productionField_->setText(text(inputs.production));
    }
    // Comes last because the fields written above may have changed what they hold, and the notes
    // are made from that and from the inputs.
    showNumberNotes();
}

// Called by showInputs() and directly by the three fields. Each unreadable field shows its own
// hint and adds a note to the card figures. With bitrate and card count both unreadable, the card
// note joins two texts with a space, while the storage card shows the bitrate text alone.
void PlanScreen::showNumberNotes() {
    using PlanText::NumberInput;
    const auto& inputs = model_->inputs();
    // One entry ties a field to its hint and to the kind of input that selects the note. A further
    // free number field needs an entry here as well as its holdsNumberChanged connection.
    const struct {
        NumberInput input;
        NumberField* field;
        QLabel* hint;
    } watched[]{{NumberInput::bitrate, bitrateField_, bitrateHint_},
                {NumberInput::cardSize, customCardField_, customCardHint_},
                {NumberInput::cardCount, manualCountField_, manualCountHint_}};
    QStringList cardNotes;
    std::optional<QString> rateNote;
    for (const auto& each : watched) {
        const bool unreadable = !each.field->holdsNumber();
        each.hint->setVisible(unreadable);
        if (!unreadable) {
            continue;
        }
        const auto note = PlanText::lastValidNote(each.input, inputs);
        cardNotes << note;
        // The bitrate note goes to both sets of figures; those for card size and card count stay
        // with the card figures.
        if (each.input == NumberInput::bitrate) {
            rateNote = note;
        }
    }
    youNeedNote_->setText(rateNote.value_or(QString()));
    youNeedNote_->setVisible(rateNote.has_value());
    // With no notes the join gives an empty string, so a stale warning is cleared as well as
    // hidden.
    cardFiguresNote_->setText(cardNotes.join(" "));
    cardFiguresNote_->setVisible(!cardNotes.isEmpty());
}

// Fills the picker only when it is empty or lists another family, so other edits leave its entries
// alone. The test of count() makes the first call fill it, whatever listedFamily_ holds at that
// point.
void PlanScreen::showCapacities() {
    const auto& inputs = model_->inputs();
    if (cardCapacityPicker_->count() == 0 || listedFamily_ != inputs.cardFamilyID) {
        listedFamily_ = inputs.cardFamilyID;
        cardCapacityPicker_->clear();
        for (const auto& choice : PlanText::capacityChoices(inputs.cardFamilyID)) {
            cardCapacityPicker_->addItem(choice.text, static_cast<qlonglong>(choice.gigabytes));
        }
    }
    // Done on every call, since the capacity can change while the family stays. It must follow the
    // refill, because clear() drops the selection too.
    selectData(cardCapacityPicker_, static_cast<qlonglong>(inputs.cardGB));
}

// One optional controls both text and visibility, so no old message is left in the label when the
// status goes away.
void PlanScreen::showReportStatus() {
    const auto& status = model_->reportStatus();
    reportStatus_->setText(status.value_or(QString()));
    reportStatus_->setVisible(status.has_value());
}

} // namespace brenlo_app
