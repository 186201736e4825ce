#include "DITKit/Recovery/Remux.h"

#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Recovery/RecoveryFiles.h"
#include "DITKit/Support/OutputTail.h"
#include "DITKit/Support/ProcessRunner.h"
#include "DITKit/Support/Unicode.h"
#include "DITKit/Tools/FFmpegLocator.h"
#include "DITKit/Transcribe/TranscribeError.h"

namespace DITKit {

void remux(const std::filesystem::path& input, const std::filesystem::path& output) {
    const auto ffmpeg = FFmpegLocator().ffmpeg();
    if (!ffmpeg) {
        throw TranscribeError::ffmpegNotFound();
    }
    // ffmpeg writes under a name of its own: what a failed or interrupted
    // run leaves behind would pass for a repaired clip.
    PartialFile partial(output);
    ProcessRequest request;
    request.executable = *ffmpeg;
    // "-map 0" keeps every stream: by default ffmpeg keeps one of each kind.
    // "+discardcorrupt" leaves out a last packet that the end of the data
    // cut off, which would only decode as errors.
    request.arguments = {"-y",
                         "-err_detect",
                         "ignore_err",
                         "-fflags",
                         "+discardcorrupt",
                         "-i",
                         input.string(),
                         "-map",
                         "0",
                         "-c",
                         "copy",
                         "-ignore_unknown",
                         partial.path().string()};
    request.standardError = ProcessOutput::capture();
    const ProcessResult result = runProcess(request);
    std::error_code ignored;
    if (result.succeeded() && std::filesystem::exists(partial.path(), ignored)) {
        partial.place();
        return;
    }
    const std::string errors = isValidUTF8(result.standardError) ? result.standardError : "";
    throw RecoveryError::ioFailed("remux failed: " + lastLines(errors, 4));
}

} // namespace DITKit
