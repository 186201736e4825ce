/*
 * Takes one clip from request to finished Word document in run(). The lines come by one of two
 * paths: each listed track is transcribed alone and merge() interleaves the results, or a single
 * mix is transcribed and assign() gives its lines the speakers of the diarized turns. Both paths
 * fill the same lines and speakers, which the later steps for relabelling, slate, appearance and
 * writing share. Required steps throw and end the run, while the slate and the appearance hints
 * are extras that the document can do without.
 */
#include "DITKit/TranscriptPipeline/TranscriptBuilder.h"

#include "DITKit/Diarize/DiarizationModels.h"
#include "DITKit/Diarize/Diarizer.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/Scratch.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Tools/FFmpegLocator.h"
#include "DITKit/Transcribe/AudioExtractor.h"
#include "DITKit/Transcribe/SpeechClassifier.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Transcribe/WhisperTranscriber.h"
#include "DITKit/TranscriptPipeline/DocxTranscriptWriter.h"
#include "DITKit/Vision/AppearanceAnalyzer.h"
#include "DITKit/Vision/OpenCVTesseractDetector.h"
#include "DITKit/Vision/PeopleCounter.h"
#include "DITKit/Vision/SlateReader.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace DITKit {
namespace {

using Phase = TranscribeProgress::Phase;

// What the people count and the slate reading sample.
constexpr std::int64_t peopleSamples = 40;
constexpr std::int64_t peopleMinFrames = 2;
constexpr double slateHeadSeconds = 10;
constexpr std::int64_t slateSamples = 8;

std::int64_t countOf(const std::vector<std::string>& speakers) {
    return static_cast<std::int64_t>(speakers.size());
}

} // namespace

// A null detector is replaced by the OpenCV and Tesseract one, so run() has a detector to hand to
// the vision code.
TranscriptBuilder::TranscriptBuilder(std::function<bool()> cancelled,
                                     std::shared_ptr<PictureDetector> detector)
    : isCancelled(std::move(cancelled)),
      detector_(detector ? std::move(detector) : std::make_shared<OpenCVTesseractDetector>()) {}

// Diarization is asked about separately, because a request that lists its speakers does without
// it.
bool TranscriptBuilder::isAvailable() const {
    return WhisperLocator().isAvailable() && FFmpegLocator().isAvailable();
}

bool TranscriptBuilder::isDiarizationAvailable() const {
    return DiarizationModels::isAvailable();
}

// Tracks starting at 0 and 5 seconds and at 3 seconds come out as 0, 3, 5. Lines that start
// together are ordered by speaker name, so the result does not hang on the order of the tracks
// unless the names are equal too.
std::vector<TranscriptSegment>
TranscriptBuilder::merge(const std::vector<std::vector<TranscriptSegment>>& tracks) {
    std::vector<TranscriptSegment> lines;
    for (const auto& track : tracks) {
        lines.insert(lines.end(), track.begin(), track.end());
    }
    // Stable, so lines with equal start and speaker stay in the order in which the tracks supplied
    // them.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        if (a.startSeconds != b.startSeconds) {
            return a.startSeconds < b.startSeconds;
        }
        return codePointLess(a.speaker, b.speaker);
    });
    return lines;
}

// Gives each line the speaker of the turn it overlaps longest, else of the turn nearest to its
// middle. Every turn is compared, so the turns need not be sorted. Without turns the lines come
// back as they were.
std::vector<TranscriptSegment> TranscriptBuilder::assign(std::vector<TranscriptSegment> lines,
                                                         const std::vector<DiarizedTurn>& turns) {
    if (turns.empty()) {
        return lines;
    }
    for (auto& line : lines) {
        const double middle = (line.startSeconds + line.endSeconds) * 0.5;
        double bestOverlap = 0;
        double bestDistance = std::numeric_limits<double>::max();
        const std::string* speaker = &turns.front().speaker;
        for (const auto& turn : turns) {
            // Negative when there is a gap between the two. For a line from 4 to 8, turns at 0 to
            // 5 and 5 to 9 overlap by 1 and 3, so the second wins; on equal overlaps the earlier
            // turn in the list stays.
            const double overlap = std::min(turn.endSeconds, line.endSeconds) -
                                   std::max(turn.startSeconds, line.startSeconds);
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                speaker = &turn.speaker;
            }
            // The nearest turn counts only while no turn overlaps the line.
            if (bestOverlap <= 0) {
                // Zero when the middle lies inside the turn, which also places a line of no
                // length, whose overlap is 0. For a line from 10 to 12 the middle is 11: a turn
                // ending at 8 is 3 away, one starting at 15 is 4 away, and the first is taken.
                const double distance = middle < turn.startSeconds ? turn.startSeconds - middle
                                        : middle > turn.endSeconds ? middle - turn.endSeconds
                                                                   : 0;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    speaker = &turn.speaker;
                }
            }
        }
        line.speaker = *speaker;
    }
    return lines;
}

// Keeps the order of first appearance: turns by B, A, B give B, A.
std::vector<std::string>
TranscriptBuilder::orderedSpeakers(const std::vector<DiarizedTurn>& turns) {
    std::vector<std::string> speakers;
    for (const auto& turn : turns) {
        if (std::find(speakers.begin(), speakers.end(), turn.speaker) == speakers.end()) {
            speakers.push_back(turn.speaker);
        }
    }
    return speakers;
}

// The request, the input and the tools are checked before the first progress report, so a run that
// cannot start fails without having reported anything.
TranscriptBuilder::Result
TranscriptBuilder::run(const TranscribeRequest& request,
                       const std::function<void(const TranscribeProgress&)>& progress) {
    // Both callbacks may be empty: without a cancel function the run is never cancelled here, and
    // without a progress function reports are dropped.
    const auto cancelled = [&] {
        return isCancelled && isCancelled();
    };
    const auto report = [&](Phase phase, std::optional<std::string> speaker, std::int64_t done,
                            std::int64_t total) {
        if (progress) {
            progress({phase, std::move(speaker), done, total});
        }
    };

    if (request.speakers.empty() && !request.diarize) {
        throw TranscribeError::noSpeakers();
    }
    std::error_code error;
    // With the error code, a path that cannot be examined counts as not found and raises no
    // filesystem error.
    if (!std::filesystem::exists(request.input, error)) {
        throw TranscribeError::inputNotFound(request.input);
    }
    // The locator's own default model must be there, even with an override.
    const WhisperTranscriber transcriber(request.modelOverride);
    if (const WhisperLocator locator; !locator.isAvailable()) {
        // Availability needs both tool and model, so when the tool is found it is the model that
        // is missing.
        throw locator.whisperCLI() ? TranscribeError::modelNotFound()
                                   : TranscribeError::whisperNotFound();
    }

    report(Phase::probing, std::nullopt, 0, static_cast<std::int64_t>(request.speakers.size()));
    const AudioExtractor audio;
    const auto clip = audio.probe(request.input);
    // The override wins over the clip's own timecode, and a clip with neither starts at zero at
    // its own rate. The override may count at another rate than the clip, which is why the
    // transcript carries both.
    const Timecode start = request.startTimecodeOverride ? *request.startTimecodeOverride
                           : clip.startTimecode          ? *clip.startTimecode
                                                         : Timecode(0, clip.frameRate);

    const auto scratch = ScratchFolder::create("zozova-rirezazezi-");
    const FrameGrabber grabber;
    const VisionAnalyzer vision(detector_);

    std::vector<TranscriptSegment> lines;
    std::vector<std::string> speakers;
    if (!request.diarize) {
        const auto total = static_cast<std::int64_t>(request.speakers.size());
        std::vector<std::vector<TranscriptSegment>> tracks;
        for (std::int64_t index = 0; index < total; ++index) {
            const auto& track = request.speakers[static_cast<std::size_t>(index)];
            // Asked before each track; while the tool runs, transcribe() asks the same function
            // itself.
            if (cancelled()) {
                throw TranscribeError::cancelled();
            }
            // The index counts finished speakers: the first of three is reported as 0 of 3.
            report(Phase::extracting, track.name, index, total);
            const auto wav = audio.extract(track, request.input, scratch.path());
            report(Phase::transcribing, track.name, index, total);
            tracks.push_back(transcriber.transcribe(wav, track.name, isCancelled));
            speakers.push_back(track.name);
        }
        lines = merge(tracks);
    } else {
        auto options = *request.diarize;
        // People are counted only when the caller gave no number and frames can be grabbed.
        // Without a usable estimate the options go on with no number of speakers.
        if (!options.numSpeakers && grabber.isAvailable()) {
            report(Phase::countingPeople, std::nullopt, 0, 0);
            const auto estimate =
                PeopleCounter(grabber, vision)
                    .estimate(request.input, peopleSamples, peopleMinFrames, isCancelled);
            if (estimate && estimate->count >= 1) {
                options.numSpeakers = estimate->count;
            }
        }
        report(Phase::diarizing, std::nullopt, 0, 0);
        const auto mix = audio.extractMix(request.input, scratch.path());
        const auto turns = Diarizer().run(mix, options);
        // The diarizer is given no cancel function, so a cancel made while it ran is noticed here,
        // before the transcription starts.
        if (cancelled()) {
            throw TranscribeError::cancelled();
        }
        report(Phase::transcribing, std::nullopt, 0, 0);
        // The empty speaker name is a placeholder that assign() overwrites. If no turns were found
        // it stays, and the speaker list is empty as well.
        lines = assign(transcriber.transcribe(mix, "", isCancelled), turns);
        speakers = orderedSpeakers(turns);
    }

    // An empty transcript would pass for a result: say what happened instead.
    if (lines.empty()) {
        throw TranscribeError::noSpeechFound(request.input.filename().string());
    }

    // From here on the reports give the full count as done, since no later step works through the
    // speakers' audio.
    const auto count = countOf(speakers);
    report(Phase::merging, std::nullopt, count, count);
    // Done before the hints, because the analyzer is given the relabelled lines. The speaker list
    // still holds the names from before this step.
    lines = SpeechClassifier::relabel(std::move(lines));

    std::optional<SlateInfo> slate;
    if (request.readSlate) {
        report(Phase::slate, std::nullopt, count, count);
        try {
            slate = SlateReader(grabber, vision)
                        .read(request.input, slateHeadSeconds, slateSamples, isCancelled);
        } catch (const std::exception&) {
            // A clip without a legible slate simply has none.
        }
    }

    std::map<std::string, AppearanceHint> appearances;
    if (request.appearanceHints) {
        const AppearanceAnalyzer appearance(grabber, vision);
        for (const auto& speaker : speakers) {
            // A cancel here costs only the remaining hints, not the document.
            if (cancelled()) {
                break;
            }
            report(Phase::appearance, speaker, count, count);
            // A speaker without a hint gets no entry in the map, and the writer then leaves the
            // note out of that speaker's rows.
            if (auto hint = appearance.analyze(request.input, speaker, lines, start, isCancelled)) {
                appearances.insert_or_assign(speaker, std::move(*hint));
            }
        }
    }

    // The values follow the field order of Transcript, so reordering its fields means reordering
    // them here. The lines are moved away and must not be used below. An input "clip.mov" gives
    // "clip_transcript.docx".
    Result result{{std::move(lines), start, clip.frameRate, request.input.filename().string(),
                   std::move(slate), std::move(appearances)},
                  request.outputDirectory / (request.input.stem().string() + "_transcript.docx")};
    report(Phase::writing, std::nullopt, count, count);
    createDirectories(request.outputDirectory);
    DocxTranscriptWriter().write(result.transcript, result.document);
    // Reported only after the writer has returned; a failed write throws, and the caller never
    // sees this phase.
    report(Phase::done, std::nullopt, count, count);
    return result;
}

} // namespace DITKit
