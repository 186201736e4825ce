/*
 * Holds the small conversions the screens share: modes to and from their fixed names, byte counts
 * and reel names, and paths to and from Qt text. Folder names and default reel names go through
 * `pathText`, so file name bytes are decoded in one place.
 */
#include "brenlo-app/Core/Support.h"

#include "DITKit/Support/ByteSizeText.h"

#include <QFile>

namespace brenlo_app {

std::string_view rawValue(AppMode mode) {
    switch (mode) {
    case AppMode::plan:
        return "Plan";
    case AppMode::offload:
        return "Offload";
    case AppMode::transcode:
        return "Transcode";
    case AppMode::transcript:
        return "Transcript";
    case AppMode::sync:
        return "Sync";
    case AppMode::recover:
        return "Recover";
    }
    return {};
}

std::optional<AppMode> appModeFromRawValue(std::string_view text) {
    for (AppMode mode : allAppModes) {
        // The match is exact and case-sensitive: "Sync" is found, "sync" gives none.
        if (rawValue(mode) == text) {
            return mode;
        }
    }
    return std::nullopt;
}

namespace Format {

QString bytes(std::int64_t count) {
    return QString::fromStdString(DITKit::byteSizeText(count, 1));
}

QString defaultReel(const std::filesystem::path& folder, DITKit::Timestamp now) {
    return folderName(folder) + '_' + QString::fromStdString(DITKit::localDateText(now));
}

} // namespace Format

QString pathText(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString folderName(const std::filesystem::path& folder) {
    // A chooser may hand back "/media/A001/": its name is still A001.
    const auto named = folder.has_filename() ? folder : folder.parent_path();
    // The root folder "/" has no last component, so its name comes out empty.
    return pathText(named.filename());
}

std::filesystem::path pathFromText(const QString& text) {
    // A name that `pathText` showed with replacement characters cannot be turned back into its
    // original bytes here.
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace brenlo_app
