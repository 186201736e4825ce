#pragma once

#include "DITKit/Transcode/TranscodePreset.h"
#include "DITKit/Transcode/TranscodeProgress.h"
#include "DITKit/Transcode/TranscodeRequest.h"
#include "brenlo-app/Core/AppContext.h"
#include "brenlo-app/Core/CancellationFlag.h"
#include "brenlo-app/Core/CurrentRun.h"
#include "brenlo-app/Core/ReportFiles.h"
#include "brenlo-app/Core/StatusLine.h"
#include "brenlo-app/Core/Transcode/TranscodeBatch.h"
#include "brenlo-app/Core/Transcode/TranscodeEvent.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brenlo_app {

/// Everything the Transcode mode's pages show, and every action of the mode:
/// the clips, the output folder, the preset, the look and the size, the
/// batch with its progress and outcomes, the command preview and the report.
/// The batch runs in one background task that holds value copies, never the
/// view model; the pages read finished texts and redraw on `changed`.
class TranscodeViewModel : public QObject {
    Q_OBJECT

public:
    enum class Stage { setup, running, finished };

    /// A failed clip: its file name and the error's description.
    struct Failure {
        QString name;
        QString message;

        friend bool operator==(const Failure&, const Failure&) = default;
    };

    /// The engine parts the mode runs. The defaults are this machine's own;
    /// tests and screenshots put fakes in.
    struct Engine {
        /// Whether ffmpeg can be found; asked once, when the view model is made.
        std::function<bool()> isFFmpegAvailable = ffmpegIsAvailable;
        /// The batch's one transcoder, stopping once `isCancelled` says so.
        std::function<TranscodeClip(std::function<bool()> isCancelled)> makeTranscoder = transcoder;
        /// Writes the report as PDF and CSV into the folder; the files written,
        /// none when it could not.
        WriteReportFiles writeReport = writeReportFiles;

        static bool ffmpegIsAvailable();
        static TranscodeClip transcoder(std::function<bool()> isCancelled);
    };

    /// One segment of the size picker: its text and the long edge it asks for.
    struct LongEdgeChoice {
        const char* text;
        /// Absent: the source's own size.
        std::optional<int> pixels;
    };
    /// The sizes the screen offers, in segment order.
    static constexpr std::array<LongEdgeChoice, 4> longEdgeChoices{{{"Full (source)", std::nullopt},
                                                                    {"UHD 3840", 3840},
                                                                    {"HD 1920", 1920},
                                                                    {"Proxy 1280", 1280}}};

    explicit TranscodeViewModel(AppContext context, QObject* parent = nullptr);
    TranscodeViewModel(AppContext context, Engine engine, QObject* parent = nullptr);

    Stage stage() const { return stage_; }
    /// The clips in the order added, no two equal.
    const std::vector<std::filesystem::path>& inputs() const { return inputs_; }
    const std::optional<std::filesystem::path>& outputDir() const { return outputDir_; }
    const DITKit::TranscodePreset& preset() const { return preset_; }
    const std::optional<std::filesystem::path>& lutURL() const { return lutURL_; }
    bool applyLUT() const { return applyLUT_; }
    const std::optional<int>& scaleLongEdge() const { return scaleLongEdge_; }
    /// The entry of `longEdgeChoices` that `scaleLongEdge` is; the source's
    /// own for a size not offered.
    std::size_t longEdgeChoice() const;
    /// The clip the latest progress belongs to.
    int currentIndex() const { return currentIndex_; }
    const std::optional<DITKit::TranscodeProgress>& progress() const { return progress_; }
    /// The files written, in finishing order.
    const std::vector<std::filesystem::path>& completed() const { return completed_; }
    const std::vector<Failure>& failures() const { return failures_; }
    const std::optional<StatusLine>& reportStatus() const { return reportStatus_; }
    /// Whether ffmpeg was found when the view model was made; never refreshed.
    bool ffmpegAvailable() const { return ffmpegAvailable_; }

    /// Work runs or a finished result is shown: leaving the mode must not
    /// throw it away.
    bool holdsWork() const;
    /// Clips, an output folder, the setup stage, ffmpeg, and a usable LUT
    /// while the LUT is switched on.
    bool canStart() const;
    /// Why the switched-on LUT cannot be used (none chosen, missing, of
    /// another type); absent while the switch is off or the LUT is usable.
    std::optional<QString> lutProblem() const;

    /// "ffmpeg " and the first clip's arguments joined by spaces, unquoted,
    /// naming the planned output; absent without a clip or an output folder.
    std::optional<QString> commandPreview() const;

    /// "Transcode 1 clip", "Transcode 3 clips".
    QString startTitle() const;
    /// "Clip 2 of 3: A001.mov" while running.
    QString runningClipLine() const;
    /// The latest fraction in whole percent, truncated: 0.999 gives 99; a
    /// finished clip is 100.
    int percentComplete() const;
    /// ffmpeg's speed figure ("1.53x"); absent until it reports one above 0.
    std::optional<QString> speedBadge() const;
    /// "24 fps"; absent until ffmpeg reports a rate that rounds above 0.
    std::optional<QString> fpsBadge() const;
    /// "2 done".
    QString doneBadge() const;
    /// The finished card's title: "Transcode Complete", "Completed with
    /// Errors", or "Transcode Cancelled" after the user's cancel.
    QString finishedTitle() const;
    /// Not every clip was written: a clip failed, or the batch was cancelled.
    bool finishedWithErrors() const { return !failures_.empty() || cancelled_; }
    /// "2 of 3 clips → ProRes 422 HQ".
    QString summaryBadge() const;

    /// The presets by edit system, in the order each system first appears.
    struct PresetGroup {
        std::string editor;
        std::vector<DITKit::TranscodePreset> presets;
    };
    static std::vector<PresetGroup> presetGroups();

    /// One entry of the preset menu: the preset's name and the number
    /// `choosePreset` takes for it.
    struct PresetMenuEntry {
        QString name;
        std::size_t choice = 0;
    };
    /// The preset menu as the setup page shows it: a heading per edit
    /// system, in `presetGroups` order, and its presets below it.
    struct PresetMenuGroup {
        QString heading;
        std::vector<PresetMenuEntry> entries;
    };
    static std::vector<PresetMenuGroup> presetMenu();
    /// The menu entry of the chosen preset.
    std::size_t presetChoice() const;
    /// The chosen preset's name, as the running page heads the progress.
    QString presetName() const;

public slots:
    /// "New Batch": back to setup with the clips and settings kept and the
    /// results and status line cleared. Does nothing while a batch runs.
    void reset();
    void addInputs();
    void removeInput(const std::filesystem::path& clip);
    void chooseOutput();
    /// Chooses a LUT file and switches the LUT on.
    void chooseLUT();
    void setPreset(const DITKit::TranscodePreset& preset);
    /// The preset of a menu entry; nothing for a number the menu does not hold.
    void choosePreset(std::size_t choice);
    /// Off keeps the chosen file for later.
    void setApplyLUT(bool apply);
    void setScaleLongEdge(std::optional<int> pixels);
    void start();
    void cancel();
    /// Asks for a folder and writes the batch's report there, then shows the PDF.
    void saveReport();

signals:
    /// Any of the state above changed.
    void changed();

private:
    DITKit::TranscodeRequest makeRequest(const std::filesystem::path& input,
                                         const std::filesystem::path& out) const;
    void receive(const TranscodeEvent& event);

    AppContext context_;
    Engine engine_;
    Stage stage_ = Stage::setup;
    std::vector<std::filesystem::path> inputs_;
    std::optional<std::filesystem::path> outputDir_;
    DITKit::TranscodePreset preset_ = DITKit::TranscodePreset::proRes422HQ;
    std::optional<std::filesystem::path> lutURL_;
    bool applyLUT_ = false;
    std::optional<int> scaleLongEdge_;
    int currentIndex_ = 0;
    std::optional<DITKit::TranscodeProgress> progress_;
    std::vector<std::filesystem::path> completed_;
    std::vector<Failure> failures_;
    /// The batch ended through the user's cancel.
    bool cancelled_ = false;
    std::optional<StatusLine> reportStatus_;
    bool ffmpegAvailable_;
    std::shared_ptr<CancellationFlag> cancelFlag_ = std::make_shared<CancellationFlag>();
    /// Each start and reset begins a run, so that a report that ends later
    /// puts its status line on the run it belongs to.
    CurrentRun batchRun_;
};

} // namespace brenlo_app
