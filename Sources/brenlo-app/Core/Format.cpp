/*
 * Turns DITKit's size and date texts into Qt strings for the screens; the 1 passed to byteSizeText
 * asks for one decimal.
 */
#include "brenlo-app/Core/Format.h"

#include "DITKit/Support/ByteSizeText.h"
#include "brenlo-app/Core/PathText.h"

namespace brenlo_app::Format {

QString bytes(std::int64_t count) {
    return QString::fromStdString(DITKit::byteSizeText(count, 1));
}

QString defaultReel(const std::filesystem::path& folder, DITKit::Timestamp now) {
    return folderName(folder) + '_' + QString::fromStdString(DITKit::localDateText(now));
}

} // namespace brenlo_app::Format
