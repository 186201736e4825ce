// The sound-file reader: any bytes either read as a sound file with sane
// figures (a length the file can hold) or are refused as no RIFF/WAVE file;
// the iXML scan ends on any text and gives only trimmed, non-empty values.
#include "DITKit/Support/Unicode.h"
#include "DITKit/Sync/BWFReader.h"
#include "MemoryFile.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkValue(const std::optional<std::string>& value) {
    if (value) {
        check(!value->empty() && DITKit::trimmedWhitespace(*value).size() == value->size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    file.replace(data, size);

    try {
        const auto clip = DITKit::BWFReader().read(file.path());
        check(clip.sampleRate >= 0 && clip.sampleRate <= 4294967295.0);
        check(std::isfinite(clip.startSeconds) && clip.startSeconds >= 0);
        check(std::isfinite(clip.duration) && clip.duration >= 0);
        // Never longer than the file could hold, whatever its header declares.
        check(clip.duration * clip.sampleRate <= static_cast<double>(size) + 1);
        check(clip.channels >= 0 && clip.channels <= 65535);
        for (const auto* value : {&clip.scene, &clip.take, &clip.tape, &clip.note}) {
            checkValue(*value);
            check(!*value || DITKit::isValidUTF8(**value));
        }
    } catch (const DITKit::BWFError& error) {
        check(error.kind() == DITKit::BWFError::Case::notRIFF);
    }

    const auto ixml =
        DITKit::BWFReader::parseIXML(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto* value : {&ixml.scene, &ixml.take, &ixml.tape, &ixml.note}) {
        checkValue(*value);
    }
    for (const auto& track : ixml.tracks) {
        check(!track.empty());
    }
    return 0;
}
