#pragma once

#include "DITKit/Support/EnumTexts.h"
#include "DITKit/Transcribe/AudioExtractor.h"
#include "DITKit/TranscriptPipeline/TranscribeProgress.h"
#include "DITKit/TranscriptPipeline/TranscribeRequest.h"
#include "DITKit/TranscriptPipeline/Transcript.h"
#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/CancellationFlag.h"
#include "brenlo-app/Core/CurrentRun.h"
#include "brenlo-app/Core/StatusLine.h"
#include "brenlo-app/Core/Transcript/SpeechModels.h"
#include "brenlo-app/Core/Transcript/TranscriptCorrections.h"
#include "brenlo-app/Core/Transcript/TranscriptUIEvent.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brenlo_app {

/// Everything the Transcript mode's pages show, and every action of the
/// mode: the setup (the clip and its probe, how the speakers are found, the
/// analysis switches, the speech model, `SpeechModels`), the run with its
/// progress, and the result: the transcript's texts and its corrections
/// (`TranscriptCorrections`) with the re-save of its document. The pages
/// read its state and redraw on `changed`.
class TranscriptViewModel : public QObject {
    Q_OBJECT

public:
    /// Which page the screen shows: setup (also while probing), running, finished.
    enum class Stage { setup, probing, running, finished };

    /// How the speakers are found.
    enum class SpeakerMode {
        /// Automatic speaker separation of the clip's audio.
        diarize,
        /// One channel of the clip's audio per speaker.
        iso,
        /// One separate recording per speaker.
        files,
    };

    /// One channel of the clip in the "ISO channels" mode.
    struct SpeakerRow {
        QUuid id;
        QString name;
        /// Counted from 0.
        std::int64_t channel = 0;
        /// Only enabled rows become speaker tracks.
        bool enabled = true;

        friend bool operator==(const SpeakerRow&, const SpeakerRow&) = default;
    };

    /// One separate recording in the "Separate files" mode.
    struct FileTrack {
        QUuid id;
        QString name;
        std::filesystem::path url;

        friend bool operator==(const FileTrack&, const FileTrack&) = default;
    };

    /// One appearance hint of the finished transcript as the result page
    /// lists it.
    struct AppearanceRow {
        QString speaker;
        QString note;
        /// When the speaker was seen, as a time of day.
        QString timecode;

        friend bool operator==(const AppearanceRow&, const AppearanceRow&) = default;
    };

    using SpeakerEdit = TranscriptCorrections::SpeakerEdit;
    using LineEdit = TranscriptCorrections::LineEdit;

    /// What the mode needs installed, looked at once, when the view model is made.
    struct Readiness {
        /// whisper-cli and a speech model are found.
        bool whisper = false;
        bool ffmpeg = false;
        /// A Python 3 and both speaker-separation models are found.
        bool diarization = false;

        /// This machine's tools, as the engine finds them.
        static Readiness ofThisMachine();
    };

    /// The engine parts the mode runs. The defaults are this machine's own;
    /// tests and screenshots put fakes in.
    struct Engine {
        std::function<Readiness()> readiness = Readiness::ofThisMachine;
        /// Probes a clip's sound and timecode; throws when it cannot.
        std::function<DITKit::AudioExtractor::ClipInfo(const std::filesystem::path&)> probe =
            probeClip;
        /// Runs the transcription pipeline on the calling thread, reporting
        /// through `progress` and stopping (with "Transcription cancelled.")
        /// once `isCancelled` says so; the transcript and its document.
        std::function<TranscriptFinished(
            const DITKit::TranscribeRequest&, std::function<bool()> isCancelled,
            const std::function<void(const DITKit::TranscribeProgress&)>& progress)>
            transcribe = runPipeline;
        /// Writes a transcript's document at a path, replacing it only by a
        /// whole new one; throws when it cannot.
        std::function<void(const DITKit::Transcript&, const std::filesystem::path&)> writeDocument =
            writeDocx;
        /// Downloads a file into place (ModelDownload::fetch).
        SpeechModels::Fetch download = fetchModel;

        static DITKit::AudioExtractor::ClipInfo probeClip(const std::filesystem::path& clip);
        static TranscriptFinished
        runPipeline(const DITKit::TranscribeRequest& request, std::function<bool()> isCancelled,
                    const std::function<void(const DITKit::TranscribeProgress&)>& progress);
        static void writeDocx(const DITKit::Transcript& transcript,
                              const std::filesystem::path& document);
        static ModelDownload::Outcome fetchModel(const QUrl& address,
                                                 const std::filesystem::path& destination,
                                                 const std::function<bool()>& isCancelled);
    };

    /// The clustering threshold of the automatic speaker separation.
    static constexpr double separationThreshold = 0.5;

    explicit TranscriptViewModel(AppContext context, QObject* parent = nullptr);
    TranscriptViewModel(AppContext context, Engine engine, QObject* parent = nullptr);

    Stage stage() const { return stage_; }
    const std::optional<std::filesystem::path>& input() const { return input_; }
    /// The clip's audio channels, every stream's counted in stream order (the
    /// channels the "ISO channels" rows offer); 0 without audio or probe.
    std::int64_t channelCount() const { return channelCount_; }
    /// The clip's start timecode as text; absent without one or a probe.
    const std::optional<QString>& detectedTC() const { return detectedTC_; }
    const std::vector<SpeakerRow>& speakers() const { return speakers_; }
    const std::vector<FileTrack>& fileTracks() const { return fileTracks_; }
    SpeakerMode speakerMode() const { return speakerMode_; }
    /// 0 lets the engine decide; otherwise exactly that many speakers.
    std::int64_t numSpeakers() const { return numSpeakers_; }
    const std::optional<std::filesystem::path>& outputDir() const { return outputDir_; }
    bool readSlate() const { return readSlate_; }
    bool appearanceHints() const { return appearanceHints_; }
    // The speech models, as `SpeechModels` says.
    const std::vector<std::filesystem::path>& availableModels() const {
        return models_.available();
    }
    const std::optional<std::filesystem::path>& selectedModel() const { return models_.selected(); }
    std::optional<std::size_t> shownModelIndex() const { return models_.shownIndex(); }
    const std::optional<QString>& downloadingModel() const { return models_.downloading(); }
    const std::optional<StatusLine>& downloadStatus() const { return models_.downloadStatus(); }
    /// The text of the pipeline's latest phase; empty before any.
    const QString& progressPhase() const { return progressPhase_; }
    const std::optional<QString>& progressSpeaker() const { return progressSpeaker_; }
    /// The finished transcript, replaced by the corrected one after each re-save.
    const std::optional<DITKit::Transcript>& transcript() const { return transcript_; }
    const std::optional<std::filesystem::path>& docxURL() const { return docxURL_; }
    /// Why the last run ended without a transcript.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::vector<SpeakerEdit>& editableSpeakers() const { return corrections_.speakers; }
    const std::vector<LineEdit>& editedSegments() const { return corrections_.lines; }
    const std::map<std::string, DITKit::AppearanceHint>& appearancesByBucket() const {
        return corrections_.appearancesByBucket;
    }
    /// The status line of the last re-save; absent while one runs.
    const std::optional<StatusLine>& renameStatus() const { return renameStatus_; }

    // The finished transcript as the result page shows it; empty without one.
    /// "212 lines · start 14:03:21:07".
    QString readyBadge() const;
    /// The clapperboard's fields; absent when the slate has none.
    std::optional<QString> slateLine() const;
    /// The transcript's appearance hints, in the order of their speakers' names.
    std::vector<AppearanceRow> appearanceRows() const;
    /// The run's appearance note of a speaker, by the label the run gave it.
    std::optional<QString> appearanceNote(const QString& original) const;
    /// The time of day a line starts at; empty when it cannot be counted.
    QString lineTimecode(double startSeconds) const;

    bool available() const { return readiness_.whisper && readiness_.ffmpeg; }
    bool whisperReady() const { return readiness_.whisper; }
    bool ffmpegReady() const { return readiness_.ffmpeg; }
    bool diarizeReady() const { return readiness_.diarization; }

    /// Work runs or a finished result is shown (a run's, or a failed
    /// download's reason): leaving the mode must not throw it away.
    bool holdsWork() const;
    /// A clip and a folder, the setup stage, the tools, and the speakers'
    /// source: the separation set up, an enabled channel, or a file.
    bool canStart() const;
    /// The request a start would make now; absent without a clip or a folder.
    std::optional<DITKit::TranscribeRequest> startRequest() const;

    /// The buckets a line can be moved to, in menu order.
    std::vector<QString> assignableBuckets() const { return corrections_.assignableBuckets(); }
    /// The name a bucket shows for the names typed so far.
    QString displayName(const QString& bucket) const { return corrections_.displayName(bucket); }

public slots:
    /// "New Transcript": back to setup with every choice kept, the run's
    /// transcript and corrections cleared.
    void reset();
    void chooseInput();
    void addFiles();
    void removeFileTrack(const QUuid& id);
    void chooseOutput();
    void setSpeakerMode(SpeakerMode mode);
    void setNumSpeakers(std::int64_t count);
    void setSpeakerEnabled(const QUuid& id, bool enabled);
    void setSpeakerName(const QUuid& id, const QString& name);
    void setFileTrackName(const QUuid& id, const QString& name);
    void setReadSlate(bool on);
    void setAppearanceHints(bool on);
    void setSelectedModel(const std::filesystem::path& model);
    void start();
    void cancel();
    /// Fetches "ggml-<name>.bin" into the models folder and selects it;
    /// ignored while another download runs.
    void downloadModel(const QString& name);
    void revealModelsFolder();

    /// The name typed for a speaker of the finished transcript.
    void renameSpeaker(const QUuid& id, const QString& name);
    void reassign(const QUuid& lineID, const QString& bucket);
    /// Builds the corrected transcript and writes the document again. Saves
    /// are written one after another in the order asked for, and each
    /// outcome is taken in that order.
    void applyEdits();
    void openDocx();
    void revealDocx();

signals:
    /// Any of the state above changed.
    void changed();
    /// `editedSegments` and `editableSpeakers` are new lists (a run
    /// finished, or reset cleared them): their rows are made again. Comes
    /// just before the `changed` of the same step.
    void linesReplaced();

private:
    struct Rewrites;

    void receive(TranscriptUIEvent event);
    void startRewriting();
    template <typename Row>
    Row* row(std::vector<Row>& rows, const QUuid& id);

    AppContext context_;
    Engine engine_;
    Readiness readiness_;
    Stage stage_ = Stage::setup;
    std::optional<std::filesystem::path> input_;
    std::int64_t channelCount_ = 0;
    std::optional<QString> detectedTC_;
    std::vector<SpeakerRow> speakers_;
    std::vector<FileTrack> fileTracks_;
    SpeakerMode speakerMode_ = SpeakerMode::diarize;
    std::int64_t numSpeakers_ = 0;
    std::optional<std::filesystem::path> outputDir_;
    bool readSlate_ = true;
    bool appearanceHints_ = true;
    SpeechModels models_;
    QString progressPhase_;
    std::optional<QString> progressSpeaker_;
    std::optional<DITKit::Transcript> transcript_;
    std::optional<std::filesystem::path> docxURL_;
    std::optional<QString> errorMessage_;
    TranscriptCorrections corrections_;
    std::optional<StatusLine> renameStatus_;
    std::shared_ptr<CancellationFlag> cancelFlag_ = std::make_shared<CancellationFlag>();
    /// Only the latest chosen clip's probe is applied.
    CurrentRun probeRun_;
    /// Each transcript shown (each finished run and reset) begins a run, so
    /// a re-save that ends later applies only to its own.
    CurrentRun shownTranscript_;
    /// The re-saves asked for and not yet taken in.
    std::shared_ptr<Rewrites> rewrites_;
    std::size_t pendingRewrites_ = 0;
};

} // namespace brenlo_app

/// The segment texts of the speaker-mode picker.
template <>
struct DITKit::EnumTexts<brenlo_app::TranscriptViewModel::SpeakerMode> {
    static constexpr std::array<CaseText, 3> texts{"Auto-detect", "ISO channels", "Separate files"};
};
