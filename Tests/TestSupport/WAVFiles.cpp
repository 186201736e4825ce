/*
 * Builds RIFF/WAVE files in memory from the inside out: numbers become little-endian bytes, bytes
 * become chunk bodies, bodies get a header, and the finished chunks are joined behind the RIFF
 * header. The two recording builders are compositions of these steps and write 16-bit samples.
 * Each function returns a new string and keeps no state, and no argument is checked, so a test can
 * also put together chunks that contradict themselves.
 */
#include "TestSupport/WAVFiles.h"

#include <cmath>

namespace TestSupport::WAV {

std::string littleEndian(std::uint64_t value, int width) {
    std::string bytes;
    for (int index = 0; index < width; ++index) {
        // For example, 0x1234 with a width of 2 gives the bytes 0x34 0x12. Bits above the width
        // are dropped, and the width must not exceed 8, as a shift by 64 or more is undefined.
        bytes.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
    }
    return bytes;
}

std::string chunkDeclaring(std::string_view id, std::uint32_t declaredSize, std::string_view body) {
    std::string bytes(id);
    bytes += littleEndian(declaredSize, 4);
    bytes += body;
    // The pad follows the real body, not the declared size, and the header does not count it: a
    // 3-byte body through chunk() declares 3 and takes 8 + 3 + 1 = 12 bytes.
    if (body.size() % 2 == 1) {
        bytes.push_back('\0');
    }
    return bytes;
}

std::string chunk(std::string_view id, std::string_view body) {
    return chunkDeclaring(id, static_cast<std::uint32_t>(body.size()), body);
}

std::string fmtBody(std::uint32_t sampleRate, std::uint16_t channels, std::uint16_t bitsPerSample) {
    // Two channels of 16 bits give 32 / 8 = 4 bytes a frame, so 48000 Hz gives a byte rate of
    // 192000.
    const std::uint32_t blockAlign = channels * bitsPerSample / 8u;
    return littleEndian(1, 2) + littleEndian(channels, 2) + littleEndian(sampleRate, 4) +
           littleEndian(sampleRate * blockAlign, 4) + littleEndian(blockAlign, 2) +
           littleEndian(bitsPerSample, 2);
}

std::string bextBody(std::uint64_t samplesSinceMidnight) {
    // The zeros stand for each field not written below. Every replacement is as long as the range
    // it replaces; a longer or shorter one would move all the fields after it.
    std::string body(602, '\0');
    body.replace(0, 9, "Scene 12A");                             // description
    body.replace(256, 8, "corvessa");                            // originator
    body.replace(320, 10, "2025-05-01");                         // origination date
    body.replace(330, 8, "14:03:09");                            // origination time
    body.replace(338, 8, littleEndian(samplesSinceMidnight, 8)); // TimeReference
    body.replace(346, 2, littleEndian(1, 2));                    // version
    return body;
}

std::string ixmlDocument(std::string_view scene, std::string_view take, std::string_view tape,
                         const std::vector<std::string>& trackNames) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML>\n"
                       "  <IXML_VERSION>1.61</IXML_VERSION>\n";
    // Values go in unescaped, so a `<` or `&` in one reaches the document as markup.
    const auto element = [&text](std::string_view name, std::string_view value) {
        text += '<';
        text += name;
        text += '>';
        text += value;
        text += "</";
        text += name;
        text += '>';
    };
    for (const auto& [name, value] : {std::pair{"SCENE", scene}, {"TAKE", take}, {"TAPE", tape}}) {
        text += "  ";
        element(name, value);
        text += '\n';
    }
    text += "  <TRACK_LIST>\n    ";
    element("TRACK_COUNT", std::to_string(trackNames.size()));
    text += '\n';
    for (std::size_t index = 0; index < trackNames.size(); ++index) {
        text += "    <TRACK>";
        element("CHANNEL_INDEX", std::to_string(index + 1));
        element("NAME", trackNames[index]);
        text += "</TRACK>\n";
    }
    text += "  </TRACK_LIST>\n</BWFXML>\n";
    return text;
}

std::string file(const std::vector<std::string>& chunks) {
    std::string body = "WAVE";
    for (const auto& each : chunks) {
        body += each;
    }
    // The size leaves out the 8 bytes of "RIFF" and the size itself. Two samples in pcm16 give 4 +
    // 24 + 12 = 40, in a string of 48 bytes.
    return std::string("RIFF") + littleEndian(body.size(), 4) + body;
}

std::string pcm16(std::uint32_t sampleRate, std::uint16_t channels,
                  const std::vector<std::int16_t>& samples) {
    std::string data;
    data.reserve(samples.size() * 2);
    for (const auto sample : samples) {
        data += littleEndian(static_cast<std::uint16_t>(sample), 2);
    }
    return file({chunk("fmt ", fmtBody(sampleRate, channels, 16)), chunk("data", data)});
}

std::string broadcastWAV(std::uint32_t sampleRate, std::uint16_t channels,
                         std::uint64_t samplesSinceMidnight, double seconds,
                         std::string_view ixml) {
    // Rounds to the nearest whole frame: 0.5 seconds at 48000 Hz is 24000 frames, which in stereo
    // makes 96000 bytes of data.
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<std::string> chunks{chunk("fmt ", fmtBody(sampleRate, channels, 16)),
                                    chunk("bext", bextBody(samplesSinceMidnight))};
    if (!ixml.empty()) {
        chunks.push_back(chunk("iXML", ixml));
    }
    chunks.push_back(chunk("data", std::string(frames * channels * 2, '\0')));
    return file(chunks);
}

} // namespace TestSupport::WAV
