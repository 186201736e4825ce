/*
 * Turns a healthy reference clip's movie index into one for a damaged ProRes clip and writes a new
 * file around the damaged media bytes. The public rebuild step drives everything: it locates the
 * damaged media data, parses the reference index into a box tree, describes its tracks, indexes
 * the frames and sound, checks the fit, then patches and writes. The track descriptions share
 * their nodes with the parsed tree, so edits made through them appear when the tree is serialized.
 * The output's ftyp must be chosen before patching, because its size shifts every chunk offset.
 */
#include "DITKit/Recovery/MoovRebuilder.h"

#include "DITKit/Recovery/BigEndianBytes.h"
#include "DITKit/Recovery/MP4Scan.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Recovery/RecoveryFiles.h"
#include "DITKit/Recovery/ReferenceFit.h"
#include "DITKit/Support/ByteView.h"
#include "DITKit/Support/NumberText.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace DITKit {

namespace {

// The ceiling for 32-bit fields: setDuration clamps to it, while tableField refuses anything above
// it.
constexpr std::uint64_t largest32 = std::numeric_limits<std::uint32_t>::max();

// The result points into `walk.boxes`, so the walk must outlive it; null means that no box has
// this type.
const TopLevelBox* firstBox(const MP4Scan::TopLevel& walk, const std::string& type) {
    const auto match = std::find_if(walk.boxes.begin(), walk.boxes.end(),
                                    [&](const TopLevelBox& box) { return box.type == type; });
    return match == walk.boxes.end() ? nullptr : &*match;
}

/// A four-character code at `offset`, empty when it is cut off or not ASCII.
std::string codeAt(const std::string& payload, std::int64_t offset) {
    const auto code = ByteView(payload).bytes(offset, 4);
    // The cast matters where char is signed: a byte such as 0xA9 would otherwise be negative and
    // pass as ASCII.
    if (!code || std::any_of(code->begin(), code->end(),
                             [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; })) {
        return {};
    }
    return std::string(*code);
}

// A field cut off by the end of the payload reads as 0, so callers treat 0 as "unknown", for
// example before dividing by a timescale.
std::uint32_t word32At(const std::string& payload, std::int64_t offset) {
    return ByteView(payload).bigEndian<std::uint32_t>(offset).value_or(0);
}

bool isVersion1(const std::string& payload) {
    return !payload.empty() && payload[0] == 1;
}

/// A field of a full box read by its version: every version but 1 reads as 0.
std::uint32_t versionedWord32(const std::string& payload, std::int64_t version0,
                              std::int64_t version1) {
    return word32At(payload, isVersion1(payload) ? version1 : version0);
}

// Overwrites four bytes in place, highest first (shifts of 24, 16, 8 and 0). The caller must have
// checked that `offset + 4` lies within the payload.
void putBigEndian32(std::string& payload, std::size_t offset, std::uint32_t value) {
    for (std::size_t index = 0; index < 4; ++index) {
        payload[offset + index] = static_cast<char>(value >> (24 - 8 * index));
    }
}

// Writes a duration at the offset that fits the box's version. The payload never grows: a field
// that a short box does not hold is left out.
void setDuration(MP4Box& box, std::size_t version0, std::size_t version1, std::uint64_t value) {
    std::string& payload = box.payload;
    if (isVersion1(payload)) {
        // Version 1 holds 64 bits, written as two halves, with the high one first.
        if (payload.size() >= version1 + 4) {
            putBigEndian32(payload, version1, static_cast<std::uint32_t>(value >> 32));
        }
        if (payload.size() >= version1 + 8) {
            putBigEndian32(payload, version1 + 4, static_cast<std::uint32_t>(value));
        }
    } else if (payload.size() >= version0 + 4) {
        // Version 0 has 32 bits, so a longer duration is pinned to the maximum; a plain cast would
        // wrap it to a small, plausible value.
        putBigEndian32(payload, version0, static_cast<std::uint32_t>(std::min(value, largest32)));
    }
}

/// A count that goes into a 32-bit table field; larger ones are refused, never cut.
std::uint32_t tableField(std::uint64_t value, const std::string& what) {
    if (value > largest32) {
        throw RecoveryError::unsupported(what + " exceeds the 32-bit fields of the sample tables");
    }
    return static_cast<std::uint32_t>(value);
}

/// duration × to ÷ from, 0 when `from` is 0; refused when it leaves 64 bits.
std::uint64_t rescaled(std::uint64_t duration, std::uint32_t to, std::uint32_t from) {
    if (from == 0) {
        return 0;
    }
    // floor(d × to ÷ from) = (d ÷ from) × to + (d mod from) × to ÷ from, whose
    // second product stays below 2^64.
    std::uint64_t whole = 0;
    std::uint64_t result = 0;
    // With duration 100, to 600 and from 24, whole is 4 × 600 = 2400 and the remainder adds 4 ×
    // 600 ÷ 24 = 100, giving 2500. Multiplying first could overflow even when the final result
    // fits.
    if (__builtin_mul_overflow(duration / from, std::uint64_t{to}, &whole) ||
        __builtin_add_overflow(whole, duration % from * to / from, &result)) {
        throw RecoveryError::unsupported("the rebuilt duration does not fit 64 bits");
    }
    return result;
}

// Dividing by 1 leaves no remainder, so this is a plain multiplication that borrows the overflow
// check of rescaled.
std::uint64_t product64(std::uint64_t count, std::uint32_t delta) {
    return rescaled(count, delta, 1);
}

std::string fullBoxHeader() {
    return std::string(4, '\0'); // version 0, flags 0
}

// Replaces the tables of one track with ones that describe the damaged clip's samples. Payload
// offsets become file offsets by adding `mdatFileOffset`, the place where the media payload starts
// in the output.
void rebuildSampleTables(MP4Box& stbl, const MoovRebuilder::TrackInfo& info,
                         const MoovRebuilder::MdatIndex& index, std::int64_t mdatFileOffset) {
    // The sample description is kept because it tells a player how to decode the track; the other
    // tables locate and time the reference's own samples.
    std::erase_if(stbl.children,
                  [](const MP4Box::Pointer& child) { return child->type() != "stsd"; });
    std::string stts = fullBoxHeader();
    std::string stsc = fullBoxHeader();
    std::string stsz = fullBoxHeader();
    std::string co64 = fullBoxHeader();
    if (info.kind == "vide") {
        const std::uint32_t frames = tableField(index.videoSamples.size(), "the frame count");
        // One timing entry covers the clip: every frame lasts the reference's first delta.
        appendBigEndian32(stts, 1);
        appendBigEndian32(stts, frames);
        appendBigEndian32(stts, info.sttsDelta);
        // One sample-to-chunk entry says that from chunk 1 on, each chunk holds 1 sample of
        // description 1. That makes each frame its own chunk, so co64 needs exactly one offset per
        // frame.
        appendBigEndian32(stsc, 1);
        appendBigEndian32(stsc, 1);
        appendBigEndian32(stsc, 1);
        appendBigEndian32(stsc, 1);
        // A common size of 0 announces that a list of individual sizes follows, which ProRes needs
        // because its frames vary in size.
        appendBigEndian32(stsz, 0);
        appendBigEndian32(stsz, frames);
        appendBigEndian32(co64, frames);
        for (const auto& frame : index.videoSamples) {
            appendBigEndian32(stsz, tableField(std::uint64_t(frame.size), "a frame size"));
            appendBigEndian64(co64, std::uint64_t(mdatFileOffset + frame.offset));
        }
    } else {
        // This must not be 0, since it divides below; rebuild passes on a sound track only when
        // its sample size is above 0.
        const auto bytesPerFrame = std::uint64_t(info.bytesPerFrame);
        struct Run {
            std::uint32_t firstChunk;
            std::uint32_t samples;
        };
        std::vector<Run> runs;
        std::uint64_t totalSamples = 0;
        const std::uint32_t chunks = tableField(index.audioChunks.size(), "the audio chunk count");
        appendBigEndian32(co64, chunks);
        for (std::size_t chunk = 0; chunk < index.audioChunks.size(); ++chunk) {
            const auto& run = index.audioChunks[chunk];
            const std::uint32_t samples = tableField(std::uint64_t(run.size) / bytesPerFrame,
                                                     "the samples of an audio chunk");
            // The sum is kept in 64 bits and checked after the loop, because chunks that fit 32
            // bits one by one may exceed them together.
            totalSamples += samples;
            // Neighbouring chunks with equal sample counts share one entry, which holds until the
            // next entry's first chunk. Counts of 1920, 1920 and 1919 give the runs {1, 1920} and
            // {3, 1919}; chunk numbers start at 1.
            if (runs.empty() || runs.back().samples != samples) {
                runs.push_back({static_cast<std::uint32_t>(chunk + 1), samples});
            }
            appendBigEndian64(co64, std::uint64_t(mdatFileOffset + run.offset));
        }
        const std::uint32_t samples = tableField(totalSamples, "the audio sample count");
        appendBigEndian32(stts, 1);
        appendBigEndian32(stts, samples);
        appendBigEndian32(stts, info.sttsDelta);
        // There are never more runs than chunks, and the chunk count has already passed
        // tableField, so this cast loses nothing.
        appendBigEndian32(stsc, static_cast<std::uint32_t>(runs.size()));
        for (const auto& run : runs) {
            appendBigEndian32(stsc, run.firstChunk);
            appendBigEndian32(stsc, run.samples);
            appendBigEndian32(stsc, 1);
        }
        // A common size other than 0 means that no size list follows, just the sample count.
        appendBigEndian32(stsz, static_cast<std::uint32_t>(bytesPerFrame));
        appendBigEndian32(stsz, samples);
    }
    stbl.children.push_back(MP4Box::make("stts", std::move(stts)));
    stbl.children.push_back(MP4Box::make("stsc", std::move(stsc)));
    stbl.children.push_back(MP4Box::make("stsz", std::move(stsz)));
    stbl.children.push_back(MP4Box::make("co64", std::move(co64)));
}

// Edits the reference tree in place until it describes the damaged clip. A null `audio` yields a
// picture-only movie. A throw can leave the tree half edited, so the caller must not serialize it
// then.
MoovRebuilder::Stats patch(MP4Box& moov, const MoovRebuilder::TrackInfo& video,
                           const MoovRebuilder::TrackInfo* audio,
                           const MoovRebuilder::MdatIndex& index, std::int64_t mdatFileOffset) {
    const std::uint64_t frames = index.videoSamples.size();
    const std::uint64_t videoDuration = product64(frames, video.sttsDelta);
    std::uint64_t audioDuration = 0;
    if (audio != nullptr) {
        std::uint64_t audioBytes = 0;
        for (const auto& chunk : index.audioChunks) {
            audioBytes += std::uint64_t(chunk.size);
        }
        // Each chunk was trimmed to whole audio frames when it was indexed, so this division has
        // no remainder.
        audioDuration =
            product64(audioBytes / std::uint64_t(audio->bytesPerFrame), audio->sttsDelta);
    }

    const auto mvhd = moov.first({"mvhd"});
    if (!mvhd) {
        throw RecoveryError::referenceUnusable("reference moov has no mvhd");
    }
    // The timescale follows the 4 bytes of version and flags and two times: 4 + 2 × 4 = 12 in
    // version 0, 4 + 2 × 8 = 20 in version 1.
    const std::uint32_t movieTimescale = versionedWord32(mvhd->payload, 12, 20);
    // Media units become movie units here: 240 frames with delta 1000 make 240000, which at 24000
    // units a second and a movie timescale of 600 becomes 6000, or 10 seconds.
    std::uint64_t movieDuration = rescaled(videoDuration, movieTimescale, video.mdhdTimescale);
    if (audio != nullptr && audio->mdhdTimescale != 0) {
        // The movie lasts as long as the longer of its two tracks.
        movieDuration =
            std::max(movieDuration, rescaled(audioDuration, movieTimescale, audio->mdhdTimescale));
    }
    setDuration(*mvhd, 16, 24, movieDuration);

    std::vector<const MoovRebuilder::TrackInfo*> kept{&video};
    if (audio != nullptr) {
        kept.push_back(audio);
    }
    for (const auto* track : kept) {
        MP4Box& trak = *track->trak;
        // An edit list maps the reference's own timeline and would trim or shift the new samples
        // by its values.
        trak.removeAll({"edts"});
        const std::uint64_t duration = track->kind == "vide" ? videoDuration : audioDuration;
        if (const auto tkhd = trak.first({"tkhd"})) {
            // The track header counts in the movie's timescale, but the media header below counts
            // in the track's own, so only this value is rescaled.
            setDuration(*tkhd, 20, 28, rescaled(duration, movieTimescale, track->mdhdTimescale));
        }
        if (const auto mdhd = trak.first({"mdia", "mdhd"})) {
            setDuration(*mdhd, 16, 24, duration);
        }
        const auto stbl = trak.first({"mdia", "minf", "stbl"});
        if (!stbl) {
            throw RecoveryError::referenceUnusable("track missing stbl");
        }
        rebuildSampleTables(*stbl, *track, index, mdatFileOffset);
    }

    // Every track goes, then the kept ones return with the picture first; `kept` still reaches
    // their nodes because each TrackInfo shares ownership. This drops timecode and left-out sound
    // tracks, whose tables still point into the reference. User data and metadata go too, as they
    // belong to the reference clip.
    moov.removeAll({"trak", "udta", "meta"});
    for (const auto* track : kept) {
        moov.children.push_back(track->trak);
    }

    MoovRebuilder::Stats stats;
    stats.videoFrames = std::int64_t(frames);
    // A timescale of 0 leaves the seconds at 0 instead of dividing by it.
    if (audio != nullptr && audio->mdhdTimescale != 0) {
        stats.audioSeconds = double(audioDuration) / audio->mdhdTimescale;
    }
    if (video.mdhdTimescale != 0) {
        stats.durationSeconds = double(videoDuration) / video.mdhdTimescale;
    }
    return stats;
}

RecoveryError unsupportedCodec(const std::string& format) {
    return RecoveryError::unsupported("video codec '" + format +
                                      "' \u2014 native rebuild covers ProRes; H.264/HEVC cards "
                                      "need a tool like untrunc");
}

/// The bytes of the first top-level box of `type`, when it lies wholly in the file.
std::optional<std::string> wholeBox(const FileReader& file, const MP4Scan::TopLevel& walk,
                                    const std::string& type) {
    const TopLevelBox* box = firstBox(walk, type);
    // Comparing with the bytes left after the header avoids adding a damaged, possibly huge size
    // to an offset, which could overflow.
    if (box == nullptr || box->declaredPayload > walk.fileSize - box->payloadOffset()) {
        return std::nullopt;
    }
    const std::int64_t length = box->headerSize + box->declaredPayload;
    std::string bytes = file.read(box->offset, std::size_t(length));
    // A short read counts as no box, so a partial ftyp is not written to the output.
    if (std::int64_t(bytes.size()) != length) {
        return std::nullopt;
    }
    return bytes;
}

/// The bytes at the start of the reference's media data that hold the first
/// sample of a track that is neither picture nor sound: writers put the
/// timecode track's one sample there, before the first frame. The same
/// camera puts it in the same place in the damaged clip, where it must not
/// be taken for sound.
std::int64_t leadingOtherTrackBytes(const std::vector<MoovRebuilder::TrackInfo>& tracks,
                                    const MP4Scan::TopLevel& referenceWalk) {
    const TopLevelBox* mdat = firstBox(referenceWalk, "mdat");
    if (mdat == nullptr) {
        return 0;
    }
    for (const auto& track : tracks) {
        // The track must have a constant sample size, and its first sample must start exactly
        // where the media payload does. A 4-byte sample there returns 4, and indexMdat then starts
        // the leading sound 4 bytes later.
        if (track.kind != "vide" && track.kind != "soun" && track.bytesPerFrame > 0 &&
            firstSampleOffset(*track.trak) == mdat->payloadOffset()) {
            return track.bytesPerFrame;
        }
    }
    return 0;
}

} // namespace

const std::set<std::string>& MoovRebuilder::proResTypes() {
    static const std::set<std::string> codes{"apch", "apcn", "apcs", "apco", "ap4h", "ap4x"};
    return codes;
}

const std::set<std::string>& MoovRebuilder::pcmTypes() {
    static const std::set<std::string> codes{"sowt", "twos", "lpcm", "in24", "in32",
                                             "fl32", "fl64", "NONE", "raw "};
    return codes;
}

std::string MoovRebuilder::Stats::summary() const {
    std::string text = "recovered " + std::to_string(videoFrames) + " frames (" +
                       formatFixed(durationSeconds, 1) + "s video, " +
                       formatFixed(audioSeconds, 1) + "s audio)";
    if (soundTracksLeftOut > 0) {
        text += " \u2014 sound left out: the reference has " + std::to_string(soundTracksLeftOut) +
                " sound tracks";
    }
    return text;
}

// Reads the fields at their fixed places in each box's payload, which begins with 4 bytes of
// version and flags.
std::vector<MoovRebuilder::TrackInfo> MoovRebuilder::describe(const MP4Box& moov) {
    std::vector<TrackInfo> tracks;
    for (const auto& trak : moov.all("trak")) {
        const auto hdlr = trak->first({"mdia", "hdlr"});
        const auto stbl = trak->first({"mdia", "minf", "stbl"});
        const auto mdhd = trak->first({"mdia", "mdhd"});
        const auto stsd = stbl ? stbl->first({"stsd"}) : nullptr;
        // These four boxes are required, and a trak without one is skipped. A missing stts or stsz
        // is tolerated and leaves the defaults: delta 1 and sample size 0.
        if (!hdlr || !stbl || !mdhd || !stsd) {
            continue;
        }
        TrackInfo info;
        info.trak = trak;
        info.kind = codeAt(hdlr->payload, 8);
        // The entry count and the first entry's size come before its code: 4 + 4 + 4 = 12.
        info.format = codeAt(stsd->payload, 12);
        info.mdhdTimescale = versionedWord32(mdhd->payload, 12, 20);
        if (const auto stts = stbl->first({"stts"})) {
            // A delta of 0 would give every rebuilt track a duration of 0, hence the floor of 1.
            info.sttsDelta = std::max<std::uint32_t>(word32At(stts->payload, 12), 1);
        }
        if (const auto stsz = stbl->first({"stsz"})) {
            info.bytesPerFrame = word32At(stsz->payload, 4);
        }
        tracks.push_back(std::move(info));
    }
    return tracks;
}

MoovRebuilder::Stats MoovRebuilder::rebuild(const std::filesystem::path& damaged,
                                            const std::filesystem::path& reference,
                                            const std::filesystem::path& output) const {
    const auto damagedWalk = MP4Scan::topLevel(damaged);
    const TopLevelBox* mdat = firstBox(damagedWalk, "mdat");
    if (mdat == nullptr) {
        throw RecoveryError::unsupported("damaged file has no mdat");
    }
    const std::int64_t payloadStart = mdat->payloadOffset();
    const std::int64_t available = damagedWalk.fileSize - payloadStart;
    // The declared size may run past the end of an interrupted recording: 1000 declared with 600
    // available gives 600.
    const std::int64_t payloadLength =
        mdat->extendsToEOF ? available : std::min(mdat->declaredPayload, available);
    if (payloadLength < 1) {
        throw RecoveryError::noRecoverableFrames();
    }

    const auto referenceWalk = MP4Scan::topLevel(reference);
    const TopLevelBox* moovBox = firstBox(referenceWalk, "moov");
    if (moovBox == nullptr) {
        throw RecoveryError::referenceUnusable("reference has no moov");
    }
    const FileReader referenceFile = openOrNotFound(reference);
    const std::string moovPayload =
        referenceFile.read(moovBox->payloadOffset(), std::size_t(moovBox->declaredPayload));
    // A cut-off index parses as far as the cut and silently loses the tracks after it.
    if (std::int64_t(moovPayload.size()) != moovBox->declaredPayload) {
        throw RecoveryError::referenceUnusable("reference moov is cut off");
    }
    const auto moov = MP4Box::parse("moov", moovPayload);

    // `video` and `audio` below point into this vector, so it must stay alive and unchanged until
    // the patch is done.
    const auto tracks = describe(*moov);
    const auto video = std::find_if(tracks.begin(), tracks.end(),
                                    [](const TrackInfo& track) { return track.kind == "vide"; });
    if (video == tracks.end()) {
        throw RecoveryError::referenceUnusable("no video track in reference");
    }
    const auto soundTracks = std::count_if(
        tracks.begin(), tracks.end(), [](const TrackInfo& track) { return track.kind == "soun"; });
    // Stays null with no sound track, with several, or with one whose sample size is not constant.
    // The rebuild then goes on with the picture alone.
    const TrackInfo* audio = nullptr;
    if (soundTracks == 1) {
        const auto sound = std::find_if(tracks.begin(), tracks.end(), [](const TrackInfo& track) {
            return track.kind == "soun" && track.bytesPerFrame > 0;
        });
        audio = sound == tracks.end() ? nullptr : &*sound;
    }
    if (proResTypes().count(video->format) == 0) {
        throw unsupportedCodec(video->format);
    }
    if (audio != nullptr && pcmTypes().count(audio->format) == 0) {
        throw RecoveryError::unsupported("audio codec '" + audio->format + "' \u2014 expected PCM");
    }

    const FileReader damagedFile = openOrNotFound(damaged);
    // The length is bounded again by the size of the file as now opened, which may differ from
    // what the earlier walk saw.
    const MdatBytes payload(damagedFile, payloadStart,
                            std::min(payloadLength, damagedFile.size() - payloadStart));
    // A frame size of 0 makes the indexer record no sound while it still finds the frames on
    // either side of a gap.
    const MdatIndex index = indexMdat(payload, audio != nullptr ? audio->bytesPerFrame : 0,
                                      leadingOtherTrackBytes(tracks, referenceWalk));
    if (index.videoSamples.empty()) {
        // Say which codec the clip holds, where it says so, rather than
        // that it holds nothing.
        const TopLevelBox* ftypBox = firstBox(damagedWalk, "ftyp");
        // The declared size comes from a damaged file, so the read is capped at 256 bytes.
        const std::string ftypPayload =
            ftypBox == nullptr
                ? std::string()
                : damagedFile.read(ftypBox->payloadOffset(), std::size_t(std::min<std::int64_t>(
                                                                 ftypBox->declaredPayload, 256)));
        const std::string start = damagedFile.read(payloadStart, 16);
        if (const auto codec = otherVideoCodec(ftypPayload, start)) {
            throw unsupportedCodec(*codec);
        }
        throw RecoveryError::noRecoverableFrames();
    }
    // 22 bytes cover the frame's size, its "icpf" code and the 14 header bytes that the indexer
    // compares between frames.
    const auto picture = ProResPicture::ofFrame(
        damagedFile.read(payloadStart + index.videoSamples.front().offset, 22));
    checkReferenceFits(referenceFile, *video, audio, picture.value_or(ProResPicture{}), index);

    std::string ftyp;
    // The clip's own ftyp is preferred and the reference's is the fallback. With neither, the
    // string stays empty and the output starts with the media data.
    if (auto own = wholeBox(damagedFile, damagedWalk, "ftyp")) {
        ftyp = std::move(*own);
    } else if (const TopLevelBox* box = firstBox(referenceWalk, "ftyp")) {
        ftyp = referenceFile.read(box->offset, std::size_t(box->headerSize + box->declaredPayload));
    }

    // The payload follows the ftyp and a 16-byte mdat header: 32-bit size, type and 64-bit size.
    // With a 20-byte ftyp it starts at 36, so a frame at payload offset 4 gets the chunk offset
    // 40. This must match the bytes written below.
    const std::int64_t mdatFileOffset = std::int64_t(ftyp.size()) + 16;
    Stats stats = patch(*moov, *video, audio, index, mdatFileOffset);
    if (soundTracks > 1) {
        stats.soundTracksLeftOut = int(soundTracks);
    }
    // Serialized before the output is opened, so a failure here leaves no output behind.
    const std::string moovBytes = moov->serialize();
    OutputFile out(output);
    out.write(ftyp);
    out.write(largeMdatHeader(std::uint64_t(index.referencedEnd)));
    // Copied from the payload's first byte without closing any gaps, so the indexed offsets stay
    // valid. The index comes after the media, so its size does not affect them.
    out.copy(damagedFile, payloadStart, index.referencedEnd);
    out.write(moovBytes);
    out.finish();
    return stats;
}

} // namespace DITKit
