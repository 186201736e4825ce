#pragma once

namespace TestSupport {

/// Stands in for the sherpa-onnx package: keeps what the script configured
/// and the samples it was handed (as JSON in $STUB_RECORD), and answers the
/// segments of $STUB_SEGMENTS ("start end speaker;…") in the order given.
inline constexpr const char* sherpaStubPackage = R"(import json, os

class _Config:
    def __init__(self, **settings):
        self.settings = settings

    def describe(self):
        return {k: v.describe() if isinstance(v, _Config) else v for k, v in self.settings.items()}

class OfflineSpeakerDiarizationConfig(_Config): pass
class OfflineSpeakerSegmentationModelConfig(_Config): pass
class OfflineSpeakerSegmentationPyannoteModelConfig(_Config): pass
class SpeakerEmbeddingExtractorConfig(_Config): pass
class FastClusteringConfig(_Config): pass

class _Segment:
    def __init__(self, start, end, speaker):
        self.start, self.end, self.speaker = start, end, speaker

class _Result:
    def __init__(self, segments):
        self.segments = segments

    def sort_by_start_time(self):
        return self.segments

class OfflineSpeakerDiarization:
    def __init__(self, config):
        self.config = config

    def process(self, samples):
        with open(os.environ["STUB_RECORD"], "w") as record:
            json.dump({"config": self.config.describe(), "dtype": str(samples.dtype),
                       "samples": [float(s) for s in samples[:8]], "count": len(samples)}, record)
        segments = []
        for item in os.environ.get("STUB_SEGMENTS", "").split(";"):
            if item:
                start, end, speaker = item.split()
                segments.append(_Segment(float(start), float(end), int(speaker)))
        return _Result(segments)
)";

} // namespace TestSupport
