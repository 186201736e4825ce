/*
 * Checks the plain records that describe a transcode, without running any tool: the preset table,
 * the output path a request plans, the name and validation of a LUT, and the texts of
 * TranscodeError. The records meet in two places: outputURL takes its extension from the preset's
 * container, and LUT::validate reports through TranscodeError. Only the validation test touches
 * the disk. Error texts are compared in full, so new wording has to be entered here and in the
 * transcoder tests that expect the same texts.
 */
#include "DITKit/Transcode/LUT.h"
#include "DITKit/Transcode/TranscodeError.h"
#include "DITKit/Transcode/TranscodePreset.h"
#include "DITKit/Transcode/TranscodeRequest.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

using namespace DITKit;
namespace fs = std::filesystem;

TEST(TranscodePreset, TheSixPresetsInMenuOrder) {
    struct Expected {
        std::string id, name, editor, container;
        std::vector<std::string> video, audio;
        // A plain string here but optional in the preset; a preset without a pixel format would
        // fail the comparison below.
        std::string pixelFormat;
    };
    // Compared by index, so the rows must keep the order of TranscodePreset::all(). For prores_ks
    // the profile number rises with the data rate: 0 is Proxy, 2 the standard 422 and 3 HQ.
    const Expected expected[]{
        {"prores_proxy",
         "ProRes 422 Proxy",
         "Resolve / Premiere",
         "mov",
         {"-c:v", "prores_ks", "-profile:v", "0"},
         {"-c:a", "pcm_s16le"},
         "yuv422p10le"},
        {"prores_422",
         "ProRes 422",
         "Resolve / Premiere",
         "mov",
         {"-c:v", "prores_ks", "-profile:v", "2"},
         {"-c:a", "pcm_s16le"},
         "yuv422p10le"},
        {"prores_422hq",
         "ProRes 422 HQ",
         "Resolve / Premiere",
         "mov",
         {"-c:v", "prores_ks", "-profile:v", "3"},
         {"-c:a", "pcm_s16le"},
         "yuv422p10le"},
        {"dnxhr_lb",
         "DNxHR LB",
         "Avid",
         "mov",
         {"-c:v", "dnxhd", "-profile:v", "dnxhr_lb"},
         {"-c:a", "pcm_s16le"},
         "yuv422p"},
        {"dnxhr_hq",
         "DNxHR HQ",
         "Avid",
         "mov",
         {"-c:v", "dnxhd", "-profile:v", "dnxhr_hq"},
         {"-c:a", "pcm_s16le"},
         "yuv422p"},
        {"h264_review",
         "H.264 Review",
         "Review",
         "mp4",
         {"-c:v", "libx264", "-crf", "23", "-preset", "medium"},
         {"-c:a", "aac", "-b:a", "192k"},
         "yuv420p"},
    };
    const auto& all = TranscodePreset::all();
    // Stops on a different count, because the loop runs to the size of `all` and would otherwise
    // read past the end of `expected`.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(all[i].id, expected[i].id);
        EXPECT_EQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].editor, expected[i].editor);
        EXPECT_EQ(all[i].container, expected[i].container);
        EXPECT_EQ(all[i].videoArgs, expected[i].video);
        EXPECT_EQ(all[i].audioArgs, expected[i].audio);
        EXPECT_EQ(all[i].pixelFormat, expected[i].pixelFormat);
    }
    // The named constants must equal their entries in the list; two are checked, at the third and
    // the sixth place.
    EXPECT_EQ(all[2], TranscodePreset::proRes422HQ);
    EXPECT_EQ(all[5], TranscodePreset::h264Review);
}

TEST(TranscodePreset, EqualityTakesEveryField) {
    // Each changed copy keeps the id and name of its preset, so a comparison by id alone would
    // wrongly call them equal.
    auto withoutPixelFormat = TranscodePreset::dnxhrHQ;
    withoutPixelFormat.pixelFormat.reset();
    EXPECT_NE(withoutPixelFormat, TranscodePreset::dnxhrHQ);
    auto otherAudio = TranscodePreset::proRes422;
    otherAudio.audioArgs.push_back("-ar");
    EXPECT_NE(otherAudio, TranscodePreset::proRes422);
    EXPECT_EQ(TranscodePreset(TranscodePreset::proRes422), TranscodePreset::proRes422);
}

TEST(TranscodeRequest, PlansTheOutputFromTheNameAndTheContainer) {
    struct Case {
        fs::path input;
        TranscodePreset preset;
        fs::path planned;
    };
    // The last extension is dropped, in any case, and the container is appended. take.v2.mov keeps
    // its .v2, which a call of replace_extension on the bare stem take.v2 would lose, and a name
    // without an extension is kept whole.
    const Case cases[]{
        {"/cards/A001C003_220101.MXF", TranscodePreset::h264Review, "/out/A001C003_220101.mp4"},
        {"/cards/A001C003_220101.MXF", TranscodePreset::dnxhrLB, "/out/A001C003_220101.mov"},
        {"/cards/take.v2.mov", TranscodePreset::proRes422, "/out/take.v2.mov"},
        {"/cards/no extension", TranscodePreset::proResProxy, "/out/no extension.mov"},
    };
    for (const auto& c : cases) {
        const TranscodeRequest request{c.input, "/out", c.preset, std::nullopt, std::nullopt};
        EXPECT_EQ(request.outputURL(), c.planned) << c.input;
    }
    // A .mov clip into its own folder plans its own path; the transcoder moves aside.
    const TranscodeRequest own{"/day/clip.mov", "/day", TranscodePreset::proRes422HQ, std::nullopt,
                               std::nullopt};
    // The plan is worked out from the paths alone, without a look at the disk, so a name already
    // taken goes unnoticed at this stage.
    EXPECT_EQ(own.outputURL(), fs::path("/day/clip.mov"));
}

TEST(LUT, NameDropsTheLastExtension) {
    EXPECT_EQ(LUT("/luts/FilmLook.cube").name(), "FilmLook");
    EXPECT_EQ(LUT("/luts/show.v2.3dl").name(), "show.v2");
}

TEST(LUT, ValidationWantsAnExistingCubeOr3dl) {
    TestSupport::TemporaryFolder folder;
    // All files get the same single line, the rejected ones too, and no table rows follow it:
    // validate goes by existence and extension and does not read the table.
    for (const auto* name : {"Look.CUBE", "grade.3DL", "plain.cube", "look.csp", "noextension"}) {
        TestSupport::writeFile(folder / name, "LUT_3D_SIZE 2\n");
    }
    fs::create_directories(folder / "folder.cube");
    struct Case {
        std::string name;
        std::string error; // empty: valid
    };
    // The case of the extension does not matter. The message prints a fixed dot followed by the
    // extension without its own, so a name with no extension leaves a dot standing alone.
    const Case cases[]{
        {"Look.CUBE", ""},
        {"grade.3DL", ""},
        {"plain.cube", ""},
        {"folder.cube", ""}, // the existence test asks for no regular file
        {"look.csp", "Unsupported LUT type: .csp (use .cube or .3dl)"},
        {"noextension", "Unsupported LUT type: . (use .cube or .3dl)"},
        // A missing table is reported before its wrong type.
        {"missing.csp", "LUT not found: " + (folder / "missing.csp").string()},
        {"missing.cube", "LUT not found: " + (folder / "missing.cube").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LUT lut(folder / c.name);
        // A valid case ends here; the block below treats a normal return as a failure.
        if (c.error.empty()) {
            EXPECT_NO_THROW(lut.validate());
            continue;
        }
        try {
            lut.validate();
            // Reached only when validate returns normally. ADD_FAILURE records the failure without
            // leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const TranscodeError& error) {
            // c.error is a std::string, so the text is compared and not a pointer.
            EXPECT_EQ(error.what(), c.error);
        }
    }
}

TEST(TranscodeError, Texts) {
    // Each factory adds the fixed wording around its argument: unsupportedLUT expects the
    // extension without a dot, and ffmpegFailed prints its number as given, sign included.
    const std::pair<TranscodeError, std::string> cases[]{
        {TranscodeError::inputNotFound("/cards/A.mov"), "Input not found: /cards/A.mov"},
        {TranscodeError::lutNotFound("/luts/x.cube"), "LUT not found: /luts/x.cube"},
        {TranscodeError::unsupportedLUT("csp"), "Unsupported LUT type: .csp (use .cube or .3dl)"},
        {TranscodeError::probeFailed("no duration for A.mov"),
         "ffprobe failed: no duration for A.mov"},
        // The tail starts on a line of its own, also when it is empty.
        {TranscodeError::ffmpegFailed(1, "Invalid data"), "ffmpeg failed (1):\nInvalid data"},
        {TranscodeError::ffmpegFailed(1, ""), "ffmpeg failed (1):\n"},
        {TranscodeError::ffmpegFailed(-9, "a\nb"), "ffmpeg failed (-9):\na\nb"},
        {TranscodeError::ffmpegNotFound(),
         "ffmpeg not found. Install it (e.g. `sudo apt install ffmpeg`) or set FFMPEG_PATH."},
        {TranscodeError::cancelled(), "Transcode cancelled."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.what(), text);
    }
    // The kind lets a caller tell a cancel from a real failure without comparing texts.
    EXPECT_EQ(TranscodeError::cancelled().kind(), TranscodeError::Case::cancelled);
}
