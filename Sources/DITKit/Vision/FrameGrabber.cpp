/*
 * Cuts one frame out of a clip by running ffmpeg and, for callers that want pixels, decodes the
 * JPEG it leaves. The file grab reports failure by throwing, while the image grab turns those
 * exceptions into an absent result, so its callers can simply skip a frame.
 */
#include "DITKit/Vision/FrameGrabber.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/NumberText.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Transcribe/TranscribeError.h"
#include "DITKit/Vision/PictureFile.h"

#include <cmath>
#include <exception>

namespace DITKit {

FrameGrabber::FrameGrabber(FFmpegLocator locator) : ff_(std::move(locator)) {}

std::string FrameGrabber::secondsText(double seconds) {
    auto text = formatShortest(seconds);
    // A whole number such as 3 arrives as "3" and leaves as "3.0"; infinity and not-a-number get
    // no suffix.
    if (std::isfinite(seconds) && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::filesystem::path FrameGrabber::grabFile(const std::filesystem::path& clip, double seconds,
                                             const std::filesystem::path& folder) const {
    const auto ffmpeg = ff_.ffmpeg();
    if (!ffmpeg) {
        throw TranscribeError::ffmpegNotFound();
    }
    createDirectories(folder);
    const auto failed = [&] {
        return TranscribeError::extractionFailed("frame grab at " + secondsText(seconds) +
                                                 "s failed");
    };
    // 12.5 s becomes 12500 and names frame_12500.jpg. A time with no 64-bit millisecond value
    // fails here, before ffmpeg is started.
    const auto milliseconds = roundedInt64(seconds * 1000);
    if (!milliseconds) {
        throw failed();
    }
    const auto output = folder / ("frame_" + std::to_string(*milliseconds) + ".jpg");

    // A frame left from an earlier grab must not pass for this one.
    std::error_code error;
    std::filesystem::remove(output, error);

    ProcessRequest request;
    request.executable = *ffmpeg;
    // -ss stands before -i, so ffmpeg seeks in the input instead of decoding everything up to that
    // time.
    request.arguments = {"-y", "-v",           "error",     "-ss", secondsText(seconds),
                         "-i", clip.string(),  "-frames:v", "1",   "-q:v",
                         "2",  output.string()};
    const auto result = runProcess(request);
    // ffmpeg can exit with success and write no frame, for one when the time lies past the end, so
    // the file itself must exist too.
    if (!result.succeeded() || !std::filesystem::exists(output, error)) {
        throw failed();
    }
    return output;
}

std::optional<Image> FrameGrabber::grabImage(const std::filesystem::path& clip, double seconds,
                                             const std::filesystem::path& folder) const {
    try {
        return loadImage(grabFile(clip, seconds, folder));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Image> FrameGrabber::loadImage(const std::filesystem::path& file) {
    return decodePictureFile(file);
}

} // namespace DITKit
