/*
 * Plans the output path: A001.C002.mxf with a "mov" preset gives A001.C002.mov.
 */
#include "DITKit/Transcode/TranscodeRequest.h"

namespace DITKit {

std::filesystem::path TranscodeRequest::outputURL() const {
    return outputDirectory / (input.stem().string() + "." + preset.container);
}

} // namespace DITKit
