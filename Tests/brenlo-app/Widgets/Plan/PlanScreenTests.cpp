/*
 * Drives the Plan screen through its real widgets and checks the texts, visibility and colours it
 * shows, with fake platform services behind it. Tests pick, type and step as a user would, then
 * read labels back or look at the PlanModel inside the screen. The user's settings are the state
 * that ties the tests together: the screen loads its inputs from them when built and stores
 * changes in them. A test that wants a stored value or another locale must therefore set it before
 * calling openScreen.
 */
#include "FakePlatformServices.h"
#include "TestSupport/TestSupport.h"
#include "WidgetLookup.h"
#include "brenlo-app/Core/Plan/PlanModel.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/NumberField.h"
#include "brenlo-app/Widgets/Plan/PlanScreen.h"
#include "brenlo-app/Widgets/Stepper.h"
#include "brenlo-app/Widgets/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using TestSupport::TemporaryFolder;

// Each call opens a new handle on the same store. QSettings objects of one process with the same
// names share their data, so a value set through one temporary is seen by the next without a sync.
// QSettings cannot be copied, so this has to return a freshly built temporary directly.
QSettings userSettings() {
    return QSettings("corvessa", "corvessa");
}

struct PlanScreenFixture : testing::Test {
    FakePlatformServices platform;
    BackgroundTasks tasks;
    // Declared after platform and tasks, so it is destroyed before them. Stays null until a test
    // calls openScreen, and child, text and the other helpers dereference it unchecked.
    std::unique_ptr<PlanScreen> screen;
    // Default-constructed with the fixture, so it captures the default locale before a test body
    // can replace it.
    QLocale userLocale;

    void SetUp() override {
        // The settings outlive a test, so without this clearing the inputs left by one test would
        // be the starting values of the next.
        auto settings = userSettings();
        settings.clear();
        settings.sync();
    }

    // The default locale belongs to the whole process: left German, it would change how later
    // tests format and read numbers.
    void TearDown() override { QLocale::setDefault(userLocale); }

    /// A fresh screen, as when the Plan mode is selected.
    void openScreen() {
        // Destroys the old screen first; assignment alone would build the new one while the old
        // one still lived. Any widget pointer taken earlier dangles from here on and must be
        // looked up again.
        screen.reset();
        screen = std::make_unique<PlanScreen>(AppContext{platform, tasks});
        screen->resize(960, 1200);
        screen->show();
    }

    template <typename T>
    T* child(const char* name) const {
        // The qualification is needed: inside the fixture the plain name finds this member, which
        // hides the free function taking a parent.
        return brenlo_app::child<T>(*screen, name);
    }

    QString text(const char* labelName) const { return child<QLabel>(labelName)->text(); }
    QString picked(const char* pickerName) const {
        return child<QComboBox>(pickerName)->currentText();
    }
    // Visibility is judged relative to the screen, so the answer depends on what the screen hides
    // and not on whether its window is on the desktop.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(screen.get()); }

    /// Picks an entry as the user does (activated, not a programmatic change).
    void pick(const char* pickerName, const QString& entry) const {
        // An entry that is not in the list gives index -1. The assertion then leaves only this
        // helper, and the calling test carries on with its next line.
        auto* picker = child<QComboBox>(pickerName);
        const int index = picker->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        picker->setCurrentIndex(index);
        // QComboBox does not emit activated for setCurrentIndex, so the signal a user's choice
        // would send is sent by hand.
        emit picker->activated(index);
    }

    /// Replaces a field's text key by key, as typed.
    void type(const char* fieldName, const QString& keys) const {
        auto* field = child<QLineEdit>(fieldName);
        // With everything selected the first key replaces the old text. The field then passes
        // through each prefix: typing 150 shows 1, then 15, then 150.
        field->selectAll();
        QTest::keyClicks(field, keys);
    }

    void step(const char* stepperName, bool up) const {
        auto* stepper = child<Stepper>(stepperName);
        // click() does nothing on a disabled button, so a step against the end of a range passes
        // silently and leaves the value as it was.
        brenlo_app::child<QToolButton>(*stepper, up ? "incrementButton" : "decrementButton")
            ->click();
    }
};

// Pins the figures computed from empty settings. The rate is the base of the rest: 300 Mbps / 8 ×
// 3600 s is 135 GB an hour, and 3 hours of that make the 405 GB day.
TEST_F(PlanScreenFixture, FirstLaunchShowsTheDefaultsAndTheirFigures) {
    openScreen();
    EXPECT_EQ(picked("codecPicker"), "XAVC-I 4K (FX9/FX6)");
    EXPECT_FALSE(shown("resolutionPicker"));
    EXPECT_EQ(picked("fpsPicker"), "23.976 fps");
    EXPECT_FALSE(shown("bitrateRow"));
    EXPECT_TRUE(shown("codecNote"));
    EXPECT_EQ(text("codecNote"), "Class 300; 600 Mbps at 50/59.94p");

    EXPECT_EQ(text("hoursValue"), "3.0 h");
    EXPECT_EQ(text("camerasValue"), "1");
    EXPECT_EQ(text("daysValue"), "1");
    EXPECT_EQ(text("audioValue"), "0");

    EXPECT_EQ(picked("cardFamilyPicker"), "XQD");
    EXPECT_EQ(picked("cardCapacityPicker"), "120 GB");
    const QStringList capacities{"64 GB", "120 GB", "160 GB", "240 GB", "512 GB", "Custom…"};
    QStringList listed;
    for (int index = 0; index < child<QComboBox>("cardCapacityPicker")->count(); ++index) {
        listed << child<QComboBox>("cardCapacityPicker")->itemText(index);
    }
    EXPECT_EQ(listed, capacities);
    EXPECT_FALSE(shown("customCardRow"));
    EXPECT_EQ(text("holdDaysValue"), "2");
    ASSERT_TRUE(shown("cardFigures"));
    // 95 % of the 120 GB card counts as usable, which is 114 GB; at 135 GB an hour that lasts 50.7
    // minutes, shown as 51.
    EXPECT_EQ(text("runtimePerCard"), "≈ 51 min  (114 GB usable)");
    // 405 GB / 114 GB is 3.55, rounded up to whole cards.
    EXPECT_EQ(text("cardsPerCameraPerDay"), "4   (4/day total)");
    EXPECT_FALSE(child<QCheckBox>("manualCountToggle")->isChecked());
    EXPECT_FALSE(shown("manualCountStepper"));
    EXPECT_FALSE(shown("manualCountField"));
    // Cards are held for 2 days, but the shoot has only one, so the rotation covers 1 day: 4
    // cards, and a spare makes 5.
    EXPECT_EQ(text("cardsToOwn"), "5   (4 in 1-day rotation + 1 spare)");

    EXPECT_EQ(text("copiesValue"), "3");
    EXPECT_EQ(text("marginValue"), "15 %");

    ASSERT_TRUE(shown("youNeed"));
    EXPECT_EQ(child<SymbolLabel>("rateBadge")->text(), "300 Mbps · 135.0 GB/hr per camera");
    EXPECT_EQ(child<SymbolLabel>("dayBadge")->text(), "405 GB / day");
    EXPECT_EQ(text("shootSize"), "405 GB");
    // 405 GB plus the 15 % margin is 465.75 GB, rounded for display.
    EXPECT_EQ(text("perCopySize"), "466 GB");
    EXPECT_EQ(text("drivesPerCopy"), "1 × 1 TB");
    // The size in brackets is the data of all copies, 3 × 465.75 GB = 1.397 TB, and not the 3 TB
    // the drives hold.
    EXPECT_EQ(text("totalToPurchase"), "3 × 1 TB   (1.40 TB)");

    EXPECT_EQ(child<QLineEdit>("productionField")->text(), "");
    EXPECT_EQ(child<QLineEdit>("productionField")->placeholderText(), "e.g. Marrowdene");
    EXPECT_FALSE(shown("reportStatus"));
    EXPECT_EQ(child<QPushButton>("saveReportButton")->text(), "Save Report (PDF + CSV)…");
    EXPECT_EQ(child<QPushButton>("emailReportButton")->text(), "Email PDF…");

    // SetUp emptied the store, so a key found here could only come from building or showing the
    // screen.
    EXPECT_TRUE(userSettings().allKeys().isEmpty()) << "showing the screen writes nothing";
}

TEST_F(PlanScreenFixture, InputsOutliveTheScreenButTheStatusLineDoesNot) {
    openScreen();
    pick("codecPicker", "ProRes 422 HQ");
    pick("resolutionPicker", "4K DCI 4096×2160");
    pick("fpsPicker", "25 fps");
    // One step is half an hour here and 5 points for the margin below, which is why 3.0 h and 15 %
    // come back as 3.5 h and 10 %.
    step("hoursStepper", true);
    step("camerasStepper", true);
    step("marginStepper", false);
    pick("cardFamilyPicker", "CFexpress Type B");
    type("productionField", "Night Shoot");
    TemporaryFolder output;
    // The test does not create the Plans folder itself; the PDF found in it below shows that
    // saving copes with a folder that is not there yet.
    platform.answerNextChooser({output / "Plans"});
    child<QPushButton>("saveReportButton")->click();
    EXPECT_EQ(text("reportStatus"), "Saved to Plans.");
    EXPECT_TRUE(fs::exists(output / "Plans" / "Storage_Plan_Night_Shoot.pdf"));

    // The first screen and its widgets are gone after this call, so the inputs checked below must
    // have been kept outside them.
    openScreen();
    EXPECT_EQ(picked("codecPicker"), "ProRes 422 HQ");
    EXPECT_TRUE(shown("resolutionPicker"));
    EXPECT_EQ(picked("resolutionPicker"), "4K DCI 4096×2160");
    EXPECT_EQ(picked("fpsPicker"), "25 fps");
    EXPECT_EQ(text("hoursValue"), "3.5 h");
    EXPECT_EQ(text("camerasValue"), "2");
    EXPECT_EQ(text("marginValue"), "10 %");
    EXPECT_EQ(picked("cardFamilyPicker"), "CFexpress Type B");
    // No capacity was picked. The default of 120 GB gave way when the family changed, as the test
    // of card families below shows for SxS.
    EXPECT_EQ(picked("cardCapacityPicker"), "128 GB");
    EXPECT_EQ(child<QLineEdit>("productionField")->text(), "Night Shoot");
    EXPECT_FALSE(shown("codecNote"));
    EXPECT_FALSE(shown("reportStatus"));
}

TEST_F(PlanScreenFixture, SteppersKeepToTheirRangesAndSteps) {
    // The minimum and maximum are written to the settings under key; afterOneStepUp is the label's
    // text one step above the minimum, so it also fixes the step size, such as 0.5 h to 1.0 h or 0
    // % to 5 %.
    struct Case {
        const char* stepper;
        const char* value;
        const char* key;
        double minimum;
        double maximum;
        const char* afterOneStepUp;
    };
    const Case cases[] = {
        {"hoursStepper", "hoursValue", "plan.hours", 0.5, 16, "1.0 h"},
        {"camerasStepper", "camerasValue", "plan.cameras", 1, 8, "2"},
        {"daysStepper", "daysValue", "plan.days", 1, 120, "2"},
        {"audioStepper", "audioValue", "plan.audio", 0, 16, "1"},
        {"holdDaysStepper", "holdDaysValue", "plan.holdDays", 1, 120, "2"},
        {"copiesStepper", "copiesValue", "plan.copies", 1, 5, "2"},
        {"marginStepper", "marginValue", "plan.margin", 0, 50, "5 %"},
    };
    for (const auto& each : cases) {
        // Stored before the screen is opened, because the screen takes up its inputs when it is
        // built.
        userSettings().setValue(each.key, each.minimum);
        openScreen();
        auto* stepper = child<Stepper>(each.stepper);
        EXPECT_FALSE(brenlo_app::child<QToolButton>(*stepper, "decrementButton")->isEnabled())
            << each.stepper;
        brenlo_app::child<QToolButton>(*stepper, "incrementButton")->click();
        EXPECT_EQ(text(each.value), each.afterOneStepUp) << each.stepper;

        userSettings().setValue(each.key, each.maximum);
        openScreen();
        // openScreen deleted the previous stepper, so the pointer is fetched again from the new
        // screen.
        stepper = child<Stepper>(each.stepper);
        EXPECT_FALSE(brenlo_app::child<QToolButton>(*stepper, "incrementButton")->isEnabled())
            << each.stepper;
        EXPECT_TRUE(brenlo_app::child<QToolButton>(*stepper, "decrementButton")->isEnabled())
            << each.stepper;
    }

    // A value from outside the range is shown as stored; a step brings it in.
    userSettings().setValue("plan.cameras", 500);
    openScreen();
    EXPECT_EQ(text("camerasValue"), "500");
    // One step down from 500 lands on the maximum of 8, not on 499: the stepper clamps its result
    // to the range.
    step("camerasStepper", false);
    EXPECT_EQ(text("camerasValue"), "8");
}

TEST_F(PlanScreenFixture, TheBitrateFieldReadsTheUsersLocaleAsItIsTyped) {
    // Set before openScreen, so the screen and its fields are built under the German locale, where
    // the comma is the decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    openScreen();
    pick("codecPicker", "Custom bitrate…");
    ASSERT_TRUE(shown("bitrateRow"));
    EXPECT_EQ(text("codecNote"), "enter the camera-spec Mbps (H.264/HEVC/RAW)");
    EXPECT_EQ(child<QLineEdit>("bitrateField")->text(), "100");
    EXPECT_EQ(child<SymbolLabel>("rateBadge")->text(), "100 Mbps · 45.0 GB/hr per camera");

    // The field is never rewritten under the user's keys: the cursor stays
    // where the user put it.
    auto* field = child<QLineEdit>("bitrateField");
    type("bitrateField", "15");
    // The second key tells the difference. Had the field been rewritten after the 2, the cursor
    // would have jumped to the end of 215 and the 0 would have made 2150 instead of 2015.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, "20");
    EXPECT_EQ(field->text(), "2015");
    EXPECT_EQ(brenlo_app::child<PlanModel>(*screen, "viewModel")->inputs().customMbps, 2015);

    type("bitrateField", "12,05");
    EXPECT_EQ(child<QLineEdit>("bitrateField")->text(), "12,05");
    // The model takes the value while typing, with no editingFinished needed. The rate badge
    // rounds it for display only: 12.05 Mbps is 5.42 GB an hour, shown as 12 and 5.4.
    EXPECT_EQ(brenlo_app::child<PlanModel>(*screen, "viewModel")->inputs().customMbps, 12.05);
    EXPECT_EQ(userSettings().value("plan.bitrate").toDouble(), 12.05);
    // The figures keep their point.
    EXPECT_EQ(child<SymbolLabel>("rateBadge")->text(), "12 Mbps · 5.4 GB/hr per camera");

    // Text that is no number changes nothing and gives way to the value.
    type("bitrateField", "fast");
    EXPECT_EQ(brenlo_app::child<PlanModel>(*screen, "viewModel")->inputs().customMbps, 12.05);
    // Sent by hand in place of leaving the field or pressing Return; this is the moment when
    // rejected text is replaced by the model's value.
    emit child<QLineEdit>("bitrateField")->editingFinished();
    EXPECT_EQ(child<QLineEdit>("bitrateField")->text(), "12,05");

    pick("codecPicker", "XAVC-L 4K");
    EXPECT_FALSE(shown("bitrateRow"));
    // Choosing another codec hides the custom bitrate but keeps it stored.
    EXPECT_EQ(userSettings().value("plan.bitrate").toDouble(), 12.05);
}

// A field whose text is no number says so, and the figures say which value
// they still use; a number (or leaving the field) puts all back.
TEST_F(PlanScreenFixture, AFieldHoldingNoNumberSaysSoAndTheFiguresNameTheValueTheyUse) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    openScreen();
    pick("codecPicker", "Custom bitrate…");
    pick("cardCapacityPicker", "Custom…");
    // The colour's #rrggbb name, which is searched for in the field's style sheet to tell whether
    // the outline is there.
    const QString red = Theme::color(Theme::ColorRole::red).name();
    auto* bitrate = child<NumberField>("bitrateField");
    EXPECT_FALSE(shown("bitrateHint"));
    EXPECT_FALSE(shown("youNeedNote"));

    type("bitrateField", "abc");
    EXPECT_FALSE(bitrate->holdsNumber());
    EXPECT_TRUE(bitrate->styleSheet().contains(red)) << "outlined in red";
    ASSERT_TRUE(shown("bitrateHint"));
    EXPECT_EQ(text("bitrateHint"), "Not a number: type the Mbps, such as 100.");
    ASSERT_TRUE(shown("youNeedNote"));
    EXPECT_EQ(text("youNeedNote"), "These figures use the last valid bitrate, 100 Mbps.");
    EXPECT_EQ(child<SymbolLabel>("rateBadge")->text(), "100 Mbps · 45.0 GB/hr per camera");
    // Runtime per card depends on the bitrate too, so the card figures carry the same note as the
    // storage figures.
    EXPECT_EQ(text("cardFiguresNote"), "These figures use the last valid bitrate, 100 Mbps.");

    type("customCardField", "x");
    EXPECT_EQ(text("customCardHint"), "Not a number: type the card's size in GB, such as 120.");
    // Both fields are now invalid and each adds its own sentence, the bitrate first.
    EXPECT_EQ(text("cardFiguresNote"), "These figures use the last valid bitrate, 100 Mbps. These "
                                       "figures use the last valid card size, 120 GB.");

    type("bitrateField", "150");
    EXPECT_TRUE(bitrate->holdsNumber());
    EXPECT_FALSE(bitrate->styleSheet().contains(red));
    EXPECT_FALSE(shown("bitrateHint"));
    EXPECT_FALSE(shown("youNeedNote"));
    EXPECT_EQ(child<SymbolLabel>("rateBadge")->text(), "150 Mbps · 67.5 GB/hr per camera");
    // New figures show every field's value again: the card size is 120 GB.
    EXPECT_EQ(child<QLineEdit>("customCardField")->text(), "120");
    EXPECT_FALSE(shown("customCardHint"));
    EXPECT_FALSE(shown("cardFiguresNote"));

    // Leaving a field shows its value again, and the note goes.
    type("bitrateField", "fast");
    EXPECT_EQ(text("youNeedNote"), "These figures use the last valid bitrate, 150 Mbps.");
    // No valid number was typed this time, so this signal alone has to bring back 150 and clear
    // the hint and note.
    emit bitrate->editingFinished();
    EXPECT_EQ(bitrate->text(), "150");
    EXPECT_FALSE(shown("bitrateHint"));
    EXPECT_FALSE(shown("youNeedNote"));
}

TEST_F(PlanScreenFixture, TheFreeNumberFieldsTakeZeroAndUpAndShowNoGrouping) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    openScreen();
    pick("codecPicker", "Custom bitrate…");
    pick("cardCapacityPicker", "Custom…");
    child<QCheckBox>("manualCountToggle")->click();
    // A copy taken after the toggle is on, since turning it on fills in manualCards. The expected
    // count is read from here instead of being written out.
    const auto before = brenlo_app::child<PlanModel>(*screen, "viewModel")->inputs();
    struct Field {
        const char* name;
        const char* typed;
        QString shownAgain;
    };
    // A negative entry is refused as a whole, not stripped of its sign: -1 in the card field must
    // end as 120 and not as 1.
    for (const auto& field :
         {Field{"bitrateField", "-100", "100"}, Field{"customCardField", "-1", "120"},
          Field{"manualCountField", "-3", QString::number(before.manualCards)}}) {
        type(field.name, field.typed);
        emit child<QLineEdit>(field.name)->editingFinished();
        EXPECT_EQ(child<QLineEdit>(field.name)->text(), field.shownAgain) << field.name;
    }
    EXPECT_EQ(brenlo_app::child<PlanModel>(*screen, "viewModel")->inputs().customMbps,
              before.customMbps);
    EXPECT_EQ(brenlo_app::child<PlanModel>(*screen, "viewModel")->inputs().customCardGB,
              before.customCardGB);
    EXPECT_EQ(brenlo_app::child<PlanModel>(*screen, "viewModel")->inputs().manualCards,
              before.manualCards);

    type("bitrateField", "2000");
    type("customCardField", "1500");
    type("manualCountField", "1200");
    // Reopening makes the fields format the stored numbers anew instead of keeping the typed text.
    // US English would group 2000 as 2,000, so this is where a separator would appear.
    openScreen();
    EXPECT_EQ(child<QLineEdit>("bitrateField")->text(), "2000");
    EXPECT_EQ(child<QLineEdit>("customCardField")->text(), "1500");
    EXPECT_EQ(child<QLineEdit>("manualCountField")->text(), "1200");
}

TEST_F(PlanScreenFixture, CardFamilyCapacityAndCustomCapacity) {
    openScreen();
    pick("cardFamilyPicker", "SxS");
    // The 120 GB chosen by default is not kept for SxS, while the 128 GB picked next survives the
    // change to SD because that family offers it as well.
    EXPECT_EQ(picked("cardCapacityPicker"), "32 GB");
    pick("cardCapacityPicker", "128 GB");
    pick("cardFamilyPicker", "SD (UHS-II)");
    EXPECT_EQ(picked("cardCapacityPicker"), "128 GB");

    pick("cardCapacityPicker", "Custom…");
    ASSERT_TRUE(shown("customCardRow"));
    EXPECT_EQ(child<QLineEdit>("customCardField")->text(), "120");
    EXPECT_EQ(text("runtimePerCard"), "≈ 51 min  (114 GB usable)");
    pick("cardFamilyPicker", "AXS");
    EXPECT_EQ(picked("cardCapacityPicker"), "Custom…");
    // A stored card size of 0 stands for the custom entry; the size itself lives under
    // plan.customCardGB. That is why the choice survives a change of family.
    EXPECT_EQ(userSettings().value("plan.cardGB").toLongLong(), 0);

    // A card of 0 GB gives no runtime, so the card figures go, but the storage figures do not
    // depend on the card and stay.
    type("customCardField", "0");
    EXPECT_FALSE(shown("cardFigures"));
    EXPECT_TRUE(shown("youNeed"));
    type("customCardField", "1000");
    EXPECT_TRUE(shown("cardFigures"));
    // 95 % of 1000 GB is 950 GB, and 950 / 135 × 60 is 422 minutes.
    EXPECT_EQ(text("runtimePerCard"), "≈ 422 min  (950 GB usable)");
    EXPECT_EQ(userSettings().value("plan.customCardGB").toLongLong(), 1000);
}

TEST_F(PlanScreenFixture, ManualCountTurnsTheCardsToOwnOrange) {
    openScreen();
    pick("cardCapacityPicker", "512 GB");
    step("camerasStepper", true);
    step("camerasStepper", true);
    step("daysStepper", true);
    // A 512 GB card has 486 GB usable, so one holds the 405 GB a camera records in a day: 3
    // cameras × 1 card × 2 days is 6, and 3 spares make 9.
    ASSERT_EQ(text("cardsToOwn"), "9   (6 in 2-day rotation + 3 spares)");
    const auto green = child<QLabel>("cardsToOwn")->palette().color(QPalette::WindowText);

    child<QCheckBox>("manualCountToggle")->click();
    EXPECT_TRUE(child<QCheckBox>("manualCountToggle")->isChecked());
    // Switching to manual starts from the calculated count, so the number does not jump at the
    // click.
    EXPECT_EQ(userSettings().value("plan.manualCards").toLongLong(), 9);
    ASSERT_TRUE(shown("manualCountStepper"));
    ASSERT_TRUE(shown("manualCountField"));
    EXPECT_EQ(child<QLineEdit>("manualCountField")->text(), "9");
    EXPECT_EQ(text("cardsToOwn"), "9   (set manually — calc says 9)");
    EXPECT_EQ(child<QLabel>("cardsToOwn")->palette().color(QPalette::WindowText),
              Theme::color(Theme::ColorRole::orange));

    step("manualCountStepper", true);
    EXPECT_EQ(child<QLineEdit>("manualCountField")->text(), "10");
    type("manualCountField", "1");
    EXPECT_EQ(text("cardsToOwn"), "1   (set manually — calc says 9)");
    EXPECT_FALSE(
        brenlo_app::child<QToolButton>(*child<Stepper>("manualCountStepper"), "decrementButton")
            ->isEnabled())
        << "the stepper alone cannot go below 1";

    // Typing 0 is the way back to the calculated count: it clears the toggle and hides the field,
    // although the stepper stops at 1.
    type("manualCountField", "0");
    EXPECT_FALSE(child<QCheckBox>("manualCountToggle")->isChecked());
    EXPECT_FALSE(shown("manualCountField"));
    EXPECT_EQ(text("cardsToOwn"), "9   (6 in 2-day rotation + 3 spares)");
    EXPECT_EQ(child<QLabel>("cardsToOwn")->palette().color(QPalette::WindowText), green);
    EXPECT_EQ(green, Theme::color(Theme::ColorRole::green));
}

TEST_F(PlanScreenFixture, WithoutAnEstimateTheFiguresGoAndTheButtonsDoNothing) {
    // An unknown resolution leaves no estimate, even though the default codec hides the resolution
    // picker.
    userSettings().setValue("plan.res", "vga");
    openScreen();
    EXPECT_FALSE(shown("youNeed"));
    EXPECT_FALSE(shown("cardFigures"));
    child<QPushButton>("saveReportButton")->click();
    child<QPushButton>("emailReportButton")->click();
    EXPECT_TRUE(platform.chooserRequests.empty());
    EXPECT_TRUE(platform.mails.empty());
    EXPECT_FALSE(shown("reportStatus"));

    // The rest of the screen stays usable.
    pick("codecPicker", "ProRes 422");
    EXPECT_TRUE(shown("resolutionPicker"));
    // No entry matches the stored resolution, so the picker shows none until the user chooses one.
    EXPECT_EQ(picked("resolutionPicker"), "");
    pick("resolutionPicker", "HD 1920×1080");
    EXPECT_TRUE(shown("youNeed"));
    EXPECT_TRUE(shown("cardFigures"));
}

TEST_F(PlanScreenFixture, EmailShowsTheMailClientsAnswer) {
    TemporaryFolder scratch;
    // Points temporary files at scratch for the length of the test. Being declared after scratch,
    // this object is destroyed before the folder is.
    TestSupport::ScopedEnvironmentVariable tmpdir("TMPDIR", scratch.path().string());
    openScreen();
    type("productionField", "Night Shoot");
    platform.mailAnswer = MailHandOff::refused;
    child<QPushButton>("emailReportButton")->click();
    // Stops the test here if no mail was handed over, since reading mails[0] would then be out of
    // bounds.
    ASSERT_EQ(platform.mails.size(), 1U);
    EXPECT_EQ(platform.mails[0].subject, "Storage Plan — Night Shoot");
    EXPECT_TRUE(shown("reportStatus"));
    EXPECT_EQ(text("reportStatus"),
              "The mail client can't take the attachment — use Save and attach manually.");
}

TEST_F(PlanScreenFixture, ThePlanModeShowsThePlanScreen) {
    ContentView window(AppContext{platform, tasks});
    window.setMode(AppMode::plan);
    // The cast gives null for a screen of another class. The window makes its own screen; the
    // fixture's stays unused.
    EXPECT_NE(qobject_cast<PlanScreen*>(window.currentScreen()), nullptr);
}

} // namespace
} // namespace brenlo_app
