#include "brenlo-app/Widgets/BrenloApp.h"

#include "brenlo-app/Core/BackgroundTasks.h"
#include "brenlo-app/Core/TerminationSignals.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/DesktopPlatformServices.h"
#include "brenlo-app/Widgets/TabKeyFocus.h"
#include "brenlo-app/Widgets/Theme.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace brenlo_app {

BrenloApp::BrenloApp(int& argc, char** argv) : QApplication(argc, argv) {
    // QApplication has switched the C library to the user's locale; numbers
    // must keep their decimal point in every printf and strtod.
    std::setlocale(LC_NUMERIC, "C");
    // A launcher may leave SIGCHLD ignored, and exec hands that on: the
    // kernel would then reap every tool itself and take its exit status along.
    std::signal(SIGCHLD, SIG_DFL);
    setApplicationName("corvessa");
    setOrganizationName("corvessa");
    setQuitOnLastWindowClosed(true);
    Theme::apply(*this);
}

bool BrenloApp::notify(QObject* receiver, QEvent* event) {
    const TabKeyFocus::Delivery delivery(event);
    return QApplication::notify(receiver, event);
}

int BrenloApp::run() {
    DesktopPlatformServices platform;
    return run([&platform](BackgroundTasks& tasks) {
        auto window = std::make_unique<ContentView>(AppContext{platform, tasks});
        window->resize(960, 760);
        return window;
    });
}

int BrenloApp::run(const WindowMaker& open) {
    BackgroundTasks tasks;
    // Ended from outside, the program goes as on a quit, without asking:
    // nobody may be there to answer. It stays until its work has ended; a
    // second signal ends it at once.
    TerminationSignals endRequests;
    QObject::connect(&endRequests, &TerminationSignals::received, this, [] {
        // exit(), not quit(): quit() would first ask the window to close.
        QCoreApplication::exit(0);
    });
    int status = 0;
    {
        const auto window = open(tasks);
        window->show();
        window->raise();
        window->activateWindow();
        status = exec();
    }
    if (tasks.runningCount() > 0) {
        std::fputs("corvessa: waiting for background work to end…\n", stderr);
    }
    if (!tasks.finishAll(quitGrace)) {
        // Work that ignored its cancellation must not run on while the
        // program's static objects are destroyed.
        std::quick_exit(status);
    }
    return status;
}

} // namespace brenlo_app
