/*
 * Decides whether a reference clip was recorded like the damaged one, and recognises media data
 * that is not ProRes at all. `checkReferenceFits` first compares pictures: the reference's comes
 * from its first frame, found through the chunk offsets, or else from its sample entry, and the
 * damaged clip's is handed in. It then compares the bytes of sound per frame that the reference's
 * track promises with those found in the damaged data. `otherVideoCodec` stands apart and works on
 * raw bytes alone.
 */
#include "DITKit/Recovery/ReferenceFit.h"

#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Support/ByteView.h"
#include "DITKit/Support/FileReader.h"
#include "DITKit/Support/NumberText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace DITKit {

namespace {

// Four bytes of frame size, four of "icpf" and the header up to its frame-rate byte at offset 21,
// the last one that `ofFrame` reads.
constexpr std::size_t frameHeaderBytes = 22;

std::string flavour(const std::string& format, bool fourFourFour) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> names{{
        {"apch", "ProRes HQ"},
        {"apcn", "ProRes 422"},
        {"apcs", "ProRes LT"},
        {"apco", "ProRes Proxy"},
        {"ap4h", "ProRes 4444"},
        {"ap4x", "ProRes 4444 XQ"},
    }};
    for (const auto& [code, name] : names) {
        if (code == format) {
            return std::string(name);
        }
    }
    // Without a known code the chroma format tells just two families apart, so a ProRes LT frame
    // is called "ProRes 422" here.
    return fourFourFour ? "ProRes 4444" : "ProRes 422";
}

std::string frameRateText(int code) {
    static constexpr std::array<std::string_view, 12> rates{
        "", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60", "100", "119.88", "120"};
    // The code is the index: 3 gives "25". The header field has four bits, so 12 to 15 can occur;
    // they give an empty text, as 0 does, and `text` then leaves the rate out.
    return code > 0 && code < int(rates.size()) ? std::string(rates[std::size_t(code)]) : "";
}

} // namespace

std::optional<std::int64_t> firstSampleOffset(const MP4Box& trak) {
    const auto stbl = trak.first({"mdia", "minf", "stbl"});
    if (!stbl) {
        return std::nullopt;
    }
    // In both tables the first offset follows four bytes of version and flags and a four-byte
    // entry count, hence the 8. When a co64 box is present but its first entry is missing or too
    // large, the result is absent; stco is not tried.
    if (const auto co64 = stbl->first({"co64"})) {
        const auto offset = ByteView(co64->payload).bigEndian<std::uint64_t>(8);
        if (offset && *offset < std::uint64_t(INT64_MAX)) {
            return std::int64_t(*offset);
        }
    } else if (const auto stco = stbl->first({"stco"})) {
        if (const auto offset = ByteView(stco->payload).bigEndian<std::uint32_t>(8)) {
            return std::int64_t(*offset);
        }
    }
    return std::nullopt;
}

namespace {

/// The reference's picture from its first frame, else from its sample
/// entry; absent when neither says its size.
std::optional<ProResPicture> referencePicture(const FileReader& reference,
                                              const MoovRebuilder::TrackInfo& video) {
    if (const auto offset = firstSampleOffset(*video.trak)) {
        try {
            if (const auto picture =
                    ProResPicture::ofFrame(reference.read(*offset, frameHeaderBytes))) {
                return *picture;
            }
        } catch (const std::runtime_error&) {
            // The sample entry below still says the size.
        }
    }
    ProResPicture picture;
    const auto stbl = video.trak->first({"mdia", "minf", "stbl", "stsd"});
    const ByteView entry(stbl ? std::string_view(stbl->payload) : std::string_view());
    // The entry starts at 8 in the stsd payload, and its width lies 32 bytes further on, at 40,
    // with the height right behind it. A payload too short for them gives 0, which counts as
    // unknown below.
    picture.width = entry.bigEndian<std::uint16_t>(40).value_or(0);
    picture.height = entry.bigEndian<std::uint16_t>(42).value_or(0);
    // `frameRateCode` stays 0 on this path, so `fits` will not compare the rates.
    picture.fourFourFour = video.format == "ap4h" || video.format == "ap4x";
    if (picture.width == 0 || picture.height == 0) {
        return std::nullopt;
    }
    return picture;
}

} // namespace

std::optional<ProResPicture> ProResPicture::ofFrame(std::string_view frame) {
    const ByteView bytes(frame);
    // The length test comes first because the reads below dereference their results without a
    // check.
    if (frame.size() < frameHeaderBytes || !bytes.holdsAt(4, "icpf")) {
        return std::nullopt;
    }
    ProResPicture picture;
    picture.width = *bytes.bigEndian<std::uint16_t>(16);
    picture.height = *bytes.bigEndian<std::uint16_t>(18);
    const auto flags = std::uint8_t(frame[20]);
    // The top two bits hold the chroma format and bits 2 and 3 the interlace mode. 0x84 gives 2
    // and 1, an interlaced 4:2:2 picture; 0xC0 gives 3 and 0, a progressive 4:4:4 one.
    picture.fourFourFour = (flags >> 6) == 3;
    picture.interlaced = ((flags >> 2) & 3) != 0;
    picture.frameRateCode = std::uint8_t(frame[21]) & 0x0F;
    return picture;
}

std::string ProResPicture::text(const std::string& format) const {
    std::string text = std::to_string(width) + "\u00D7" + std::to_string(height) +
                       (interlaced ? "i " : " ") + flavour(format, fourFourFour);
    if (const auto rate = frameRateText(frameRateCode); !rate.empty()) {
        text += " at " + rate + " fps";
    }
    return text;
}

bool ProResPicture::fits(const ProResPicture& other) const noexcept {
    // One unknown rate is enough to drop the comparison, so a header without a rate does not rule
    // a reference out.
    const bool ratesKnown = frameRateCode != 0 && other.frameRateCode != 0;
    // The chroma format is left out: a decoder reads it from each frame,
    // so a reference that differs only there still rebuilds the clip.
    return width == other.width && height == other.height && interlaced == other.interlaced &&
           (!ratesKnown || frameRateCode == other.frameRateCode);
}

void checkReferenceFits(const FileReader& reference, const MoovRebuilder::TrackInfo& video,
                        const MoovRebuilder::TrackInfo* audio, const ProResPicture& damaged,
                        const MoovRebuilder::MdatIndex& index) {
    // A reference whose picture cannot be determined is not refused here; the sound check still
    // follows. The damaged clip is described without a sample-entry code, so its flavour in the
    // message comes from the chroma format alone.
    if (const auto picture = referencePicture(reference, video);
        picture && !picture->fits(damaged)) {
        throw RecoveryError::referenceMismatch("The reference clip is " +
                                               picture->text(video.format) + ", the damaged clip " +
                                               damaged.text());
    }
    // The sound is judged over a second of picture at least: a few frames
    // say too little about how much sound comes with each.
    const double framesPerSecond =
        double(video.mdhdTimescale) / double(std::max<std::uint32_t>(video.sttsDelta, 1));
    // A zero timescale would make `framesPerSecond` zero, and the expected size below divides by
    // it.
    if (audio == nullptr || video.mdhdTimescale == 0 ||
        double(index.videoSamples.size()) < framesPerSecond) {
        return;
    }
    std::int64_t soundBytes = 0;
    for (const auto& chunk : index.audioChunks) {
        soundBytes += chunk.size;
    }
    if (soundBytes == 0) {
        return; // a take recorded without sound keeps the reference's empty track
    }
    // Sound per frame: samples per second × bytes per sample ÷ frames per second.
    const double expected =
        double(audio->mdhdTimescale) * double(audio->bytesPerFrame) / framesPerSecond;
    // The sound lies between the frames: one run fewer than there are frames.
    const double found =
        double(soundBytes) / double(std::max<std::size_t>(index.videoSamples.size() - 1, 1));
    // 48,000 samples of 6 bytes at 25 frames per second make 11,520 bytes expected, so 9,216 to
    // 14,400 pass. A clip with 4-byte samples has about 7,680 and is refused. 0.8 is 1 ÷ 1.25, so
    // the tolerance is the same ratio both ways.
    if (found < expected * 0.8 || found > expected * 1.25) {
        throw RecoveryError::referenceMismatch(
            "The reference clip records " + formatFixed(expected, 0) +
            " bytes of sound per frame, the damaged clip about " + formatFixed(found, 0));
    }
}

std::optional<std::string> otherVideoCodec(std::string_view ftypPayload,
                                           std::string_view payloadStart) {
    // The brands: the major brand, a version, then the compatible ones.
    for (std::size_t at = 0; at + 4 <= ftypPayload.size(); at += 4) {
        // The version is a number, and its bytes must not be taken for a brand.
        if (at == 4) {
            continue;
        }
        const auto brand = ftypPayload.substr(at, 4);
        if (brand == "avc1" || brand == "hvc1" || brand == "hev1") {
            // The brand is returned as found, so "hev1" can come from here, while the NAL test
            // below answers "hvc1" for HEVC.
            return std::string(brand);
        }
    }
    // Media data of length-prefixed NAL units: the first unit's header.
    const ByteView bytes(payloadStart);
    const auto length = bytes.bigEndian<std::uint32_t>(0);
    // The unit's header starts after the four-byte length, and the HEVC test needs two bytes of
    // it, at 4 and 5.
    if (!length || *length < 2 || payloadStart.size() < 6) {
        return std::nullopt;
    }
    const auto first = std::uint8_t(payloadStart[4]);
    const auto second = std::uint8_t(payloadStart[5]);
    // HEVC keeps the type in six bits above the lowest one: 0x40 0x01 gives 32, a video parameter
    // set. The other types accepted are the sequence and picture parameter sets, the access unit
    // delimiter and the prefix SEI, units that can open a stream.
    const int hevcType = (first >> 1) & 0x3F;
    if ((first & 0x81) == 0 && second == 0x01 &&
        (hevcType == 32 || hevcType == 33 || hevcType == 34 || hevcType == 35 || hevcType == 39)) {
        return "hvc1";
    }
    // H.264 keeps the type in the low five bits: 0x67 gives 7, a sequence parameter set. An SEI
    // unit (6) must also have zero reference bits, as the standard demands, which rules out more
    // chance matches.
    const int avcType = first & 0x1F;
    if ((first & 0x80) == 0 &&
        (avcType == 9 || avcType == 7 || avcType == 5 || (avcType == 6 && (first & 0x60) == 0))) {
        return "avc1";
    }
    return std::nullopt;
}

} // namespace DITKit
