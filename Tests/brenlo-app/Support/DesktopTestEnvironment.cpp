#include "DesktopTestEnvironment.h"

#include <cstdlib>
#include <filesystem>

namespace brenlo_app {

DesktopTestEnvironment::DesktopTestEnvironment() {
    const auto make = [&](const char* variable, const char* name) {
        const auto folder = home_ / name;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ::setenv(variable, folder.c_str(), 1);
    };
    make("XDG_CONFIG_HOME", "config");
    make("XDG_DATA_HOME", "data");
    make("XDG_CACHE_HOME", "cache");
    make("XDG_RUNTIME_DIR", "runtime");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A developer's own display and session bus must not see the tests'
    // windows and file-manager calls.
    ::unsetenv("DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace brenlo_app
