#include "brenlo-app/Core/PathText.h"

#include <QFile>

namespace brenlo_app {

QString pathText(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString folderName(const std::filesystem::path& folder) {
    // A chooser may hand back "/media/A001/": its name is still A001.
    const auto named = folder.has_filename() ? folder : folder.parent_path();
    return pathText(named.filename());
}

std::filesystem::path pathFromText(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace brenlo_app
