/*
 * Pins the wording shown around transcription by calling the TranscriptText functions with plain
 * values and comparing whole strings. No view model or event loop takes part, so a failure here
 * points at a text or at the arithmetic behind a timecode. The setup messages are compared with
 * sentences built from DITKit's own models folder and install advice, so a change there moves both
 * sides together, while a change to the wording around them fails.
 */
#include "DITKit/Diarize/DiarizationModels.h"
#include "DITKit/Diarize/DiarizeError.h"
#include "DITKit/Support/UserDataDirectory.h"
#include "DITKit/Transcribe/WhisperLocator.h"
#include "QtPrinters.h"
#include "brenlo-app/Core/Transcript/TranscriptTexts.h"

#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

using DITKit::FrameRate;
using DITKit::Timecode;

// One alone takes the singular and zero takes the plural. For the speaker count, zero is not a
// number of people but the automatic mode, so it gets a different sentence.
TEST(TranscriptText, BadgesAndNotesCountWithAPluralOnlyWhereTheyShould) {
    struct Row {
        QString text;
        QString expected;
    };
    const Row rows[]{
        {TranscriptText::channelBadge(0), "0 ISO channels"},
        {TranscriptText::channelBadge(1), "1 ISO channel"},
        {TranscriptText::channelBadge(2), "2 ISO channels"},
        {TranscriptText::startTCBadge(std::nullopt), "Start TC none"},
        {TranscriptText::startTCBadge(QString("10:00:00:00")), "Start TC 10:00:00:00"},
        {TranscriptText::speakerCountNote(0),
         "Auto counts distinct faces in the footage to decide how many speakers there are. "
         "Override only if it gets the count wrong."},
        {TranscriptText::speakerCountNote(1), "Override: group everyone into exactly 1 speaker."},
        {TranscriptText::speakerCountNote(10),
         "Override: group everyone into exactly 10 speakers."},
        {TranscriptText::downloading("small.en"), "Downloading small.en\u2026"},
        {TranscriptText::modelName("/models/ggml-medium.en.bin"), "medium.en"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.text, row.expected);
    }
    const auto choices = TranscriptText::speakerCountChoices();
    // Eleven entries are the automatic choice plus 1 to 10, so an entry's index is also the
    // speaker count it stands for: index 0 is automatic and index 1 reads "1". The assertion stops
    // the test before the indexing below could run past a shorter list.
    ASSERT_EQ(choices.size(), 11u);
    EXPECT_EQ(choices.front(), "Auto (count faces)");
    EXPECT_EQ(choices[1], "1");
    EXPECT_EQ(choices.back(), "10");
    // Joining model and title lets a single comparison check both fields and the order of the
    // choices.
    std::vector<QString> titles;
    for (const auto& choice : TranscriptText::downloadChoices()) {
        titles.push_back(choice.model + " | " + choice.title);
    }
    EXPECT_EQ(titles, (std::vector<QString>{"small.en | small.en  (~466 MB, more accurate)",
                                            "medium.en | medium.en  (~1.5 GB, best)",
                                            "base.en | base.en  (~142 MB, fast)"}));
}

TEST(TranscriptText, EveryPhaseHasItsLine) {
    struct Row {
        QString phase;
        std::optional<QString> speaker;
        QString line;
    };
    // Phase names match exactly, including case, so "Writing" gets the general line while
    // "writing" has its own. A missing speaker leaves the name empty but keeps the space before
    // the ellipsis.
    const Row rows[]{
        {"probing", std::nullopt, "Reading timecode & tracks\u2026"},
        {"countingPeople", std::nullopt, "Counting people on camera\u2026"},
        {"diarizing", std::nullopt, "Separating speakers by voice\u2026"},
        {"extracting", QString("Host"), "Extracting Host\u2026"},
        {"extracting", std::nullopt, "Extracting \u2026"},
        {"transcribing", QString("Guest"), "Transcribing Guest\u2026"},
        {"transcribing", std::nullopt, "Transcribing \u2026"},
        {"merging", std::nullopt, "Merging speakers by time\u2026"},
        {"writing", std::nullopt, "Writing Word document\u2026"},
        {"slate", std::nullopt, "Working\u2026"},
        {"appearance", QString("Host"), "Working\u2026"},
        {"done", std::nullopt, "Working\u2026"},
        {"", std::nullopt, "Working\u2026"},
        {"Writing", std::nullopt, "Working\u2026"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TranscriptText::phaseLabel(row.phase, row.speaker), row.line)
            << row.phase.toStdString();
    }
}

TEST(TranscriptText, SetupNeededNamesWhatIsMissingFfmpegFirst) {
    // The folder depends on the user running the test, so it is asked of the locator instead of
    // being spelled out.
    const auto models = QString::fromStdString(DITKit::WhisperLocator::modelsDirectory().string());
    const QString ffmpeg = "ffmpeg not found \u2014 `sudo apt install ffmpeg`.";
    const QString whisper = "Whisper not ready \u2014 build `whisper-cli` from whisper.cpp (or "
                            "install it) into /usr/local/bin and place a model (e.g. "
                            "ggml-base.en.bin) in " +
                            models + ".";
    EXPECT_EQ(TranscriptText::setupNeeded(false, false), (std::vector<QString>{ffmpeg, whisper}));
    EXPECT_EQ(TranscriptText::setupNeeded(true, false), std::vector<QString>{whisper});
    EXPECT_EQ(TranscriptText::setupNeeded(false, true), std::vector<QString>{ffmpeg});
    EXPECT_TRUE(TranscriptText::setupNeeded(true, true).empty());
    EXPECT_TRUE(models.endsWith("/corvessa/models"));
    EXPECT_TRUE(models.startsWith(QString::fromStdString(DITKit::userDataDirectory().string())))
        << "the folder the locator searches";

    // The engine's own advice, as its "not installed" error gives it.
    const auto advice = DITKit::DiarizationModels::installAdvice();
    EXPECT_EQ(TranscriptText::diarizationNotSetUp(),
              "Diarization not set up \u2014 install with `" +
                  QString::fromStdString(advice.command) + "`, then set `" +
                  QString::fromStdString(advice.setting) +
                  "`, and add the diarization models. (Slate/appearance still work.)");
    const auto error = std::string(DITKit::DiarizeError::sherpaNotInstalled("no module").what());
    // The error and the setup text must give the same command and setting, or users would read two
    // different instructions for one problem.
    EXPECT_NE(error.find(advice.command + ", then set " + advice.setting), std::string::npos);
    EXPECT_EQ(advice.command.find("--user"), std::string::npos)
        << "Debian's own Python refuses a user install";
}

TEST(TranscriptText, LinesStartAtTheTimeOfDayToTheNearestFrame) {
    DITKit::Transcript transcript;
    // Ten hours at 24 frames a second are 864000 frames. A line at 1.5 seconds adds 36 frames,
    // which is one second and 12 frames.
    transcript.startTimecode = Timecode(10 * 3600 * 24, FrameRate::fps24);
    transcript.segments.resize(212);
    EXPECT_EQ(TranscriptText::lineTimecode(transcript, 1.5), "10:00:01:12");
    EXPECT_EQ(TranscriptText::lineTimecode(transcript, 0), "10:00:00:00");
    EXPECT_EQ(TranscriptText::readyBadge(transcript), "212 lines \u00B7 start 10:00:00:00");
    // At 25 frames a second, 1.5 seconds are 37.5 frames. Rounding gives 38, which is one second
    // and 13 frames; cutting off the fraction would show 12.
    transcript.startTimecode = Timecode(10 * 3600 * 25, FrameRate::fps25);
    EXPECT_EQ(TranscriptText::lineTimecode(transcript, 1.5), "10:00:01:13")
        << "37.5 frames round away from zero";
    // The frame count must be checked before it becomes an integer, because C++ leaves converting
    // an out-of-range double undefined. The text is then empty.
    EXPECT_EQ(TranscriptText::lineTimecode(transcript, 1e300), "") << "beyond 64 bits of frames";
}

} // namespace
} // namespace brenlo_app
