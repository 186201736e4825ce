/*
 * Turns a finished run into an editable list of speakers and lines, and turns that list back into
 * a transcript. `of` gives every speaker and line a fresh id, by which `rename` and `reassign`
 * find them. Lines refer to speakers by the run's label alone, so a rename changes one entry and
 * `applied` and `displayName` look the name up when it is needed.
 */
#include "brenlo-app/Core/Transcript/TranscriptCorrections.h"

#include "DITKit/Transcribe/SpeechClassifier.h"

#include <algorithm>

namespace brenlo_app {
namespace {

/// Only spaces and tabs: a name is one line, typed by hand.
QString trimmedName(const QString& name) {
    qsizetype first = 0;
    qsizetype last = name.size();
    const auto blank = [](QChar character) {
        return character == ' ' || character == '\t';
    };
    while (first < last && blank(name[first])) {
        ++first;
    }
    // The `last > first` test ends the walk on a name of blanks only, which gives an empty text.
    // For "  Ann\t" `first` stops at 2 and `last` at 5, so three characters are kept.
    while (last > first && blank(name[last - 1])) {
        --last;
    }
    return name.mid(first, last - first);
}

/// The speaker's new name, or its label when the name field holds nothing.
QString newName(const TranscriptCorrections::SpeakerEdit& speaker) {
    const auto trimmed = trimmedName(speaker.name);
    return trimmed.isEmpty() ? speaker.original : trimmed;
}

} // namespace

TranscriptCorrections TranscriptCorrections::of(const DITKit::Transcript& run) {
    TranscriptCorrections corrections;
    for (const auto& label : distinctSpeakers(run)) {
        const auto text = QString::fromStdString(label);
        corrections.speakers.push_back({QUuid::createUuid(), text, text});
    }
    corrections.lines.reserve(run.segments.size());
    for (const auto& segment : run.segments) {
        corrections.lines.push_back({QUuid::createUuid(), QString::fromStdString(segment.speaker),
                                     segment.startSeconds, segment.endSeconds,
                                     QString::fromStdString(segment.text)});
    }
    corrections.appearancesByBucket = run.appearances;
    return corrections;
}

std::vector<std::string> TranscriptCorrections::distinctSpeakers(const DITKit::Transcript& run) {
    const auto& nonSpeech = DITKit::SpeechClassifier::nonSpeechLabels();
    std::vector<std::string> speakers;
    for (const auto& segment : run.segments) {
        // The search through the labels found so far keeps the order of first appearance, which a
        // set would lose.
        if (!nonSpeech.contains(segment.speaker) &&
            std::find(speakers.begin(), speakers.end(), segment.speaker) == speakers.end()) {
            speakers.push_back(segment.speaker);
        }
    }
    return speakers;
}

std::vector<QString> TranscriptCorrections::assignableBuckets() const {
    std::vector<QString> buckets;
    for (const auto& speaker : speakers) {
        buckets.push_back(speaker.original);
    }
    // The set is ordered: "Sound", then "♪ Music".
    for (const auto& label : DITKit::SpeechClassifier::nonSpeechLabels()) {
        buckets.push_back(QString::fromStdString(label));
    }
    return buckets;
}

QString TranscriptCorrections::displayName(const QString& bucket) const {
    const auto speaker = std::find_if(speakers.begin(), speakers.end(),
                                      [&](const auto& each) { return each.original == bucket; });
    return speaker == speakers.end() ? bucket : newName(*speaker);
}

bool TranscriptCorrections::reassign(const QUuid& id, const QString& bucket) {
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&](const auto& each) { return each.id == id; });
    if (line == lines.end()) {
        return false;
    }
    // The bucket is stored unchecked, so callers should pass one from `assignableBuckets`.
    line->bucket = bucket;
    return true;
}

bool TranscriptCorrections::rename(const QUuid& id, const QString& name) {
    const auto speaker = std::find_if(speakers.begin(), speakers.end(),
                                      [&](const auto& each) { return each.id == id; });
    // The text is compared as typed: adding a trailing space counts as a change, although
    // `displayName` stays the same.
    if (speaker == speakers.end() || speaker->name == name) {
        return false;
    }
    speaker->name = name;
    return true;
}

// The lines come from the corrections, not from `run`, which supplies only timecode, rate, source
// name and slate. Passing a transcript that was already corrected therefore renames nothing twice.
DITKit::Transcript TranscriptCorrections::applied(const DITKit::Transcript& run) const {
    // The first speaker with a label decides its name, as displayName does.
    std::map<QString, std::string> renamed;
    for (const auto& speaker : speakers) {
        renamed.try_emplace(speaker.original, newName(speaker).toStdString());
    }
    const auto nameOf = [&](const QString& bucket) {
        const auto found = renamed.find(bucket);
        // Music and sound cues have no entry among the speakers, so their label passes through as
        // the name.
        return found != renamed.end() ? found->second : bucket.toStdString();
    };

    DITKit::Transcript corrected{{}, run.startTimecode, run.frameRate, run.sourceName, run.slate,
                                 {}};
    corrected.segments.reserve(lines.size());
    for (const auto& line : lines) {
        corrected.segments.push_back(
            {nameOf(line.bucket), line.start, line.end, line.text.toStdString()});
    }
    // The map runs in ascending label order and `try_emplace` keeps the first entry: with "Speaker
    // 1" and "Speaker 2" both renamed "Ann", the hint of "Speaker 1" stays.
    for (const auto& [label, hint] : appearancesByBucket) {
        const auto name = nameOf(QString::fromStdString(label));
        auto moved = hint;
        moved.speaker = name;
        corrected.appearances.try_emplace(name, std::move(moved));
    }
    return corrected;
}

} // namespace brenlo_app
