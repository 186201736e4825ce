// The application object: numbers under the user's locale, the exit status
// of its tools, and its end when the process is asked to end.
#include "DITKit/Support/ProcessRunner.h"
#include "FakePlatformServices.h"
#include "TestSupport/TestSupport.h"
#include "WidgetLookup.h"
#include "brenlo-app/Widgets/BrenloApp.h"
#include "brenlo-app/Widgets/ContentView.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(BrenloApp, NumbersKeepTheirPointUnderTheUsersLocale) {
    if (std::getenv("CORVESSA_LOCALE_CHILD") != nullptr) {
        // This process's application object was made under a German locale.
        ASSERT_STREQ(std::setlocale(LC_MONETARY, nullptr), "de_DE.UTF-8");
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        EXPECT_STREQ(printed, "1.5");
        return;
    }
    TestSupport::TemporaryFolder folder;
    if (!TestSupport::selectDecimalCommaLocale(folder)) {
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    }
    std::setlocale(LC_ALL, "C");
    TestSupport::ScopedEnvironmentVariable userLocale("LC_ALL", std::string("de_DE.UTF-8"));
    TestSupport::ScopedEnvironmentVariable child("CORVESSA_LOCALE_CHILD", std::string("1"));
    DITKit::ProcessRequest run;
    run.executable = std::filesystem::read_symlink("/proc/self/exe");
    run.arguments = {"--gtest_filter=BrenloApp.NumbersKeepTheirPointUnderTheUsersLocale"};
    run.standardOutput = DITKit::ProcessOutput::capture();
    run.standardError = DITKit::ProcessOutput::standardOutput();
    const auto result = DITKit::runProcess(run);
    EXPECT_TRUE(result.succeeded()) << result.standardOutput;
}

TEST(BrenloApp, ToolsKeepTheirExitStatusWhenTheLauncherIgnoredChildSignals) {
    if (std::getenv("CORVESSA_SIGCHLD_CHILD") != nullptr) {
        // This process was started with SIGCHLD ignored.
        struct sigaction now {};
        ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
        DITKit::ProcessRequest failing;
        failing.executable = "/bin/sh";
        failing.arguments = {"-c", "exit 3"};
        EXPECT_EQ(DITKit::runProcess(failing).status, 3);
        return;
    }
    // The runner resets every signal in its children, so start this one by hand.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string filter =
        "--gtest_filter=BrenloApp.ToolsKeepTheirExitStatusWhenTheLauncherIgnoredChildSignals";
    // The child's environment is made before the fork: after it, only exec.
    TestSupport::ScopedEnvironmentVariable marked("CORVESSA_SIGCHLD_CHILD", std::string("1"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGCHLD, SIG_IGN);
        ::execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

/// Runs `run` when it goes out of scope.
struct AtScopeEnd {
    std::function<void()> run;
    ~AtScopeEnd() { run(); }
};

/// ffmpeg as a long clip keeps it busy: it notes its process and waits.
constexpr const char* lingeringFFmpeg = R"(echo $$ > "${0%/*}/ffmpeg.pid.part"
mv "${0%/*}/ffmpeg.pid.part" "${0%/*}/ffmpeg.pid"
exec sleep 600
)";

pid_t pidIn(const fs::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

/// Whether the process runs; an ended one whose status nobody took (a
/// zombie) does not.
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] != 'Z';
}

/// The child's side: the real window runs a batch into ffmpeg's stand-in
/// until the process is asked to end; by then that ffmpeg must be gone.
void runBatchUntilEnded(const fs::path& folder) {
    FakePlatformServices platform;
    auto& application = static_cast<BrenloApp&>(*qApp);
    const int status = application.run([&](BackgroundTasks& tasks) {
        auto window = std::make_unique<ContentView>(AppContext{platform, tasks});
        auto* view = window.get();
        QTimer::singleShot(0, view, [&platform, view, folder] {
            view->setMode(AppMode::transcode);
            auto* screen = view->currentScreen();
            platform.answerNextChooser({folder / "A001C001.mov"});
            QTest::mouseClick(child<QPushButton>(*screen, "addClips"), Qt::LeftButton);
            platform.answerNextChooser({folder / "Dailies"});
            QTest::mouseClick(child<QPushButton>(*screen, "chooseOutput"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(*screen, "start"), Qt::LeftButton);
        });
        auto* waitForFFmpeg = new QTimer(view);
        QObject::connect(waitForFFmpeg, &QTimer::timeout, view, [waitForFFmpeg, folder] {
            if (fs::exists(folder / "ffmpeg.pid")) {
                waitForFFmpeg->stop();
                std::ofstream(folder / "ready") << "running\n";
            }
        });
        waitForFFmpeg->start(20);
        return window;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(isRunning(pidIn(folder / "ffmpeg.pid"))) << "the program waited for its tool";
}

TEST(BrenloApp, EndedBySignalDuringABatchItStopsFFmpegAndWaitsForIt) {
    if (const char* folder = std::getenv("CORVESSA_BATCH_CHILD")) {
        runBatchUntilEnded(folder);
        return;
    }
    const std::string self = fs::read_symlink("/proc/self/exe");
    const std::string filter =
        "--gtest_filter=BrenloApp.EndedBySignalDuringABatchItStopsFFmpegAndWaitsForIt";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TestSupport::TemporaryFolder folder;
        TestSupport::writeScript(folder / "ffmpeg", lingeringFFmpeg);
        TestSupport::writeFile(folder / "A001C001.mov", "not a movie");

        // The child's environment is made before the fork: after it, only exec.
        const TestSupport::ChildEnvironment environment(
            {"CORVESSA_BATCH_CHILD=" + folder.path().string(),
             "FFMPEG_PATH=" + (folder / "ffmpeg").string()});
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            ::execle(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr),
                     environment.get());
            ::_exit(127);
        }

        int status = 0;
        bool ended = false;
        // Whatever ends this round, a failed assertion included, neither the
        // program nor its ffmpeg outlives it.
        const AtScopeEnd cleanUp{[&] {
            if (!ended) {
                ::kill(program, SIGKILL);
                ::waitpid(program, &status, 0);
            }
            if (const auto ffmpeg = pidIn(folder / "ffmpeg.pid"); ffmpeg > 0 && isRunning(ffmpeg)) {
                ::kill(ffmpeg, SIGKILL);
            }
        }};
        const auto waitForEnd = [&](std::chrono::seconds limit) {
            for (auto waited = 0ms; !ended && waited < limit; waited += 20ms) {
                ended = ::waitpid(program, &status, WNOHANG) == program;
                if (!ended) {
                    std::this_thread::sleep_for(20ms);
                }
            }
        };
        for (auto waited = 0ms; !fs::exists(folder / "ready") && waited < 30s && !ended;
             waited += 20ms) {
            std::this_thread::sleep_for(20ms);
            ended = ::waitpid(program, &status, WNOHANG) == program;
        }
        ASSERT_FALSE(ended) << "the program ended before its batch ran: status " << status;
        const auto ffmpeg = pidIn(folder / "ffmpeg.pid");
        ASSERT_GT(ffmpeg, 0);

        ::kill(program, signal);
        waitForEnd(30s);
        if (!ended) {
            ::kill(program, SIGKILL);
            waitForEnd(10s);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "ended by the signal itself, or failed: status " << status;
        EXPECT_FALSE(isRunning(ffmpeg)) << "ffmpeg left behind";
    }
}

} // namespace
} // namespace brenlo_app
