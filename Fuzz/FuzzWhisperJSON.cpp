// Hostile whisper-cli output: any bytes either parse or throw an exception,
// never crash, hang or leak.
#include "DITKit/Transcribe/WhisperTranscriber.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        DITKit::WhisperTranscriber::parseSegments(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
    }
    return 0;
}
