/*
 * Builds the common choosers on the one virtual choose(), reducing its list to the first item
 * where a single one is wanted.
 */
#include "brenlo-app/Core/PlatformServices.h"

namespace brenlo_app {
namespace {

std::optional<std::filesystem::path> firstOf(std::vector<std::filesystem::path> chosen) {
    // A cancelled chooser gives an empty list, on which front() would be undefined; the caller
    // gets no value instead.
    if (chosen.empty()) {
        return std::nullopt;
    }
    return std::move(chosen.front());
}

} // namespace

std::optional<std::filesystem::path> PlatformServices::chooseFolder(const QString& message) {
    return firstOf(choose({ChooserRequest::Pick::folder, message, {}}));
}

std::optional<std::filesystem::path> PlatformServices::chooseFile(const QString& message) {
    return firstOf(choose({ChooserRequest::Pick::file, message, {}}));
}

std::vector<std::filesystem::path> PlatformServices::chooseFiles(const QString& message) {
    return choose({ChooserRequest::Pick::files, message, {}});
}

std::optional<std::filesystem::path> PlatformServices::selectFolder(const QString& message) {
    return firstOf(choose({ChooserRequest::Pick::folder, message, "Select"}));
}

} // namespace brenlo_app
