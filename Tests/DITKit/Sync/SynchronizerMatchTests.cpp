/*
 * Checks how `Synchronizer::match` pairs clips with sound files by time of day, and how
 * `secondsOfDay` turns a timecode into real seconds. The clips are built in memory, so no media is
 * read. Small tables pin single rules with worked numbers; a random comparison then feeds the same
 * days to `match` and to the brute-force `matchedPairwise` and demands the same groups, order and
 * exact doubles. A change to the overlap, coverage or ordering rule therefore has to be made in
 * the reference as well. The last test joins both halves: a start from `secondsOfDay` goes into
 * `match`.
 */
#include "DITKit/Sync/Synchronizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace DITKit;

namespace {

/// A clip with a start timecode at `start`.
VideoClip video(const std::string& name, double start, double duration) {
    // The start in seconds keeps `start` exactly, while the timecode is rounded to a whole frame:
    // 36000 s becomes frame 900000. The timecode must be there, since a clip without one matches
    // nothing.
    return VideoClip{"/day/" + name,
                     start,
                     duration,
                     FrameRate::fps25,
                     Timecode(std::llround(start * 25), FrameRate::fps25),
                     1920,
                     1080};
}

AudioClip audio(const std::string& name, double start, double duration) {
    // `start` counts seconds from midnight and is taken as given: tests below pass a negative
    // start and NaN.
    return AudioClip{"/day/" + name, start, duration, 48000, {}, {}, {}, {}, {}};
}

std::vector<std::string> namesOf(const std::vector<AudioClip>& clips) {
    // Keeps the order of the clips, so comparing two of these lists checks the order as well as
    // the content.
    std::vector<std::string> names;
    for (const auto& clip : clips) {
        names.push_back(clip.name());
    }
    return names;
}

/// The plain rule, every clip against every file: what the index must reproduce.
SyncResult matchedPairwise(const std::vector<VideoClip>& videos,
                           const std::vector<AudioClip>& audios, double minOverlap) {
    SyncResult result;
    // One flag per file, shared by all clips: a file may join several groups and counts as
    // unmatched only if no clip took it.
    std::vector<bool> used(audios.size());
    for (const auto& clip : videos) {
        SyncGroup group{clip, {}};
        for (std::size_t i = 0; i < audios.size(); ++i) {
            // The sound's end has to be the first argument of `std::min`, which returns its first
            // argument when a comparison with NaN is false. A NaN end thus makes the overlap NaN,
            // and the test below rejects it; the other way round the clip's end would win and the
            // file would match.
            const double overlap = std::min(audios[i].endSeconds(), clip.endSeconds()) -
                                   std::max(clip.startSeconds, audios[i].startSeconds);
            // The bound is inclusive: an overlap of exactly `minOverlap` is a match. Files that do
            // not touch the clip give a negative overlap.
            if (overlap >= minOverlap) {
                // The length check avoids dividing by zero, which could only come up with a
                // `minOverlap` of 0 or less, as a clip without length overlaps nothing by more
                // than 0 s.
                const double coverage =
                    clip.duration > 0 ? std::min(overlap / clip.duration, 1.0) : 0.0;
                group.audio.push_back(
                    {audios[i], clip.startSeconds - audios[i].startSeconds, coverage});
                used[i] = true;
            }
        }
        // The sort must be stable: several files often cover a clip completely, and those ties at
        // 1.0 stay in input order. The random comparison below checks names position by position,
        // so `match` has to break ties the same way.
        std::stable_sort(group.audio.begin(), group.audio.end(),
                         [](const auto& a, const auto& b) { return a.coverage > b.coverage; });
        result.groups.push_back(group);
    }
    for (std::size_t i = 0; i < audios.size(); ++i) {
        if (!used[i]) {
            result.unmatchedAudio.push_back(audios[i]);
        }
    }
    return result;
}

/// "prefix" and the number, built by appending (GCC 12 warns falsely on "x" + std::string).
std::string numbered(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

} // namespace

TEST(SynchronizerMatch, OneClipAgainstSoundFilesAroundIt) {
    // A clip at 10:00:00 lasting 60 s, and one sound file placed around it.
    struct Case {
        const char* what;
        double soundStart;
        double soundDuration;
        bool matches;
        // The clip's start minus the sound's start, so it is positive when the sound was already
        // running: 36000 - 35990 = 10.
        double offset;
        // The share of the clip's length that has sound, never above 1 however long the file runs.
        double coverage;
    };
    // Worked through for the second case: the sound runs from 36005 to 36125 and the clip ends at
    // 36060, so they share 55 s of 60 and the offset is 36000 - 36005 = -5. The two half-second
    // cases use times that a double holds exactly, so they land right on the inclusive limit and
    // not beside it.
    const Case cases[]{
        {"starts 10 s early and outlasts it", 35990, 120, true, 10, 1},
        {"starts 5 s late and outlasts it", 36005, 120, true, -5, 55.0 / 60},
        {"lies wholly inside it", 36010, 20, true, -10, 20.0 / 60},
        {"shares exactly half a second", 36059.5, 30, true, -59.5, 0.5 / 60},
        {"shares 0.4 s", 36059.6, 30, false, 0, 0},
        {"ends half a second into it", 35900, 100.5, true, 100, 0.5 / 60},
        {"ends before it", 35000, 600, false, 0, 0},
        {"starts after it", 36100, 60, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Passing the constant itself ties its value down: 0.5 s of shared time must be enough and
        // 0.4 s too little.
        const auto result = Synchronizer::match({video("A001.mov", 36000, 60)},
                                                {audio("T1.WAV", c.soundStart, c.soundDuration)},
                                                Synchronizer::minimumOverlap);
        // A clip gets its group even when nothing matches; the group is then just empty.
        ASSERT_EQ(result.groups.size(), 1u) << c.what;
        const auto& group = result.groups[0];
        EXPECT_EQ(group.isSynced(), c.matches) << c.what;
        EXPECT_EQ(result.syncedCount(), c.matches ? 1u : 0u) << c.what;
        EXPECT_EQ(result.unmatchedAudio.size(), c.matches ? 0u : 1u) << c.what;
        if (c.matches) {
            EXPECT_DOUBLE_EQ(group.best()->audioOffset, c.offset) << c.what;
            EXPECT_DOUBLE_EQ(group.best()->coverage, c.coverage) << c.what;
        } else {
            EXPECT_EQ(group.best(), nullptr) << c.what;
        }
    }
}

TEST(SynchronizerMatch, OrdersMatchesByCoverageThenStartAndSharesFilesBetweenClips) {
    // A001 ends at 36060, the moment A002 starts, so a file across that point serves both. A004
    // comes last although it is the earliest, which shows that groups follow the order of the
    // input and not the time.
    const std::vector<VideoClip> videos{video("A001.mov", 36000, 60), video("A002.mov", 36060, 60),
                                        video("A003.mov", 40000, 0), video("A004.mov", 0, 10)};
    const std::vector<AudioClip> audios{
        audio("early-full.wav", 35000, 2000), // covers A001 and A002 completely
        audio("late-full.wav", 35990, 200),   // covers both too, starts later
        audio("partial.wav", 36030, 10),      // half of nothing: a third of A001
        audio("night.wav", 39990, 20),        // around A003, which has no length
        audio("midnight.wav", 5, 100),        // overlaps A004 at the start of the day
        audio("alone.wav", 50000, 10),
    };
    const auto result = Synchronizer::match(videos, audios, 0.5);

    ASSERT_EQ(result.groups.size(), 4u);
    const auto& first = result.groups[0].audio;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].clip.name(), "early-full.wav");
    EXPECT_EQ(first[1].clip.name(), "late-full.wav");
    EXPECT_EQ(first[2].clip.name(), "partial.wav");
    EXPECT_DOUBLE_EQ(first[2].coverage, 10.0 / 60);
    EXPECT_EQ(result.groups[0].best()->clip.name(), "early-full.wav");

    // Only the two long files reach A002; partial.wav is over at 36040, 20 s before it starts.
    EXPECT_EQ(result.groups[1].audio.size(), 2u);
    EXPECT_TRUE(result.groups[2].audio.empty()) << "a clip of length 0 matches nothing";
    ASSERT_EQ(result.groups[3].audio.size(), 1u);
    // The sound starts at 5 and the clip ends at 10, so 5 s of 10 are covered and the offset is 0
    // - 5 = -5.
    EXPECT_DOUBLE_EQ(result.groups[3].audio[0].coverage, 0.5);
    EXPECT_DOUBLE_EQ(result.groups[3].audio[0].audioOffset, -5);

    EXPECT_EQ(result.syncedCount(), 3u);
    // night.wav is left over although it runs across A003's start: the overlap with a clip of no
    // length is 40000 - 40000 = 0, below 0.5.
    EXPECT_EQ(namesOf(result.unmatchedAudio), (std::vector<std::string>{"night.wav", "alone.wav"}));
}

TEST(SynchronizerMatch, EqualCoveragesKeepTheFirstAsBest) {
    // x runs from -2 to 8 and y from 2 to 12, so one leaves the clip's end bare and the other its
    // beginning. A start before midnight is plain arithmetic here, with no wrap to the day before.
    const auto three = Synchronizer::match(
        {video("clip.mov", 0, 10)},
        {audio("x.wav", -2, 10), audio("y.wav", 2, 10), audio("z.wav", 5, 10)}, 0.5);
    // x and y share 8 s each, z 5 s: 0.8, 0.8, 0.5.
    ASSERT_EQ(three.groups[0].audio.size(), 3u);
    EXPECT_EQ(three.groups[0].best()->clip.name(), "x.wav");
    EXPECT_EQ(three.groups[0].audio[1].clip.name(), "y.wav");
    EXPECT_DOUBLE_EQ(three.groups[0].audio[2].coverage, 0.5);
}

TEST(SynchronizerMatch, ASideWithoutATimeOfDayMatchesNothing) {
    // Both at midnight: a clip stamped 00:00:00:00 and a sound stamped 0 are
    // a match; a clip without timecode or a sound without a time reference,
    // placed at midnight for want of a time, is none.
    struct Case {
        const char* what;
        bool clipTimed;
        bool soundTimed;
        bool matches;
    };
    const Case cases[]{
        {"both stamped midnight", true, true, true},
        {"clip without timecode", false, true, false},
        {"sound without time reference", true, false, false},
        {"neither", false, false, false},
    };
    for (const auto& c : cases) {
        VideoClip clip = video("A001.mov", 0, 10);
        if (!c.clipTimed) {
            // The start in seconds stays 0, so by the numbers alone the pair would still overlap
            // for 10 s. Only the missing stamp can keep it apart.
            clip.startTimecode.reset();
        }
        AudioClip sound = audio("T1.WAV", 0, 30);
        sound.hasTimeReference = c.soundTimed;
        const auto result = Synchronizer::match({clip}, {sound}, 0.5);
        ASSERT_EQ(result.groups.size(), 1u) << c.what;
        EXPECT_EQ(result.groups[0].isSynced(), c.matches) << c.what;
        EXPECT_EQ(result.unmatchedAudio.size(), c.matches ? 0u : 1u) << c.what;
    }
}

TEST(SynchronizerMatch, EmptyInputs) {
    const auto nothing = Synchronizer::match({}, {}, 0.5);
    EXPECT_TRUE(nothing.groups.empty());
    EXPECT_TRUE(nothing.unmatchedAudio.empty());
    EXPECT_EQ(nothing.syncedCount(), 0u);

    // The names run against the start times, so a result sorted by name would fail.
    const auto soundOnly =
        Synchronizer::match({}, {audio("b.wav", 10, 5), audio("a.wav", 20, 5)}, 0.5);
    EXPECT_TRUE(soundOnly.groups.empty());
    EXPECT_EQ(namesOf(soundOnly.unmatchedAudio), (std::vector<std::string>{"b.wav", "a.wav"}));
}

TEST(SynchronizerMatch, GivesWhatComparingEveryPairGives) {
    // Random days, with long ambience files, zero-length and overlapping
    // clips, times that are not finite, and starts out of order.
    std::mt19937_64 random(20250501);
    std::uniform_real_distribution<double> moment(0, 86400);
    std::uniform_real_distribution<double> length(0, 300);
    // Draws 0 to 40 inclusive, so each special case comes up about once in 41 times.
    std::uniform_int_distribution<int> oneIn(0, 40);
    for (int day = 0; day < 60; ++day) {
        std::vector<VideoClip> videos;
        std::vector<AudioClip> audios;
        // Grows from 1 clip on the first day to 296 on the last, so small and crowded days are
        // both covered.
        const int count = 1 + day * 5;
        for (int i = 0; i < count; ++i) {
            // The compiler may evaluate the two random arguments in either order. That changes the
            // day but not the test, since both matchers get the same vectors. A clip may also run
            // past 86400, and the reference does not wrap it to the next morning.
            videos.push_back(
                video(numbered("v", i), moment(random), oneIn(random) == 0 ? 0 : length(random)));
            // Ten hours, far longer than the usual 300 s at most: a search that looks only at
            // files starting shortly before a clip would miss it.
            double duration = oneIn(random) == 0 ? 36000 : length(random);
            double start = moment(random);
            if (oneIn(random) == 0) {
                // A file with this start must end up unmatched in both results and must not upset
                // the handling of the files around it.
                start = std::nan("");
            } else if (oneIn(random) == 0) {
                duration = INFINITY;
            }
            audios.push_back(audio(numbered("a", i), start, duration));
        }
        // Clusters: many files starting at one moment.
        for (int i = 0; i < 5; ++i) {
            // Lengths of 0, 10, 20, 30 and 40 s from noon: equal starts with different ends, and
            // the first one too short to match.
            audios.push_back(audio(numbered("c", i), 43200, 10 * i));
        }
        const auto fast = Synchronizer::match(videos, audios, 0.5);
        const auto plain = matchedPairwise(videos, audios, 0.5);
        ASSERT_EQ(fast.groups.size(), plain.groups.size());
        for (std::size_t g = 0; g < fast.groups.size(); ++g) {
            const auto& a = fast.groups[g].audio;
            const auto& b = plain.groups[g].audio;
            ASSERT_EQ(a.size(), b.size()) << "day " << day << " clip " << g;
            for (std::size_t m = 0; m < a.size(); ++m) {
                ASSERT_EQ(a[m].clip.name(), b[m].clip.name()) << "day " << day << " clip " << g;
                // Exact equality, not a tolerance: `match` has to compute the coverage and the
                // offset with the same arithmetic as the reference, or rounding in the last digit
                // fails the test.
                ASSERT_EQ(a[m].coverage, b[m].coverage);
                ASSERT_EQ(a[m].audioOffset, b[m].audioOffset);
            }
        }
        ASSERT_EQ(namesOf(fast.unmatchedAudio), namesOf(plain.unmatchedAudio)) << "day " << day;
    }
}

TEST(SynchronizerSecondsOfDay, CountsRealSecondsAtEveryRate) {
    struct Case {
        const char* label;
        FrameRate rate;
        double seconds;
    };
    // A label is first counted in frames at the nominal rate and then divided by the real one. At
    // 23.976, ten hours are 864000 frames, and 864000 * 1001 / 24000 = 36036 s. Drop-frame at
    // 29.97 skips two labels a minute except each tenth: 1080000 - 1080 = 1078920 frames.
    const Case cases[]{
        {"10:00:00:00", FrameRate::fps24, 36000},
        {"10:00:00:00", FrameRate::fps25, 36000},
        {"10:00:00:00", FrameRate::fps30, 36000},
        {"01:00:00:12", FrameRate::fps24, 3600.5},
        // Non-drop labels at 1000/1001 rates run slow against the clock.
        {"10:00:00:00", FrameRate::fps23_976, 36036},
        {"01:00:00:12", FrameRate::fps23_976, (86400.0 + 12) * 1001 / 24000},
        {"10:00:00:00", FrameRate::fps29_97, 36036},
        {"10:00:00:00", FrameRate::fps59_94, 36036},
        // Drop-frame labels keep to the clock: 10 h is 1078920 frames.
        {"10:00:00;00", FrameRate::fps29_97df, 1078920.0 * 1001 / 30000},
        {"10:00:00;00", FrameRate::fps59_94df, 2157840.0 * 1001 / 60000},
        {"00:00:00:00", FrameRate::fps25, 0},
        {"00:00:01:00", FrameRate::other(50, 50), 1},
        {"00:00:01:00", FrameRate::other(50, 49.9), 50 / 49.9},
    };
    for (const auto& c : cases) {
        const auto timecode = Timecode::parse(c.label, c.rate);
        ASSERT_TRUE(timecode) << c.label;
        EXPECT_DOUBLE_EQ(Synchronizer::secondsOfDay(*timecode), c.seconds)
            << c.label << " at " << c.rate.real();
    }
}

TEST(SynchronizerSecondsOfDay, ARateThatCannotCountIsTakenAs24) {
    // Both numbers must be usable: a nominal rate of 0 falls back even with a real rate of 0.2,
    // and so does a nominal 25 with a real rate of 0 or NaN. Frame 48 at 24 is 2 s.
    for (auto rate : {FrameRate::other(0, 0.2), FrameRate::other(0, 0), FrameRate::other(25, 0),
                      FrameRate::other(25, std::nan(""))}) {
        EXPECT_EQ(Synchronizer::secondsOfDay(Timecode(48, rate)), 2.0);
    }
}

TEST(SynchronizerSecondsOfDay, AClipAndASoundFileStampedAlikeMatchAt23976) {
    // The recorder's bext reference counts real samples since midnight; the
    // clip's label 10:00:00:00 at 23.976 is the same moment only in real seconds.
    const auto label = Timecode::parse("10:00:00:00", FrameRate::fps23_976);
    // The start is 36036. Taken at face value as 36000, the clip would end at 36030, before the
    // sound begins, and there would be no match at all.
    VideoClip clip = video("A001.mov", Synchronizer::secondsOfDay(*label), 30);
    clip.frameRate = FrameRate::fps23_976;
    const auto result = Synchronizer::match({clip}, {audio("T1.wav", 36036, 30)}, 0.5);
    ASSERT_TRUE(result.groups[0].best());
    EXPECT_NEAR(result.groups[0].best()->audioOffset, 0, 1e-9);
    EXPECT_DOUBLE_EQ(result.groups[0].best()->coverage, 1);
}
