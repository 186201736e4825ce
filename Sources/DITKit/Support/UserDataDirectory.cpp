/*
 * Finds the user's data folder from the environment first and from the account database only when
 * HOME is unset or empty.
 */
#include "DITKit/Support/UserDataDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace DITKit {
namespace {

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The call can return 0 and still leave `found` null when the account has no entry. `pw_dir`
    // points into `buffer`; the returned path holds its own copy.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    return "/";
}

} // namespace

std::filesystem::path userDataDirectory() {
    // The rules ignore a relative value: it would depend on the working folder.
    if (const char* value = std::getenv("XDG_DATA_HOME"); value != nullptr && value[0] == '/') {
        return value;
    }
    return homeDirectory() / ".local" / "share";
}

} // namespace DITKit
