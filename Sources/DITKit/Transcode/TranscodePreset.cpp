/*
 * Defines the built-in recipes as constant data and lists them in all(). Each recipe's video,
 * pixel-format and audio arguments go to ffmpeg unchanged, while its container becomes the
 * output's extension. Codec, profile and pixel format have to agree, so change them together.
 */
#include "DITKit/Transcode/TranscodePreset.h"

namespace DITKit {

// ProRes profiles: 0 proxy, 2 standard, 3 HQ (1, LT, is not offered).
const TranscodePreset TranscodePreset::proResProxy{
    .id = "prores_proxy",
    .name = "ProRes 422 Proxy",
    .editor = "Resolve / Premiere",
    .container = "mov",
    .videoArgs = {"-c:v", "prores_ks", "-profile:v", "0"},
    .audioArgs = {"-c:a", "pcm_s16le"},
    .pixelFormat = "yuv422p10le"};
const TranscodePreset TranscodePreset::proRes422{
    .id = "prores_422",
    .name = "ProRes 422",
    .editor = "Resolve / Premiere",
    .container = "mov",
    .videoArgs = {"-c:v", "prores_ks", "-profile:v", "2"},
    .audioArgs = {"-c:a", "pcm_s16le"},
    .pixelFormat = "yuv422p10le"};
const TranscodePreset TranscodePreset::proRes422HQ{
    .id = "prores_422hq",
    .name = "ProRes 422 HQ",
    .editor = "Resolve / Premiere",
    .container = "mov",
    .videoArgs = {"-c:v", "prores_ks", "-profile:v", "3"},
    .audioArgs = {"-c:a", "pcm_s16le"},
    .pixelFormat = "yuv422p10le"};
// ffmpeg's "dnxhd" encoder also writes DNxHR; the profile selects it. LB and HQ are 8-bit 4:2:2
// profiles, hence yuv422p and not the 10-bit format used for ProRes.
const TranscodePreset TranscodePreset::dnxhrLB{
    .id = "dnxhr_lb",
    .name = "DNxHR LB",
    .editor = "Avid",
    .container = "mov",
    .videoArgs = {"-c:v", "dnxhd", "-profile:v", "dnxhr_lb"},
    .audioArgs = {"-c:a", "pcm_s16le"},
    .pixelFormat = "yuv422p"};
const TranscodePreset TranscodePreset::dnxhrHQ{
    .id = "dnxhr_hq",
    .name = "DNxHR HQ",
    .editor = "Avid",
    .container = "mov",
    .videoArgs = {"-c:v", "dnxhd", "-profile:v", "dnxhr_hq"},
    .audioArgs = {"-c:a", "pcm_s16le"},
    .pixelFormat = "yuv422p"};
// "-crf" asks for constant quality, so the file size follows the content. 4:2:0 is the chroma
// format that ordinary H.264 players handle.
const TranscodePreset TranscodePreset::h264Review{
    .id = "h264_review",
    .name = "H.264 Review",
    .editor = "Review",
    .container = "mp4",
    .videoArgs = {"-c:v", "libx264", "-crf", "23", "-preset", "medium"},
    .audioArgs = {"-c:a", "aac", "-b:a", "192k"},
    .pixelFormat = "yuv420p"};

// Copies the constants on the first call. A new preset shows up here only once it is added to this
// list.
const std::vector<TranscodePreset>& TranscodePreset::all() {
    static const std::vector<TranscodePreset> presets{proResProxy, proRes422, proRes422HQ,
                                                      dnxhrLB,     dnxhrHQ,   h264Review};
    return presets;
}

} // namespace DITKit
