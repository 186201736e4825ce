/*
 * Fills in the user's names from the account entry of the effective user, then closes gaps: USER
 * stands in for a missing login name, and the login name for a missing full name, so that order
 * matters.
 */
#include "DITKit/Support/UserIdentity.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace DITKit {

UserIdentity UserIdentity::current() {
    UserIdentity identity;

    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        identity.loginName = found->pw_name ? found->pw_name : "";
        std::string gecos = found->pw_gecos ? found->pw_gecos : "";
        // "Full Name,Room 5" gives "Full Name"; without a comma `find` returns npos and the whole
        // entry is kept.
        identity.fullName = gecos.substr(0, gecos.find(','));
    }
    if (identity.loginName.empty()) {
        const char* user = std::getenv("USER");
        identity.loginName = user ? user : "";
    }
    if (identity.fullName.empty()) {
        identity.fullName = identity.loginName;
    }

    char host[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, so the name is terminated even if it was cut off.
    if (::gethostname(host, sizeof host - 1) == 0) {
        identity.hostName = host;
    }
    return identity;
}

} // namespace DITKit
