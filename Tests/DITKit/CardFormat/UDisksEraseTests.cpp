/*
 * Drives a card erase through a fake udisks daemon on a private bus and compares the calls the
 * daemon received, the text shown to the user and the tools that were started. SetUp starts the
 * bus, then the daemon, then points the platform's disk service at that bus; each table row calls
 * serve() again so that its calls and failures start from nothing. Two logs matter:
 * udisks->calls() holds what reached the daemon, and the fixture's calls() holds the tools run by
 * the erase itself. An erase uses one way or the other, and the last test covers the fall back to
 * the tools.
 */
#include "CardEraseFixture.h"
#include "DITKit/CardFormat/UDisksService.h"
#include "FakeUDisks.h"
#include "TestSupport/PrivateBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace DITKit;
namespace fs = std::filesystem;

namespace {

using Case = CardFormatter::FormatError::Case;
using Call = FakeUDisks::Call;

/// The card of CardEraseTest with a fake udisks daemon on a private bus,
/// which the erase reaches as the desktop's disk service.
class UDisksEraseTest : public CardEraseTest {
public:
    // Members are destroyed in reverse order, so the daemon leaves before its bus stops, and the
    // bus stops before its folder is removed. They are public because the lambdas in the last test
    // reach them through a reference to this class.
    TestSupport::TemporaryFolder busFolder;
    std::unique_ptr<TestSupport::PrivateBus> bus;
    std::unique_ptr<FakeUDisks> udisks;
    // The mount point the daemon answers with; its last part is the label after the cut to eleven
    // characters.
    fs::path mountedAt = "/media/dit/A001_2025-0";

    void SetUp() override {
        CardEraseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before anything is started.
        if (IsSkipped()) {
            return;
        }
        bus = std::make_unique<TestSupport::PrivateBus>(busFolder.path());
        if (bus->address().empty()) {
            GTEST_SKIP() << "dbus-daemon could not start";
        }
        serve(device);
        useDiskServiceAt(bus->address());
    }

    /// A fresh daemon that knows `known`, with no calls and no failures.
    void serve(const fs::path& known) {
        // The old daemon has to go first: assigning directly would construct the new one while the
        // old one still owned the service's name on the bus.
        udisks.reset();
        udisks = std::make_unique<FakeUDisks>(bus->address(), known, mountedAt);
        ASSERT_TRUE(udisks->ready());
    }

    // The address is captured by value, since the function outlives the argument, which may be a
    // temporary string.
    void useDiskServiceAt(const std::string& address) {
        platform.diskService = [address](const fs::path& node) {
            return udisksService(node, address);
        };
    }

    std::string resolveCall() const { return "({'path': <'" + device.string() + "'>}, {})"; }
    // A value of false lets the service open its dialog, which is why the calls that carry it are
    // recorded as interactive.
    static std::string authorised() { return "'auth.no_user_interaction': <false>"; }
    /// The calls the erase makes of the service, in order, as the service sees them.
    std::vector<Call> eraseCalls(const std::string& type, const std::string& label) const {
        // This is the full sequence of a successful erase; a test of an erase that stops early
        // cuts it from the end. Finding the device needs no authorisation, so only the three steps
        // after it are interactive.
        return {{"ResolveDevice", resolveCall(), false},
                {"Unmount", "({" + authorised() + "},)", true},
                {"Format",
                 "('" + type + "', {'label': <'" + label + "'>, 'update-partition-type': <true>, " +
                     authorised() + "})",
                 true},
                {"Mount", "({" + authorised() + "},)", true}};
    }
};

} // namespace

TEST_F(UDisksEraseTest, UnmountsFormatsAndMountsThroughTheServiceEachStepAuthorised) {
    struct Row {
        FileSystem fileSystem;
        std::string type;
    };
    const auto gate = verifiedGate();
    for (const auto& row : {Row{FileSystem::exFAT, "exfat"}, Row{FileSystem::fat32, "vfat"}}) {
        // A daemon for the looks without effect: the command text and the dry run, whose last
        // argument is true, ask for the device once each, which makes the two expected calls.
        serve(device);
        const auto shown = "udisks unmount '" + device.string() + "'\nudisks format '" +
                           device.string() + "' " + row.type +
                           " label 'A001_2025-0'\nudisks mount '" + device.string() + "'";
        EXPECT_EQ(formatter().command(plan(row.fileSystem)), shown);
        EXPECT_EQ(formatter().execute(plan(row.fileSystem), gate, true, true).output, shown);
        EXPECT_EQ(udisks->calls(), (std::vector<Call>{{"ResolveDevice", resolveCall(), false},
                                                      {"ResolveDevice", resolveCall(), false}}))
            << "showing and a dry run ask which device, and change nothing";

        // Starts a new record, so the two earlier lookups don't mix with the four calls of the
        // real erase.
        serve(device);
        const auto erased = formatter().execute(plan(row.fileSystem), gate, true, false);
        const auto& text = erased.output;
        EXPECT_EQ(erased.notMounted, std::nullopt);
        EXPECT_EQ(udisks->calls(), eraseCalls(row.type, "A001_2025-0"));
        // Start and end are checked apart: the output opens with a note on the label in use and
        // closes with one line for each finished step.
        EXPECT_TRUE(text.ends_with("\nUnmounted " + device.string() + ".\nFormatted " +
                                   device.string() + " as " + row.type + ".\nMounted " +
                                   device.string() + " at /media/dit/A001_2025-0."))
            << text;
        EXPECT_TRUE(text.starts_with("Label \u201cA001_2025-0\u201d used:")) << text;
        EXPECT_EQ(calls(), std::vector<std::string>{}) << "no tool of this process ran";
    }
}

TEST_F(UDisksEraseTest, ADeclinedAuthorisationOrAFailedStepSaysSoAndTheCardIsMountedAgain) {
    const std::string declined = "org.freedesktop.UDisks2.Error.NotAuthorizedDismissed";
    const std::string failed = "org.freedesktop.UDisks2.Error.Failed";
    const auto dev = device.string();
    struct Failure {
        std::string method;
        std::string errorName;
        std::string message;
    };
    struct Row {
        const char* what;
        // Methods not listed here succeed, so a row can let the format fail and still have the
        // card mounted again.
        std::vector<Failure> failures;
        /// The erase's refusal; absent: the card is formatted, with a note.
        std::optional<Case> refused;
        /// The refusal, or the end of what the erase did.
        std::string text;
        /// How many of the erase's calls (resolve, unmount, format, mount) were made.
        std::size_t calls;
        /// The note that the formatted card is not mounted.
        std::optional<std::string> notMounted = std::nullopt;
    };
    const auto howToMount =
        "To mount it: udisksctl mount -b '" + dev + "', or take the card out and put it back in.";
    const Failure mountFails{"Mount", failed, "Error mounting " + dev + ": wrong fs type"};
    const auto mountFailure = "udisks could not mount " + dev + ": Error mounting " + dev +
                              ": wrong fs type\n" + howToMount;
    // Both authorisation errors give eraseNotAuthorised and leave out the daemon's message; other
    // errors at the unmount or the format give diskServiceFailed and quote it. A failed format is
    // followed by a mount, which makes 4 calls, while a failed unmount stops after 2 with the card
    // still mounted. Once the format has succeeded, a failing mount is no refusal but a note in
    // notMounted, because the old files are already gone.
    const Row rows[]{
        {"the user dismisses the dialog at the unmount",
         {{"Unmount", declined, "The authentication dialog was dismissed"}},
         Case::eraseNotAuthorised,
         "The erase was not authorised: the card was left as it was.",
         2},
        {"polkit refuses the format: the card is mounted again",
         {{"Format", "org.freedesktop.UDisks2.Error.NotAuthorized",
           "Not authorized to perform operation"}},
         Case::eraseNotAuthorised,
         "The erase was not authorised: the card was left as it was.",
         4},
        {"the format is declined and the card cannot be mounted again",
         {{"Format", declined, "dismissed"}, mountFails},
         Case::eraseNotAuthorised,
         "The erase was not authorised: the card's files were left as they were, but it is no "
         "longer mounted.\nThe card is not mounted:\n" +
             mountFailure,
         4},
        {"the card is busy",
         {{"Unmount", "org.freedesktop.UDisks2.Error.DeviceBusy",
           "Error unmounting " + dev + ": target is busy"}},
         Case::diskServiceFailed,
         "udisks could not unmount " + dev + ": Error unmounting " + dev + ": target is busy",
         2},
        {"the format fails: the card is mounted again",
         {{"Format", failed, "Error creating filesystem 'exfat': mkfs.exfat exited with status 1"}},
         Case::diskServiceFailed,
         "udisks could not format " + dev +
             ": Error creating filesystem 'exfat': mkfs.exfat exited with status 1",
         4},
        {"the format fails and the card cannot be mounted again",
         {{"Format", failed, "Error creating filesystem 'exfat'"}, mountFails},
         Case::diskServiceFailed,
         "udisks could not format " + dev +
             ": Error creating filesystem 'exfat'\nThe card is not mounted:\n" + mountFailure,
         4},
        {"the new volume cannot be mounted",
         {mountFails},
         std::nullopt,
         "Formatted " + dev + " as exfat.",
         4,
         "The card is formatted but not mounted:\n" + mountFailure},
        {"mounting it is not authorised",
         {{"Mount", declined, "dismissed"}},
         std::nullopt,
         "Formatted " + dev + " as exfat.",
         4,
         "The card is formatted but not mounted:\nMounting it was not authorised.\n" + howToMount},
    };
    const auto gate = verifiedGate();
    for (const auto& row : rows) {
        serve(device);
        for (const auto& failure : row.failures) {
            // Has to come after serve(), because a fresh daemon knows no failures.
            udisks->fail(failure.method, failure.errorName, failure.message);
        }
        if (row.refused) {
            const auto error = refusal(plan(), gate);
            ASSERT_TRUE(error) << row.what;
            EXPECT_EQ(error->kind(), *row.refused) << row.what;
            EXPECT_EQ(error->what(), row.text) << row.what;
        } else {
            const auto erased = formatter().execute(plan(), gate, true, false);
            EXPECT_TRUE(erased.output.ends_with(row.text)) << row.what << ": " << erased.output;
            EXPECT_EQ(erased.notMounted, row.notMounted) << row.what;
        }
        // The mount that brings the card back after a failed format is the same call as the one
        // that ends a good erase, so one list serves both. With 2, only ResolveDevice and Unmount
        // remain.
        auto expected = eraseCalls("exfat", "A001_2025-0");
        expected.resize(row.calls);
        EXPECT_EQ(udisks->calls(), expected) << row.what;
        EXPECT_EQ(calls(), std::vector<std::string>{}) << row.what << ": no tool ran";
    }
}

TEST_F(UDisksEraseTest, WhereNoDaemonKnowsTheCardTheToolsErase) {
    // The erase runs all three tools in this order, while the command shown to the user is the
    // mkfs line alone.
    const std::vector<std::string> tools{call("umount", {card.string()}), mkfsExfatCall(),
                                         call("mount", {device.string(), card.string()})};
    const auto toolCommand = "mkfs.exfat -L 'A001_2025-0' '" + device.string() + "'";
    struct Row {
        const char* what;
        std::function<void(UDisksEraseTest&)> setUp;
    };
    const Row rows[]{
        {"no daemon on the bus",
         [](UDisksEraseTest& test) {
             // The bus keeps running, but nobody owns the service's name on it.
             test.udisks.reset();
         }},
        {"no bus at all",
         [](UDisksEraseTest& test) {
             // No socket is ever created at this path, so the connection itself fails.
             test.useDiskServiceAt("unix:path=" + (test.busFolder / "no-bus").string());
         }},
        {"a daemon that does not know the device",
         [](UDisksEraseTest& test) {
             // The daemon answers, but it knows another device than the card, so the lookup finds
             // nothing to erase.
             test.serve("/dev/another-disk");
         }},
    };
    const auto gate = verifiedGate();
    for (const auto& row : rows) {
        // The check below compares the whole list of tool calls, so those of the previous row have
        // to go. Removing a log that doesn't exist is no error.
        fs::remove(log);
        // Restores the working bus and daemon before the row breaks one of them; otherwise the
        // address without a bus from the second row would still be in use in the third, which
        // would then pass without asking a daemon.
        useDiskServiceAt(bus->address());
        serve(device);
        row.setUp(*this);
        EXPECT_EQ(formatter().command(plan()), toolCommand) << row.what;
        formatter().execute(plan(), gate, true, false);
        EXPECT_EQ(calls(), tools) << row.what;
    }
}
