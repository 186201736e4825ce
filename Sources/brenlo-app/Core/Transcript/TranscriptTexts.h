#pragma once

#include "DITKit/TranscriptPipeline/Transcript.h"

#include <QString>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The texts of the Transcript mode's pages, built from the view model's
// state. Counts are plain decimals; the fixed texts may hold `back-quoted`
// commands, which the pages show in the monospaced face.
namespace brenlo_app::TranscriptText {

/// "1 ISO channel", "0 ISO channels", "2 ISO channels".
QString channelBadge(std::int64_t channels);

/// "Start TC 10:00:00:00", or "Start TC none" without a timecode.
QString startTCBadge(const std::optional<QString>& timecode);

/// The note under the number of people: the automatic count's, or
/// "Override: group everyone into exactly 3 speakers.".
QString speakerCountNote(std::int64_t numSpeakers);

/// The entries of the number-of-people picker: "Auto (count faces)" for 0,
/// then 1 to 10.
std::vector<QString> speakerCountChoices();

/// The running page's line for a phase text and its speaker.
QString phaseLabel(const QString& phase, const std::optional<QString>& speaker);

/// The "Setup Needed" panel's lines, one per missing piece, ffmpeg first.
std::vector<QString> setupNeeded(bool ffmpegReady, bool whisperReady);

/// The "Auto-detect" mode's warning when the speaker separation is not set up.
QString diarizationNotSetUp();

/// The models the download menu offers, in menu order.
struct DownloadChoice {
    QString model;
    QString title;
};
const std::array<DownloadChoice, 3>& downloadChoices();

/// "Downloading small.en…".
QString downloading(const QString& model);

/// "Could not download small.en: the server answered 404 Not Found."
QString downloadFailed(const QString& model, const QString& problem);

/// A model file's name in the picker: "ggml-base.en.bin" is "base.en".
QString modelName(const std::filesystem::path& model);

/// "212 lines · start 14:03:21:07": every line, music and sound cues included.
QString readyBadge(const DITKit::Transcript& transcript);

/// The clapperboard's fields as the document's slate line has them.
QString slateLine(const DITKit::SlateInfo& slate);

/// The time of day a line starts at: the start timecode advanced by its
/// seconds, to the nearest frame; empty when that cannot be counted.
QString lineTimecode(const DITKit::Transcript& transcript, double startSeconds);

} // namespace brenlo_app::TranscriptText
