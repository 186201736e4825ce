/*
 * Keeps one set of names for the whole process, built on the first call. Callers share it by
 * reference, so nothing is copied and the reference stays valid until static destruction.
 */
#include "DITKit/Models/CardSystemEntries.h"

namespace DITKit {

const std::set<std::string>& cardSystemEntryNames() {
    static const std::set<std::string> names{".DS_Store",
                                             ".Spotlight-V100",
                                             ".Trashes",
                                             ".fseventsd",
                                             ".TemporaryItems",
                                             "System Volume Information",
                                             ".DocumentRevisions-V100"};
    return names;
}

} // namespace DITKit
