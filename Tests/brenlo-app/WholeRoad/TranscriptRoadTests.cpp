// One transcription from the window to the Word document, as a user goes:
// a spoken clip (espeak-ng and ffmpeg), the speech-to-text tool stood in by
// a script that writes its JSON, the real probe, extraction, pipeline and
// writer, the window on an X server, and the document read back through
// LibreOffice.
#include "FakePlatformServices.h"
#include "QtPrinters.h"
#include "ScriptedTranscription.h"
#include "TestSupport/MediaClips.h"
#include "TestSupport/TestSupport.h"
#include "TranscriptScreenParts.h"
#include "brenlo-app/Widgets/ContentView.h"
#include "brenlo-app/Widgets/SegmentedControl.h"
#include "brenlo-app/Widgets/Transcript/TranscriptFinishedPage.h"
#include "brenlo-app/Widgets/Transcript/TranscriptPreview.h"
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"
#include "brenlo-app/Widgets/Transcript/TranscriptSetupPage.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace brenlo_app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Stage = TranscriptViewModel::Stage;

/// whisper-cli as its JSON output describes it: two lines for the audio it
/// is given, written beside the output base; no audio file is an error.
constexpr const char* fakeWhisper = R"(out="" audio=""
while [ $# -gt 0 ]; do
  case "$1" in
    -of) out="$2"; shift ;;
    -f) audio="$2"; shift ;;
  esac
  shift
done
[ -s "$audio" ] || { echo "no audio at $audio" >&2; exit 2; }
cat > "$out.json" <<'JSON'
{"transcription": [
  {"offsets": {"from": 0, "to": 1400}, "text": " Did you lock the back door before we left?"},
  {"offsets": {"from": 1500, "to": 2200}, "text": " [door creaks]"}
]}
JSON
)";

// Runs the event loop while it waits, so results that workers post to this thread can arrive and
// change what `condition` reads. Returns false on a timeout, so the caller has to assert the
// result. The long default leaves room for the real tools this test runs.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 60000) {
    return QTest::qWaitFor(condition, milliseconds);
}

// A missing button is a fatal failure, but the assertion returns only from this helper: the
// calling test goes on with its next line.
void click(const QObject* parent, const char* name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

/// The document's text as LibreOffice reads it, through its PDF export.
std::string documentText(const fs::path& document, const fs::path& scratch) {
    // A profile inside `scratch` keeps this conversion apart from any LibreOffice already running
    // for the user, which would otherwise take over the request.
    TestSupport::runTool("/usr/bin/soffice",
                         {"-env:UserInstallation=file://" + (scratch / "office").string(),
                          "--headless", "--convert-to", "pdf", "--outdir", scratch.string(),
                          document.string()});
    // The export keeps the document's stem: A001C003_transcript.docx becomes
    // A001C003_transcript.pdf in `scratch`. The "-" makes pdftotext print the text instead of
    // writing a file.
    const auto pdf = scratch / (document.stem().string() + ".pdf");
    return TestSupport::runTool("/usr/bin/pdftotext", {pdf.string(), "-"});
}

// Goes through setup, run, finished page and re-save in one window, each stage resting on the one
// before. Guards that later lines depend on are ASSERTs, while plain expectations let the road
// continue.
TEST(TranscriptRoad, ASpokenClipBecomesACorrectedWordDocument) {
    TestSupport::TemporaryFolder root;
    const auto speech = root / "speech.wav";
    TestSupport::runTool("/usr/bin/espeak-ng",
                         {"-w", speech.string(), "Did you lock the back door before we left?"});
    // The gray picture has no end of its own, so `-shortest` stops the clip with the speech. Its
    // 24 frames a second and its start timecode are what the preview's timecodes are worked out
    // from below.
    const auto clip = TestSupport::makeMedia(root / "A001C003.mov",
                                             {"-f", "lavfi", "-i", "color=c=gray:s=320x240:r=24",
                                              "-i", speech.string(), "-shortest", "-c:v", "libx264",
                                              "-c:a", "aac", "-timecode", "10:00:00:00"});
    // The tool and the model are in place before the window is built, since the screen is asked
    // whether it is available as soon as it appears.
    TestSupport::writeScript(root / "bin/whisper-cli", fakeWhisper);
    TestSupport::ScopedEnvironmentVariable tool("BRENLO_WHISPER_CLI",
                                                (root / "bin/whisper-cli").string());
    EmptyModelsFolder models;
    // The script skips every option but `-of` and `-f`, so the model's content plays no part in
    // the run.
    TestSupport::writeFile(models / "ggml-base.en.bin", "a stand-in model");

    FakePlatformServices platform;
    BackgroundTasks tasks;
    {
        // Lives in an inner block so that the window is destroyed before `tasks` is asked to
        // finish; `platform` and `tasks` outlive it.
        ContentView window(AppContext{platform, tasks});
        window.resize(1000, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* modes = child<SegmentedControl>(window, "modeSwitch");
        // Uses the mode's enum value as the segment's index, so the order of `AppMode` and that of
        // the segments must agree.
        QTest::mouseClick(modes, Qt::LeftButton, {},
                          modes->segmentRect(static_cast<int>(AppMode::transcript)).center());
        auto* screen = qobject_cast<TranscriptScreen*>(window.currentScreen());
        ASSERT_NE(screen, nullptr);
        auto* viewModel = viewModelOf(*screen);
        EXPECT_TRUE(viewModel->available()) << "the stand-in tool and model are found";
        // Looked up with `findChild`, because `child` would throw on the absence that is expected
        // here.
        EXPECT_EQ(setupPageOf(*screen)->findChild<QWidget*>("setupNeeded"), nullptr);

        // The answer is queued before the click that opens the chooser.
        platform.answerNextChooser({clip});
        click(setupPageOf(*screen), "chooseClip");
        ASSERT_TRUE(waitUntil([&] { return viewModel->stage() == Stage::setup; }));
        EXPECT_EQ(viewModel->detectedTC(), "10:00:00:00");
        // espeak-ng writes mono sound, and the clip's audio track keeps that single channel.
        EXPECT_EQ(viewModel->channelCount(), 1);
        platform.answerNextChooser({root / "Transcripts"});
        click(setupPageOf(*screen), "chooseOutput");

        // One speaker on the clip's only channel, named as the user types it.
        auto* picker = setupPageOf(*screen)->findChild<SegmentedControl*>("speakerMode");
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(1).center());
        // Lets pending events run before the name field is looked up.
        QCoreApplication::processEvents();
        auto* name = setupPageOf(*screen)->findChild<QLineEdit*>("name");
        ASSERT_NE(name, nullptr);
        // With the old text selected, the typed name replaces it instead of being added to it.
        name->selectAll();
        QTest::keyClicks(name, "Mara");
        click(setupPageOf(*screen), "createTranscript");
        ASSERT_TRUE(waitUntil([&] { return viewModel->stage() == Stage::finished; }));
        ASSERT_FALSE(viewModel->errorMessage()) << viewModel->errorMessage()->toStdString();

        auto* page = finishedPageOf(*screen);
        auto* preview = previewOf(*page);
        ASSERT_EQ(preview->rowCount(), 2);
        EXPECT_EQ(preview->timecode(0), "10:00:00:00");
        EXPECT_EQ(preview->speaker(0), "Mara");
        // The space in front of the text in the tool's JSON is gone.
        EXPECT_EQ(preview->text(0), "Did you lock the back door before we left?");
        // The second line's text stands in square brackets, and its row carries "Sound" instead of
        // the speaker's name.
        EXPECT_EQ(preview->speaker(1), "Sound");
        // The line starts at 1500 ms: one second and half of 24 frames, so 12 frames, after
        // 10:00:00:00.
        EXPECT_EQ(preview->timecode(1), "10:00:01:12");
        const auto document = root / "Transcripts/A001C003_transcript.docx";
        EXPECT_EQ(viewModel->docxURL(), document);
        const auto first = documentText(document, root / "first");
        EXPECT_NE(first.find("Did you lock the back door before we left?"), std::string::npos);
        EXPECT_NE(first.find("Mara"), std::string::npos);

        // A correction, saved over the run's document.
        auto* correction = page->findChild<QLineEdit*>("name");
        ASSERT_NE(correction, nullptr);
        correction->selectAll();
        QTest::keyClicks(correction, "Mara Quinn");
        // The preview follows the typing before anything is saved.
        EXPECT_EQ(preview->speaker(0), "Mara Quinn");
        click(page, "resave");
        ASSERT_TRUE(waitUntil([&] { return viewModel->renameStatus().has_value(); }));
        EXPECT_EQ(viewModel->renameStatus(),
                  (StatusLine{"Applied edits and re-saved the .docx.", true}));
        // A scratch folder of its own keeps the first export from being read again in place of the
        // corrected one.
        const auto corrected = documentText(document, root / "corrected");
        EXPECT_NE(corrected.find("Mara Quinn"), std::string::npos);

        QCoreApplication::processEvents();
        const auto picture = fs::path(CORVESSA_SCREENSHOTS) / "transcript-road.png";
        fs::create_directories(picture.parent_path());
        EXPECT_TRUE(window.grab().save(QString::fromStdString(picture.string())));
    }
    // Runs after the window is gone, so work that outlived it must still end within the ten
    // seconds.
    EXPECT_TRUE(tasks.finishAll(10s));
}

} // namespace
} // namespace brenlo_app
