// The whole-road tests: the real window on a real X server (run under
// xvfb-run), with the test's own settings and data folders.
#include "DesktopTestEnvironment.h"
#include "brenlo-app/Widgets/BrenloApp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fputs("no X server: run this under xvfb-run\n", stderr);
        return 1;
    }
    const std::string server = display;
    brenlo_app::DesktopTestEnvironment environment;
    ::setenv("DISPLAY", server.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The window's accessibility bridge asks for the session bus; with no
    // address at all, libdbus would try to start one through the X server.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    brenlo_app::BrenloApp application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
