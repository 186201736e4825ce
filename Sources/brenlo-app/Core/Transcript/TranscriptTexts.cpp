/*
 * Turns pipeline state, counts and paths into the sentences and badges shown to the user. The
 * functions keep no state between calls, and nearly all build a fresh string from their arguments;
 * the two setup texts also ask DITKit for the models folder and the install advice. Text that
 * DITKit hands over as std::string is converted to QString here, so callers deal with Qt strings
 * only. Timecodes, slate fields and model names are formatted by DITKit itself, which keeps one
 * format for each.
 */
#include "brenlo-app/Core/Transcript/TranscriptTexts.h"

#include "DITKit/Diarize/DiarizationModels.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Transcribe/WhisperLocator.h"
#include "DITKit/TranscriptPipeline/DocxTranscriptWriter.h"

namespace brenlo_app::TranscriptText {
namespace {

// Adds a plain "s" for every count but 1, so 0 gives "0 speakers"; a noun with an irregular plural
// would come out wrong.
QString plural(std::int64_t count, const QString& noun) {
    return QString::number(count) + " " + noun + (count == 1 ? "" : "s");
}

QString pathString(const std::filesystem::path& path) {
    return QString::fromStdString(DITKit::plainPathText(path));
}

} // namespace

QString channelBadge(std::int64_t channels) {
    return plural(channels, "ISO channel");
}

QString startTCBadge(const std::optional<QString>& timecode) {
    return "Start TC " + timecode.value_or("none");
}

// Zero stands for the automatic count, so it gets the explanation instead of an "exactly 0
// speakers" sentence.
QString speakerCountNote(std::int64_t numSpeakers) {
    if (numSpeakers == 0) {
        return "Auto counts distinct faces in the footage to decide how many speakers there are. "
               "Override only if it gets the count wrong.";
    }
    return "Override: group everyone into exactly " + plural(numSpeakers, "speaker") + ".";
}

// An entry's index equals the speaker count it stands for: index 0 is the automatic choice and
// index 3 reads "3". Inserting or reordering entries would break that match.
std::vector<QString> speakerCountChoices() {
    std::vector<QString> choices{"Auto (count faces)"};
    for (int count = 1; count <= 10; ++count) {
        choices.push_back(QString::number(count));
    }
    return choices;
}

// Matches the phase by its exact text, so a renamed phase falls through to the general "Working…",
// as "done" does. The speaker is used by the extracting and transcribing lines alone.
QString phaseLabel(const QString& phase, const std::optional<QString>& speaker) {
    const auto who = speaker.value_or(QString());
    if (phase == "probing") {
        return "Reading timecode & tracks…";
    }
    if (phase == "countingPeople") {
        return "Counting people on camera…";
    }
    if (phase == "diarizing") {
        return "Separating speakers by voice…";
    }
    if (phase == "extracting") {
        return "Extracting " + who + "…";
    }
    if (phase == "transcribing") {
        return "Transcribing " + who + "…";
    }
    if (phase == "merging") {
        return "Merging speakers by time…";
    }
    if (phase == "writing") {
        return "Writing Word document…";
    }
    return "Working…";
}

// Returns an empty list when both tools are ready. Speaker separation has its own text in
// diarizationNotSetUp, since the other modes work without it.
std::vector<QString> setupNeeded(bool ffmpegReady, bool whisperReady) {
    std::vector<QString> lines;
    if (!ffmpegReady) {
        lines.push_back("ffmpeg not found — `sudo apt install ffmpeg`.");
    }
    if (!whisperReady) {
        lines.push_back("Whisper not ready — build `whisper-cli` from whisper.cpp (or install it) "
                        "into /usr/local/bin and place a model (e.g. ggml-base.en.bin) in " +
                        pathString(DITKit::WhisperLocator::modelsDirectory()) + ".");
    }
    return lines;
}

QString diarizationNotSetUp() {
    const auto advice = DITKit::DiarizationModels::installAdvice();
    return "Diarization not set up — install with `" + QString::fromStdString(advice.command) +
           "`, then set `" + QString::fromStdString(advice.setting) +
           "`, and add the diarization models. (Slate/appearance still work.)";
}

const std::array<DownloadChoice, 3>& downloadChoices() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::array<DownloadChoice, 3> choices{{
        {"small.en", "small.en  (~466 MB, more accurate)"},
        {"medium.en", "medium.en  (~1.5 GB, best)"},
        {"base.en", "base.en  (~142 MB, fast)"},
    }};
    return choices;
}

QString downloading(const QString& model) {
    return "Downloading " + model + "…";
}

QString downloadFailed(const QString& model, const QString& problem) {
    return "Could not download " + model + ": " + problem + ".";
}

QString modelName(const std::filesystem::path& model) {
    return QString::fromStdString(DITKit::WhisperLocator::displayName(model));
}

QString readyBadge(const DITKit::Transcript& transcript) {
    return QString::number(transcript.segments.size()) + " lines · start " +
           QString::fromStdString(transcript.startTimecode.formatted());
}

QString slateLine(const DITKit::SlateInfo& slate) {
    return QString::fromStdString(DITKit::DocxTranscriptWriter::slateLine(slate));
}

QString lineTimecode(const DITKit::Transcript& transcript, double startSeconds) {
    const auto timecode = transcript.startTimecode.adding(startSeconds);
    // Advancing a timecode can fail; the empty string then stands for "no time" and callers need
    // no separate check.
    return timecode ? QString::fromStdString(timecode->formatted()) : QString();
}

} // namespace brenlo_app::TranscriptText
