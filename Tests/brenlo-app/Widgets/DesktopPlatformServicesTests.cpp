/*
 * Tests how the app hands reveal, open and mail requests to a Linux desktop, with a fake in place
 * of each receiver: a URL handler takes what would be opened, a D-Bus object takes file manager
 * calls, and shell scripts on PATH take mail. The fakes are scoped objects, so a test's block
 * decides how long each one is in force. They change state shared by the whole process, such as
 * environment variables and Qt's URL handlers, so a fake must exist before the call it should
 * catch. Cases that need a private session bus skip when they cannot have one.
 */
#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"
#include "brenlo-app/Core/PathText.h"
#include "brenlo-app/Widgets/DesktopPlatformServices.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileDialog>
#include <QObject>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace brenlo_app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

/// Takes the URLs that the desktop would have opened.
class DesktopOpener : public QObject {
    Q_OBJECT

public:
    // Qt finds the slot by this string, so "open" must stay the name of the slot below. Handlers
    // are kept per scheme for the whole process: a second living opener would take over from the
    // first, and the end of either would remove the handler.
    DesktopOpener() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~DesktopOpener() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

/// The freedesktop file manager's interface, as a file manager serves it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // These hold the arguments of the latest call only; the counter tells one call from several.
    QStringList shownItems;
    QString startupID;
    int calls = 0;

public slots:
    // Qt derives the D-Bus signature from the parameter types, here an array of strings and a
    // string. Another slot name or type would no longer match the message a caller sends.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        shownItems = uris;
        startupID = startupId;
        ++calls;
    }
};

/// A private session bus, made this test process's session bus.
class SessionBus {
public:
    explicit SessionBus(const fs::path& folder)
        : bus_(folder / "session-bus"), address_(QString::fromStdString(bus_.address())) {
        // Without an address the variable stays as it was, and unusable() gives the reason to
        // skip.
        if (!address_.isEmpty()) {
            addressVariable_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        }
    }
    const QString& address() const { return address_; }

    /// Why a test cannot use the bus (then it skips); empty when it can.
    std::string unusable() const {
        if (address_.isEmpty()) {
            return "dbus-daemon could not start";
        }
        // Qt makes the session bus connection once per process, from the address in force at the
        // first use, and then keeps it. The constructor must therefore have set the variable
        // before this call.
        if (!QDBusConnection::sessionBus().isConnected()) {
            return "this process settled its session bus earlier: run this case alone";
        }
        return {};
    }

private:
    // The order counts: address_ is read from bus_, and addressVariable_, destroyed first, ends
    // its hold on the environment while the bus object still exists.
    TestSupport::PrivateBus bus_;
    QString address_;
    std::optional<TestSupport::ScopedEnvironmentVariable> addressVariable_;
};

TEST(DesktopPlatformServices, ChoosersFollowTheRequest) {
    struct Case {
        ChooserRequest request;
        QFileDialog::FileMode mode;
        bool foldersOnly;
        bool mayMakeFolders;
    };
    const Case cases[] = {
        {{ChooserRequest::Pick::folder, "Choose Camera Card / Source", "Select"},
         QFileDialog::Directory,
         true,
         true},
        {{ChooserRequest::Pick::file, "Choose a .cube LUT", {}},
         QFileDialog::ExistingFile,
         false,
         false},
        {{ChooserRequest::Pick::files, "Add clips to transcode", {}},
         QFileDialog::ExistingFiles,
         false,
         false},
    };
    for (const auto& each : cases) {
        // A new dialog for each case, so that no option of the case before carries over.
        QFileDialog dialog;
        configureFileDialog(dialog, each.request);
        EXPECT_EQ(dialog.windowTitle(), each.request.message);
        EXPECT_EQ(dialog.fileMode(), each.mode);
        EXPECT_EQ(dialog.testOption(QFileDialog::ShowDirsOnly), each.foldersOnly);
        // Qt has no option for making folders as such; ReadOnly forbids it, hence the negation.
        EXPECT_EQ(!dialog.testOption(QFileDialog::ReadOnly), each.mayMakeFolders);
        // Without a prompt the accept label is Qt's own and may vary, so only the folder case,
        // with "Select", is compared.
        if (!each.request.prompt.isEmpty()) {
            EXPECT_EQ(dialog.labelText(QFileDialog::Accept), each.request.prompt);
        }
    }
}

TEST(DesktopPlatformServices, RevealAsksTheFileManagerOverTheSessionBus) {
    TestSupport::TemporaryFolder folder;
    SessionBus bus(folder.path());
    if (const auto why = bus.unusable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    FakeFileManager fileManager;
    // The file manager gets a connection of its own, as if it were another program. The name is
    // the key by which it is disconnected at the end.
    auto serving = QDBusConnection::connectToBus(bus.address(), "file-manager");
    // The object goes up before the service name, so that whoever sees the name can already reach
    // the object.
    ASSERT_TRUE(serving.registerObject("/org/freedesktop/FileManager1", &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serving.registerService("org.freedesktop.FileManager1"));

    DesktopOpener desktop;
    TestSupport::writeFile(folder / "Reports/Offload Report A001.pdf", "%PDF");
    DesktopPlatformServices services;
    services.reveal({folder / "Reports/Offload Report A001.pdf", folder / "Reports"});

    // The fake is served by this thread's event loop, so the wait must run that loop rather than
    // block. Failing here stops the test before it reads arguments that never came.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.calls == 1; }, 10000));
    const auto root = QUrl::fromLocalFile(pathText(folder.path())).toString();
    // Both items arrive in the order given, the folder as itself, and the spaces in the file name
    // as %20.
    EXPECT_EQ(fileManager.shownItems,
              (QStringList{root + "/Reports/Offload%20Report%20A001.pdf", root + "/Reports"}));
    EXPECT_EQ(fileManager.startupID, "");
    // Gives a late fallback time to show itself; checked at once, the list could be empty merely
    // because no event had run yet.
    QTest::qWait(50);
    EXPECT_TRUE(desktop.opened.isEmpty()) << "the file manager took it";

    serving.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("file-manager");
}

/// A file and a folder; what stands for them when no file manager selects them.
struct RevealFallback : testing::Test {
    // Must stay the first member, since the initializers below build their paths from it.
    TestSupport::TemporaryFolder folder;
    std::vector<fs::path> items{folder / "Reports/Plan.pdf", folder / "Reports/Plan.csv",
                                folder / "Synced"};
    // Three items give two folders: both plans share Reports, which is opened once, and Synced,
    // itself a folder, is opened rather than its parent.
    QList<QUrl> folders{QUrl::fromLocalFile(pathText(folder / "Reports")),
                        QUrl::fromLocalFile(pathText(folder / "Synced"))};
    DesktopOpener desktop;

    void SetUp() override {
        TestSupport::writeFile(folder / "Reports/Plan.pdf", "%PDF");
        TestSupport::writeFile(folder / "Reports/Plan.csv", "a,b");
        fs::create_directories(folder / "Synced");
    }
};

TEST_F(RevealFallback, WithoutASessionBusTheDesktopOpensTheFolders) {
    DesktopPlatformServices().reveal(items);
    // Compared without waiting, so with no bus the fallback has to happen inside reveal(). The
    // case sets no bus address itself and relies on the surroundings offering none.
    EXPECT_EQ(desktop.opened, folders);

    desktop.opened.clear();
    DesktopPlatformServices().reveal({});
    EXPECT_TRUE(desktop.opened.isEmpty()) << "nothing to show, nothing opened";
}

TEST_F(RevealFallback, WhenNoFileManagerServesTheDesktopOpensTheFolders) {
    SessionBus bus(folder.path());
    if (const auto why = bus.unusable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // Here the answer that nobody serves the name has to come over the bus, so the folders may
    // open after reveal() has returned and the temporary services object is gone.
    DesktopPlatformServices().reveal(items);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.opened == folders; }, 10000));
}

TEST(DesktopPlatformServices, OpenHandsTheFileToTheDesktop) {
    TestSupport::TemporaryFolder folder;
    TestSupport::writeFile(folder / "A001_transcript.docx", "PK");
    DesktopOpener desktop;
    DesktopPlatformServices().open(folder / "A001_transcript.docx");
    EXPECT_EQ(desktop.opened,
              QList<QUrl>{QUrl::fromLocalFile(pathText(folder / "A001_transcript.docx"))});
}

/// An application's desktop entry where the desktop looks for them, for the
/// life of the object.
class DesktopEntry {
public:
    // XDG_DATA_HOME must be set before this runs, as a path cannot be built from the null that
    // getenv returns otherwise.
    DesktopEntry(const std::string& name, const std::string& categories)
        : file_(fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / name) {
        // The command does nothing and succeeds. The categories are what the tests vary:
        // "Office;Email;" marks a mail client, "Network;WebBrowser;" a browser.
        TestSupport::writeFile(file_, "[Desktop Entry]\nType=Application\nName=" + name +
                                          "\nExec=true %u\nCategories=" + categories + "\n");
    }
    ~DesktopEntry() { fs::remove(file_); }

private:
    fs::path file_;
};

/// Puts a fake xdg-email first on PATH, with a fake xdg-mime that names
/// `mailtoHandler` the desktop's handler of mailto links (a mail client of
/// the Email category unless a test says otherwise), for the life of the object.
class FakeMailTool {
public:
    // The folder goes in front of the old PATH, so the fakes win over installed tools while their
    // scripts still find commands such as touch and sleep.
    explicit FakeMailTool(const std::string& body,
                          const std::string& mailtoHandler = "corvessa-test-mailer.desktop")
        : path_("PATH", folder_.path().string() + ":" + std::getenv("PATH")),
          mailer_("corvessa-test-mailer.desktop", "Office;Email;") {
        TestSupport::writeScript(folder_ / "xdg-email", body);
        // Only this exact query gets an answer. The closing exit 0 keeps any other query from
        // failing with the status of the test, so it looks like a type without a handler.
        TestSupport::writeScript(folder_ / "xdg-mime",
                                 "[ \"$*\" = 'query default x-scheme-handler/mailto' ] && echo '" +
                                     mailtoHandler + "'\nexit 0");
    }

private:
    // Declared before path_, whose initializer reads the folder's path; in reverse order, PATH's
    // scope ends before the folder object goes.
    TestSupport::TemporaryFolder folder_;
    TestSupport::ScopedEnvironmentVariable path_;
    DesktopEntry mailer_;
};

TEST(DesktopPlatformServices, MailGoesToXdgEmailWithTheSubjectAndTheAttachment) {
    TestSupport::TemporaryFolder attachments;
    const auto pdf = attachments / "Storage_Plan_Night_Shoot.pdf";
    TestSupport::writeFile(pdf, "%PDF");
    // Writes one argument per line, which shows where one argument ends and the next begins.
    FakeMailTool tool("for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"" +
                      attachments.path().string() + "/arguments\"\n");

    DesktopPlatformServices services;
    EXPECT_EQ(services.composeMail("Storage Plan — Night Shoot; $(reboot)", pdf),
              MailHandOff::opened);
    // The subject arrives whole, with its semicolon and $(reboot) untouched, which shows that no
    // shell has read it.
    EXPECT_EQ(TestSupport::readFile(attachments / "arguments"),
              "--utf8\n--subject\nStorage Plan — Night Shoot; $(reboot)\n--attach\n" +
                  pdf.string() + "\n");
}

TEST(DesktopPlatformServices, MailTellsHowTheHandOffWent) {
    struct Case {
        const char* body;
        MailHandOff handOff;
    };
    // Of the failures, only status 3 means that there is no client. Statuses 2 and 4 count as
    // refused, and so does a script ended by a signal, which has no exit status of its own.
    const Case cases[] = {
        {"exit 0\n", MailHandOff::opened},
        {"exit 3\n", MailHandOff::noMailClient}, // xdg-email found no mail tool
        {"exit 4\n", MailHandOff::refused},
        {"exit 2\n", MailHandOff::refused},
        {"kill -TERM $$\n", MailHandOff::refused},
        // A mail client that stays in the foreground has taken the message.
        {"sleep 5\n", MailHandOff::opened},
    };
    TestSupport::TemporaryFolder attachments;
    TestSupport::writeFile(attachments / "plan.pdf", "%PDF");
    for (const auto& each : cases) {
        FakeMailTool tool(each.body);
        // The short limit keeps the last case quick: the script sleeps for 5 s, so the answer has
        // to come while it still runs.
        DesktopPlatformServices services(200ms);
        EXPECT_EQ(services.composeMail("Storage Plan", attachments / "plan.pdf"), each.handOff)
            << each.body;
    }

    // With an empty folder as the whole PATH, neither xdg tool can be found.
    TestSupport::TemporaryFolder noTools;
    TestSupport::ScopedEnvironmentVariable path("PATH", noTools.path().string());
    EXPECT_EQ(DesktopPlatformServices().composeMail("Storage Plan", attachments / "plan.pdf"),
              MailHandOff::noMailClient);
}

TEST(DesktopPlatformServices, MailGoesOnlyToAMailClient) {
    // A web browser that takes mailto links drops the attachment, and
    // xdg-email still exits 0.
    const DesktopEntry browser("corvessa-test-browser.desktop", "Network;WebBrowser;");
    struct Case {
        const char* handler;
        MailHandOff handOff;
    };
    // FakeMailTool installs the mail client's entry in all four cases, so the last three show that
    // an installed client is not enough: the named handler itself must be one.
    const Case cases[] = {
        {"corvessa-test-mailer.desktop", MailHandOff::opened},
        {"corvessa-test-browser.desktop", MailHandOff::noMailClient},
        {"corvessa-test-uninstalled.desktop", MailHandOff::noMailClient},
        {"", MailHandOff::noMailClient},
    };
    TestSupport::TemporaryFolder attachments;
    TestSupport::writeFile(attachments / "plan.pdf", "%PDF");
    const auto ran = attachments / "xdg-email ran";
    for (const auto& each : cases) {
        // Clears the mark of the case before, which would otherwise count as a run of this one.
        fs::remove(ran);
        FakeMailTool tool("touch '" + ran.string() + "'", each.handler);
        EXPECT_EQ(DesktopPlatformServices().composeMail("Storage Plan", attachments / "plan.pdf"),
                  each.handOff)
            << each.handler;
        // The handler must be judged before xdg-email starts: where there is no mail client, the
        // script may not have run at all.
        EXPECT_EQ(fs::exists(ran), each.handOff == MailHandOff::opened) << each.handler;
    }
}

} // namespace
} // namespace brenlo_app

#include "DesktopPlatformServicesTests.moc"
