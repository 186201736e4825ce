#pragma once

#include "DITKit/TranscriptPipeline/Transcript.h"

#include <QString>
#include <QUuid>

#include <map>
#include <string>
#include <vector>

namespace brenlo_app {

/// The user's corrections of a finished transcript, kept beside the run's
/// own labels and never applied to them: every line stays assigned to one
/// of the labels the run gave (its bucket), and the new names are a list of
/// their own. A save rebuilds the corrected transcript from both, so a name
/// can always be changed back.
struct TranscriptCorrections {
    /// One speaker of the run, with the name the user wants for it.
    struct SpeakerEdit {
        QUuid id;
        /// The label as the run wrote it.
        QString original;
        /// As typed; starts equal to `original`.
        QString name;

        friend bool operator==(const SpeakerEdit&, const SpeakerEdit&) = default;
    };

    /// One line of the run and the bucket it is assigned to.
    struct LineEdit {
        QUuid id;
        /// A speaker's `original`, or "♪ Music" or "Sound".
        QString bucket;
        double start = 0;
        double end = 0;
        QString text;

        friend bool operator==(const LineEdit&, const LineEdit&) = default;
    };

    /// The renamable speakers, in order of first appearance.
    std::vector<SpeakerEdit> speakers;
    /// The run's lines in the run's order, music and sound cues included.
    std::vector<LineEdit> lines;
    /// The run's appearance hints under the labels the run gave.
    std::map<std::string, DITKit::AppearanceHint> appearancesByBucket;

    /// Fresh corrections of a run: every speaker under its own name, every
    /// line in its own bucket.
    static TranscriptCorrections of(const DITKit::Transcript& run);

    /// The run's speaker labels in order of first appearance, each once,
    /// without the music and sound-cue labels.
    static std::vector<std::string> distinctSpeakers(const DITKit::Transcript& run);

    /// The buckets a line can be moved to: the speakers in list order, then
    /// "Sound" and "♪ Music".
    std::vector<QString> assignableBuckets() const;

    /// The name a bucket shows: its speaker's name without surrounding
    /// spaces and tabs, or the bucket itself when that leaves nothing or no
    /// speaker has it.
    QString displayName(const QString& bucket) const;

    /// Moves the line with `id` to `bucket`; false when no line has that id.
    bool reassign(const QUuid& id, const QString& bucket);
    /// Types `name` for the speaker with `id`; false when none has that id
    /// or the name is already that.
    bool rename(const QUuid& id, const QString& name);

    /// The run's transcript with every line under its bucket's new name and
    /// each appearance hint moved to its speaker's new name (of two speakers
    /// given one name, the hint of the one whose label sorts first stays).
    /// Timecode, rate, source name and slate are the run's.
    DITKit::Transcript applied(const DITKit::Transcript& run) const;

    friend bool operator==(const TranscriptCorrections&, const TranscriptCorrections&) = default;
};

} // namespace brenlo_app
