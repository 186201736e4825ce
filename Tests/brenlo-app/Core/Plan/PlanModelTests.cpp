/*
 * Drives PlanModel through its setters and report actions, with real settings on disk and a fake
 * platform in place of the chooser, file manager and mail client. The fixture empties the settings
 * before each test, so a model starts from the defaults unless the test stores values before it
 * builds one. Stored results are read back through separate QSettings objects or from the file
 * itself, and report results from what the fake recorded. A chooser answer has to be queued on the
 * fake before saveReport is called, since the call uses it up before it returns.
 */
#include "FakePlatformServices.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/Plan/PlanModel.h"

#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using TestSupport::ScopedEnvironmentVariable;
using TestSupport::TemporaryFolder;

/// The user's settings, as another program (or a later launch) sees them.
QSettings userSettings() {
    // A QSettings can be neither copied nor moved; returning the temporary directly builds it in
    // the caller's variable. Objects naming the same organisation and application share their
    // values within the process, so a fresh one sees what the model has just set.
    return QSettings("corvessa", "corvessa");
}

// Member order matters: tmpdir takes its value from scratch, so scratch must be declared first,
// and it is also destroyed after tmpdir. The models are locals of the test bodies and go before
// platform and tasks, which their context names.
struct PlanModelFixture : testing::Test {
    FakePlatformServices platform;
    BackgroundTasks tasks;
    TemporaryFolder scratch;
    // The e-mail copies land here, not in the machine's temporary folder.
    ScopedEnvironmentVariable tmpdir{"TMPDIR", scratch.path().string()};

    void SetUp() override {
        // The settings file outlives a single test. Without the clear, keys stored by one test
        // would be the starting inputs of the next; the sync puts the empty state on disk too.
        auto settings = userSettings();
        settings.clear();
        settings.sync();
    }

    // Reads the settings as they stand at the call, so a test that needs stored values must write
    // them first. The model is a QObject and cannot be copied; it is built in place in the
    // caller's variable.
    PlanModel makeModel() { return PlanModel(AppContext{platform, tasks}); }

    /// The e-mail copies' folders made so far.
    std::vector<fs::path> mailFolders() const {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
            // Searching backwards from position 0 can match at the very start alone, which makes
            // this a prefix test. Other entries of the scratch folder, such as a plain "file", are
            // left out.
            if (entry.path().filename().string().rfind("rozuzera-dode-", 0) == 0) {
                folders.push_back(entry.path());
            }
        }
        return folders;
    }
};

TEST_F(PlanModelFixture, FirstLaunchGivesTheDefaultsAndWritesNothing) {
    PlanModel model(AppContext{platform, tasks});
    const auto& inputs = model.inputs();
    EXPECT_EQ(inputs.codecID, "xavci_4k");
    EXPECT_EQ(inputs.resolutionID, "uhd");
    EXPECT_EQ(inputs.fps, 23.976);
    EXPECT_EQ(inputs.customMbps, 100);
    EXPECT_EQ(inputs.hoursPerDay, 3);
    EXPECT_EQ(inputs.cameras, 1);
    EXPECT_EQ(inputs.days, 1);
    EXPECT_EQ(inputs.copies, 3);
    EXPECT_EQ(inputs.audioChannels, 0);
    EXPECT_EQ(inputs.margin, 15);
    EXPECT_EQ(inputs.cardFamilyID, "xqd");
    EXPECT_EQ(inputs.cardGB, 120);
    EXPECT_EQ(inputs.customCardGB, 120);
    EXPECT_EQ(inputs.holdDays, 2);
    EXPECT_EQ(inputs.production, "");
    EXPECT_EQ(inputs.manualCards, 0);
    EXPECT_FALSE(model.isManualCountOn());
    EXPECT_EQ(model.reportStatus(), std::nullopt);
    // Building a model and reading it leaves no key behind. The next test depends on this when it
    // compares the exact set of keys after each change.
    EXPECT_TRUE(userSettings().allKeys().isEmpty());
}

TEST_F(PlanModelFixture, EveryChangeIsStoredAtOnceUnderItsKeyAndReadByTheNextModel) {
    // One setter call, the key it must write and the text that key must then hold.
    struct Case {
        const char* key;
        std::function<void(PlanModel&)> change;
        QString stored;
    };
    // The cases run in this order on one model, so their effects add up. Each value differs from
    // the default, because an unchanged value is not written: copies goes from 3 to 2, margin from
    // 15 to 25.
    const std::vector<Case> cases{
        {"plan.codec", [](PlanModel& m) { m.setCodecID("prores_hq"); }, "prores_hq"},
        {"plan.res", [](PlanModel& m) { m.setResolutionID("4kdci"); }, "4kdci"},
        {"plan.fps", [](PlanModel& m) { m.setFps(29.97); }, "29.97"},
        {"plan.bitrate", [](PlanModel& m) { m.setCustomMbps(280.5); }, "280.5"},
        {"plan.hours", [](PlanModel& m) { m.setHoursPerDay(6.5); }, "6.5"},
        {"plan.cameras", [](PlanModel& m) { m.setCameras(3); }, "3"},
        {"plan.days", [](PlanModel& m) { m.setDays(20); }, "20"},
        {"plan.copies", [](PlanModel& m) { m.setCopies(2); }, "2"},
        {"plan.audio", [](PlanModel& m) { m.setAudioChannels(8); }, "8"},
        {"plan.margin", [](PlanModel& m) { m.setMargin(25); }, "25"},
        {"plan.cardFamily",
         [](PlanModel& m) {
             // The default family, so this call changes nothing and sends no signal; the step to
             // "sd" is the case's single change.
             m.setCardFamilyID("xqd");
             m.setCardFamilyID("sd");
         },
         "sd"},
        {"plan.cardGB", [](PlanModel& m) { m.setCardGB(256); }, "256"},
        {"plan.customCardGB", [](PlanModel& m) { m.setCustomCardGB(300); }, "300"},
        {"plan.holdDays", [](PlanModel& m) { m.setHoldDays(4); }, "4"},
        {"plan.production", [](PlanModel& m) { m.setProduction("Night Shoot"); }, "Night Shoot"},
        {"plan.manualCards", [](PlanModel& m) { m.setManualCards(12); }, "12"},
    };
    // Declared outside the block so that the inputs outlast the first model, which is destroyed
    // before the second one reads the settings.
    PlanInputs changed;
    {
        auto model = makeModel();
        QSignalSpy changes(&model, &PlanModel::inputsChanged);
        QStringList written;
        for (const auto& each : cases) {
            each.change(model);
            written << each.key;
            // The family change also moved the capacity (120 is no SD size).
            if (QString(each.key) == "plan.cardFamily") {
                // Moving from XQD to SD stores two keys in one step, so the capacity key is
                // expected one case before its own.
                written << "plan.cardGB";
            }
            // The capacity key is added by the family case and again by its own case, while
            // allKeys lists it once.
            written.removeDuplicates();
            auto keys = userSettings().allKeys();
            // List comparison is ordered, and the order of the keys need not be the order of the
            // cases, so both sides are sorted.
            keys.sort();
            auto expected = written;
            expected.sort();
            EXPECT_EQ(keys, expected) << each.key;
            EXPECT_EQ(userSettings().value(each.key).toString(), each.stored) << each.key;
        }
        // There are 16 cases with one signal each. The family case counts once although it moves
        // two inputs, and its first call to the default family counts nothing.
        EXPECT_EQ(changes.count(), 16);
        changed = model.inputs();
    }
    EXPECT_EQ(makeModel().inputs(), changed);
    EXPECT_EQ(changed.codecID, "prores_hq");

    // On disk, in the test's own settings folder, as the next launch reads them.
    const auto file = userSettings().fileName().toStdString();
    // XDG_CONFIG_HOME must be set for the test run, since a std::string cannot be made from the
    // null pointer getenv gives for a missing variable.
    EXPECT_EQ(file, std::string(std::getenv("XDG_CONFIG_HOME")) + "/corvessa/corvessa.conf");
    // Reading the raw file goes past the values QSettings shares in memory and shows that they
    // reached the disk.
    const auto text = TestSupport::readFile(file);
    // The newline ends each value: without it "plan.cameras=3" would also match a stored 30.
    for (const char* line : {"plan.fps=29.97\n", "plan.cameras=3\n", "plan.cardGB=256\n",
                             "plan.production=Night Shoot\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // An exact comparison works because the text 29.97 reads back as the same double as the
    // literal.
    EXPECT_EQ(changed.fps, 29.97);
    EXPECT_EQ(changed.production, "Night Shoot");
}

TEST_F(PlanModelFixture, ASettingThatCannotBeReadGivesItsDefault) {
    {
        auto settings = userSettings();
        settings.setValue("plan.fps", "fast");
        settings.setValue("plan.bitrate", "");
        // Both "nan" and "inf" convert to a double without an error, so a check that the text is a
        // number does not stop them; the model has to turn down values that are not finite as
        // well.
        settings.setValue("plan.hours", "nan");
        settings.setValue("plan.margin", "inf");
        // A number, but not a whole one: it gives the default of 1 camera and is neither cut to 3
        // nor rounded to 4.
        settings.setValue("plan.cameras", "3.5");
        settings.setValue("plan.days", "twelve");
        // QSettings reads an unquoted comma in its file as a list separator, so a text key can
        // come back as a list. A list of two gives the default, not its first item.
        settings.setValue("plan.codec", QStringList{"prores_hq", "prores_lt"});
        settings.setValue("plan.production", QStringList{"A", "B"});
        // Readable ones are taken, whatever program wrote them.
        settings.setValue("plan.copies", "4");
        settings.setValue("plan.res", "hd");
        settings.setValue("plan.audio", 2);
        settings.sync();
    }
    // Starts from the defaults and changes the three readable keys alone. Comparing the whole
    // struct shows that an unreadable key does not spoil its neighbours.
    PlanInputs expected;
    expected.copies = 4;
    expected.resolutionID = "hd";
    expected.audioChannels = 2;
    EXPECT_EQ(makeModel().inputs(), expected);
}

TEST_F(PlanModelFixture, InputsThatCannotBeSavedAreSaidOnceInTheStatusLine) {
    // The settings folder would have to be made below a regular file.
    TemporaryFolder folder;
    // A path below a regular file fails for every user, root included, whereas a folder made
    // read-only by its permission bits would still let root write.
    TestSupport::writeFile(folder / "file", "x");
    const auto unwritable = folder / "file" / "config";
    // The path is set for the whole process and applies to QSettings objects made afterwards, so
    // this must come before makeModel.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(unwritable.string()));
    // The destructor puts the path back however the test ends; otherwise the tests that follow
    // would use the unwritable folder. It is declared before the model and so runs after the model
    // is gone.
    struct Restore {
        ~Restore() {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")));
        }
    } restore;

    auto model = makeModel();
    QSignalSpy statusChanges(&model, &PlanModel::reportStatusChanged);
    model.setCameras(2);
    EXPECT_EQ(model.inputs().cameras, 2) << "the input still counts";
    EXPECT_EQ(model.reportStatus(), "The Plan inputs cannot be saved: " +
                                        QString::fromStdString((unwritable / "corvessa").string()) +
                                        " cannot be written.");
    // These two saves fail in the same way, but the status already says so, and the signal count
    // stays at 1.
    model.setDays(3);
    model.setCopies(2);
    EXPECT_EQ(statusChanges.count(), 1) << "said once";
}

TEST_F(PlanModelFixture, AnUnchangedValueIsNotWritten) {
    auto model = makeModel();
    QSignalSpy changes(&model, &PlanModel::inputsChanged);
    // Each call repeats a default. The setters compare first, so neither a signal nor a key comes
    // of it.
    model.setCodecID("xavci_4k");
    model.setHoursPerDay(3);
    model.setCardFamilyID("xqd");
    model.setManualCountOn(false);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(userSettings().allKeys().isEmpty());
}

TEST_F(PlanModelFixture, FamilyChangeStoresTheCapacityItMoves) {
    auto model = makeModel();
    // The default of 120 GB is not kept in this family; the model moves to 128 and stores that
    // along with the family.
    model.setCardFamilyID("cfexpress_b");
    EXPECT_EQ(model.inputs().cardGB, 128);
    EXPECT_EQ(userSettings().value("plan.cardGB").toLongLong(), 128);

    // 128 does not carry over to this family either and becomes 256.
    model.setCardFamilyID("axs");
    EXPECT_EQ(model.inputs().cardGB, 256);
    // 512 is a size SD has as well, so the family change below leaves it alone.
    model.setCardGB(512);
    model.setCardFamilyID("sd");
    EXPECT_EQ(model.inputs().cardGB, 512);

    // 0 is the "Custom…" choice, not a size, and so it stays through a family change.
    model.setCardGB(0);
    model.setCardFamilyID("xqd");
    EXPECT_EQ(model.inputs().cardGB, 0);
    EXPECT_EQ(userSettings().value("plan.cardGB").toLongLong(), 0);
}

TEST_F(PlanModelFixture, ManualCountStartsAtTheCalculatedTotal) {
    auto model = makeModel();
    // 512 GB cards hold a camera's day: 3 cameras × 2-day hold = 6, plus 3 spares.
    model.setCardGB(512);
    model.setCameras(3);
    model.setDays(2);
    ASSERT_EQ(model.inputs().cardPlan()->totalToBuy(), 9);

    // Turning the manual count on copies the calculated total, 6 + 3 = 9, into the input and
    // stores it, so the user edits from that figure.
    model.setManualCountOn(true);
    EXPECT_TRUE(model.isManualCountOn());
    EXPECT_EQ(model.inputs().manualCards, 9);
    EXPECT_EQ(userSettings().value("plan.manualCards").toLongLong(), 9);

    model.setManualCards(14);
    EXPECT_EQ(model.inputs().manualCount(), 14);

    // Below 1, however it came, is no manual count.
    model.setManualCards(-3);
    EXPECT_FALSE(model.isManualCountOn());
    EXPECT_EQ(model.inputs().manualCount(), std::nullopt);

    // Switching off sets the stored count back to 0; the 5 is not remembered for the next time it
    // is switched on.
    model.setManualCards(5);
    model.setManualCountOn(false);
    EXPECT_EQ(model.inputs().manualCards, 0);

    // Without a card plan there is no total to start from.
    model.setCardGB(0);
    // With "Custom…" chosen the card size comes from this value, which is 120 by default. It has
    // to be 0 too before the card plan disappears.
    model.setCustomCardGB(0);
    model.setManualCountOn(true);
    EXPECT_FALSE(model.isManualCountOn());
}

TEST_F(PlanModelFixture, SaveWritesPdfAndCsvIntoTheChosenFolderAndRevealsThePdf) {
    TemporaryFolder output;
    const auto plans = output / "Plans";
    auto model = makeModel();
    QSignalSpy statusChanges(&model, &PlanModel::reportStatusChanged);

    // The Plans folder does not exist yet, so the save has to create it as well as the two files.
    platform.answerNextChooser({plans});
    model.saveReport();
    ASSERT_EQ(platform.chooserRequests.size(), 1U);
    EXPECT_EQ(platform.chooserRequests[0].pick, ChooserRequest::Pick::folder);
    EXPECT_EQ(platform.chooserRequests[0].message, "Save Storage Plan to…");
    EXPECT_EQ(model.reportStatus(), "Saved to Plans.");
    EXPECT_EQ(statusChanges.count(), 1);
    EXPECT_TRUE(fs::is_regular_file(plans / "Storage_Plan.pdf"));
    EXPECT_TRUE(fs::is_regular_file(plans / "Storage_Plan.csv"));
    EXPECT_EQ(TestSupport::readFile(plans / "Storage_Plan.pdf").substr(0, 5), "%PDF-");
    EXPECT_NE(TestSupport::readFile(plans / "Storage_Plan.csv").find("Storage Plan"),
              std::string::npos);
    ASSERT_EQ(platform.revealed.size(), 1U);
    // One reveal with one path: the CSV beside the PDF is not selected.
    EXPECT_EQ(platform.revealed[0], std::vector<fs::path>{plans / "Storage_Plan.pdf"});

    // Again, with a production, into the folder as a chooser may name it.
    model.setProduction("Night Shoot");
    // A path with a trailing slash has an empty last component, so taking filename() as it stands
    // would give "Saved to ." instead of the folder's name.
    platform.answerNextChooser({plans.string() + "/"});
    model.saveReport();
    EXPECT_EQ(model.reportStatus(), "Saved to Plans.");
    // The space in the production name becomes an underscore in the file name.
    EXPECT_TRUE(fs::is_regular_file(plans / "Storage_Plan_Night_Shoot.pdf"));
    EXPECT_TRUE(fs::is_regular_file(plans / "Storage_Plan_Night_Shoot.csv"));
    ASSERT_EQ(platform.revealed.size(), 2U);
    EXPECT_EQ(platform.revealed[1][0].filename(), "Storage_Plan_Night_Shoot.pdf");
    EXPECT_TRUE(mailFolders().empty());
}

TEST_F(PlanModelFixture, CancelledChooserChangesNothing) {
    TemporaryFolder output;
    auto model = makeModel();
    // A first save that succeeds gives the cancelled one a status, a file set and a reveal that it
    // could wrongly change.
    platform.answerNextChooser({output / "Plans"});
    model.saveReport();
    ASSERT_EQ(model.reportStatus(), "Saved to Plans.");

    model.setProduction("Night Shoot");
    platform.cancelNextChooser();
    model.saveReport();
    // The second request shows that the chooser was really opened and then cancelled.
    EXPECT_EQ(platform.chooserRequests.size(), 2U);
    EXPECT_EQ(model.reportStatus(), "Saved to Plans.");
    EXPECT_FALSE(fs::exists(output / "Plans" / "Storage_Plan_Night_Shoot.pdf"));
    EXPECT_EQ(platform.revealed.size(), 1U);
}

TEST_F(PlanModelFixture, AFolderThatCannotBeMadeGivesSaveFailed) {
    TemporaryFolder output;
    TestSupport::writeFile(output / "not-a-folder", "x");
    // The parent is a regular file, so creating the folder fails with ENOTDIR.
    const auto folder = output / "not-a-folder" / "Plans";
    auto model = makeModel();
    platform.answerNextChooser({folder});
    model.saveReport();
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(model.reportStatus());
    const auto status = model.reportStatus()->toStdString();
    EXPECT_EQ(status.rfind("Save failed: ", 0), 0U) << status;
    // After the fixed beginning the status must hold both the system's own error text and the path
    // it concerns.
    EXPECT_NE(status.find(std::strerror(ENOTDIR)), std::string::npos) << status;
    EXPECT_NE(status.find(folder.string()), std::string::npos) << status;
    EXPECT_TRUE(platform.revealed.empty());
}

TEST_F(PlanModelFixture, EmailHandsAFreshScratchPdfToTheMailClient) {
    struct Case {
        MailHandOff answer;
        const char* status;
    };
    const Case cases[] = {
        {MailHandOff::opened, "Opened in the mail client — add recipients and send."},
        {MailHandOff::noMailClient, "No email account configured in the mail client."},
        {MailHandOff::refused,
         "The mail client can't take the attachment — use Save and attach manually."},
    };
    auto model = makeModel();
    // An upper-case UUID in its 8-4-4-4-12 grouping follows the prefix, and the anchors rule out
    // anything before or after it.
    const QRegularExpression folderName(
        "^rozuzera-dode-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    std::set<fs::path> folders;
    for (const auto& each : cases) {
        platform.mailAnswer = each.answer;
        model.emailReport();
        EXPECT_EQ(model.reportStatus(), each.status);
        ASSERT_FALSE(platform.mails.empty());
        const auto& mail = platform.mails.back();
        EXPECT_EQ(mail.subject, "Storage Plan");
        EXPECT_EQ(mail.attachment.filename(), "Storage_Plan.pdf");
        const auto folder = mail.attachment.parent_path();
        EXPECT_EQ(folder.parent_path(), scratch.path());
        // The mask drops the set-ID and sticky bits, leaving the nine ordinary permission bits:
        // the owner has all of them, group and others none.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(folderName.match(QString::fromStdString(folder.filename().string())).hasMatch())
            << folder;
        // The copy stays for the mail client, and holds the PDF alone.
        EXPECT_EQ(TestSupport::readFile(mail.attachment).substr(0, 5), "%PDF-");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        folders.insert(folder);
    }
    // Every click, whatever the mail client said, made a folder of its own.
    EXPECT_EQ(folders.size(), 3U);
    EXPECT_EQ(mailFolders().size(), 3U);
    EXPECT_TRUE(platform.chooserRequests.empty());

    model.setProduction("Night Shoot");
    model.emailReport();
    // The subject keeps the production as typed, while the file name carries the underscore.
    EXPECT_EQ(platform.mails.back().subject, "Storage Plan — Night Shoot");
    EXPECT_EQ(platform.mails.back().attachment.filename(), "Storage_Plan_Night_Shoot.pdf");
}

TEST_F(PlanModelFixture, AScratchFolderThatCannotBeMadeGivesEmailFailed) {
    TestSupport::writeFile(scratch / "file", "x");
    // Replaces the fixture's TMPDIR for this test with a path that is a regular file, so no folder
    // can be created under it.
    ScopedEnvironmentVariable unusable("TMPDIR", (scratch / "file").string());
    auto model = makeModel();
    model.emailReport();
    ASSERT_TRUE(model.reportStatus());
    const auto status = model.reportStatus()->toStdString();
    EXPECT_EQ(status.rfind("Email failed: ", 0), 0U) << status;
    EXPECT_NE(status.find(std::strerror(ENOTDIR)), std::string::npos) << status;
    EXPECT_TRUE(platform.mails.empty());
}

TEST_F(PlanModelFixture, WithoutAnEstimateTheReportButtonsDoNothing) {
    {
        auto settings = userSettings();
        // No resolution has this name, so the inputs give no estimate. It is stored before the
        // model is built because the model reads its settings then.
        settings.setValue("plan.res", "vga");
        settings.sync();
    }
    auto model = makeModel();
    ASSERT_FALSE(model.inputs().estimate());
    QSignalSpy statusChanges(&model, &PlanModel::reportStatusChanged);
    TemporaryFolder output;
    // An answer stands ready, so the absence of files below comes from the missing estimate and
    // not from a chooser without an answer.
    platform.answerNextChooser({output.path()});
    model.saveReport();
    model.emailReport();
    EXPECT_TRUE(platform.chooserRequests.empty());
    EXPECT_TRUE(platform.mails.empty());
    EXPECT_TRUE(platform.revealed.empty());
    EXPECT_EQ(statusChanges.count(), 0);
    EXPECT_EQ(model.reportStatus(), std::nullopt);
    EXPECT_TRUE(fs::is_empty(output.path()));
    EXPECT_TRUE(mailFolders().empty());
}

} // namespace
} // namespace brenlo_app
