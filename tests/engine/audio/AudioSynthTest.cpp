/*
 * Checks the sound synthesizer: recipes of timed tones go in and clips of samples come out, and a
 * text phrase of notes can be turned into such tones first. The tests build recipes with small
 * helpers, then measure the samples in time windows by peak level or by zero crossings.
 * Repeatability is checked by making a clip twice, and on-demand clips by comparing them with ones
 * made at once. The note and phrase parsers are tested with tables of good and bad text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "engine/audio/AudioSynth.h"

namespace {

using engine::AudioClip;
using engine::AudioSynth;
using engine::SynthEnvelope;
using engine::SynthPhrase;
using engine::SynthRecipe;
using engine::SynthTone;
using engine::Waveform;

// Fields that are not passed, such as the envelope and the gain, keep SynthTone's defaults; a test
// that depends on them sets them afterwards.
SynthTone Tone(Waveform wave, float frequency, float start, float length, float glideTo = 0) {
    SynthTone t;
    t.wave = wave;
    t.frequency = frequency;
    t.start = start;
    t.length = length;
    t.glideTo = glideTo;
    return t;
}

// A length of 0 leaves the duration to be worked out from the tones; a positive one fixes it.
SynthRecipe Recipe(std::string name, std::vector<SynthTone> tones, float length = 0) {
    SynthRecipe r;
    r.name = std::move(name);
    r.tones = std::move(tones);
    r.length = length;
    return r;
}

// Scans [from, to) with `to` cut to the sample count, so ~size_t{0} means up to the end. An empty
// range gives 0, so a check for silence needs a window that lies inside the clip.
float Peak(const std::vector<float>& s, size_t from, size_t to) {
    float peak = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) {
        peak = std::max(peak, std::abs(s[i]));
    }
    return peak;
}

// Rounds to the nearest sample, because times such as 0.1 have no exact binary form and cutting
// down could land one sample early.
size_t At(double seconds) {
    return static_cast<size_t>(std::llround(seconds * AudioClip::SampleRate));
}

// Every oscillator, a glide, a chord that clips and a loop: each clip has the recipe's length,
// sound in it, nothing outside [-1, 1], and the same samples every time it is made.
TEST(AudioSynth, ClipsAreDeterministicAudibleBoundedAndAsLongAsTheRecipe) {
    // Added together, three full-level tones can reach three times the allowed range, so the limit
    // at 1 has to act.
    SynthRecipe loud =
        Recipe("loud", {Tone(Waveform::Square, 220, 0, 0.2f), Tone(Waveform::Saw, 330, 0, 0.2f),
                        Tone(Waveform::Square, 440, 0, 0.2f)});
    SynthRecipe loop = Recipe("loop", {Tone(Waveform::Triangle, 300, 0, 0.3f)}, 0.5f);
    loop.loop = true;
    const std::vector<SynthRecipe> recipes = {
        Recipe("sine", {Tone(Waveform::Sine, 440, 0, 0.1f)}),
        Recipe("square", {Tone(Waveform::Square, 440, 0.05f, 0.1f)}),
        Recipe("saw", {Tone(Waveform::Saw, 440, 0, 0.1f)}),
        Recipe("triangle", {Tone(Waveform::Triangle, 440, 0, 0.1f)}),
        Recipe("noise", {Tone(Waveform::Noise, 8000, 0, 0.1f)}),
        Recipe("glide", {Tone(Waveform::Sine, 2000, 0, 0.3f, 200)}),
        Recipe("cut short", {Tone(Waveform::Sine, 440, 0, 1.0f)}, 0.25f),
        loud,
        loop,
    };
    for (const SynthRecipe& r : recipes) {
        SCOPED_TRACE(r.name);
        AudioClip a = AudioSynth::Synthesize(r);
        AudioClip b = AudioSynth::Synthesize(r);
        EXPECT_EQ(a.Name(), r.name);
        // A clip holds whole samples, so its duration may differ from the recipe's by up to one of
        // them.
        EXPECT_NEAR(a.Duration(), r.Duration(), 1.0 / AudioClip::SampleRate);
        EXPECT_EQ(a.Samples(), b.Samples());
        EXPECT_GT(Peak(a.Samples(), 0, a.SampleCount()), 0.1f);
        for (float s : a.Samples()) {
            // NaN fails these comparisons as well. The assertion stops at the first bad sample
            // instead of reporting each one.
            ASSERT_TRUE(s >= -1.0f && s <= 1.0f) << s;
        }
    }
    EXPECT_FLOAT_EQ(Peak(AudioSynth::Synthesize(loud).Samples(), 0, ~size_t{0}), 1.0f)
        << "three full tones together are clipped, not wrapped";
}

// A clip made on demand knows its length before any sample exists, and its samples are the
// synthesized ones whichever clip is read first; copies share them.
TEST(AudioSynth, PreparedClipsMatchSynthesizedOnesWhateverTheOrderOfFirstReads) {
    // The 0.3 s tone is longer than the 0.2 s loop, so a prepared clip has a tail to wrap as well.
    SynthRecipe loop = Recipe("loop", {Tone(Waveform::Noise, 3000, 0, 0.3f)}, 0.2f);
    loop.loop = true;
    const std::vector<SynthRecipe> recipes = {
        Recipe("noise", {Tone(Waveform::Noise, 8000, 0, 0.1f)}),
        Recipe("glide", {Tone(Waveform::Sine, 2000, 0, 0.3f, 200)}),
        loop,
    };
    std::vector<AudioClip> prepared;
    for (const SynthRecipe& r : recipes) {
        prepared.push_back(AudioSynth::Prepare(r));
    }
    // Copied before any samples are read, so the sharing must also hold for samples that are made
    // later.
    std::vector<AudioClip> copies = prepared;
    // Visits 2, 1, 0, the reverse of the order of preparation. Testing before the decrement keeps
    // the unsigned index from being used below zero.
    for (size_t i = recipes.size(); i-- > 0;) {
        SCOPED_TRACE(recipes[i].name);
        const AudioClip made = AudioSynth::Synthesize(recipes[i]);
        EXPECT_EQ(prepared[i].Name(), made.Name());
        EXPECT_EQ(prepared[i].SampleCount(), made.SampleCount());
        EXPECT_EQ(prepared[i].Samples(), made.Samples());
        // Compares addresses, since equal contents would not show that the buffer is shared.
        EXPECT_EQ(copies[i].Samples().data(), prepared[i].Samples().data());
    }
    EXPECT_TRUE(AudioClip().Samples().empty());
}

TEST(AudioSynth, DurationRunsToTheLastReleaseUnlessTheRecipeSetsIt) {
    // With the release set below, this tone ends at 0.5 + 0.2 + 0.3 = 1.0 s, long after the other
    // one.
    SynthTone late = Tone(Waveform::Sine, 440, 0.5f, 0.2f);
    late.envelope.release = 0.3f;
    EXPECT_FLOAT_EQ(Recipe("r", {Tone(Waveform::Sine, 440, 0, 0.1f), late}).Duration(), 1.0f);
    // A length set in the recipe wins even when the tone would run on to 1.0 s.
    EXPECT_FLOAT_EQ(Recipe("r", {late}, 0.6f).Duration(), 0.6f);
}

// A tone is silent before its start, shaped by attack, sustain and release, silent after.
TEST(AudioSynth, EnvelopeShapesTheToneInTime) {
    SynthTone t = Tone(Waveform::Square, 1000, 0.1f, 0.2f);
    // The level climbs from 0.1 to 0.15 s, falls to 0.5 by 0.2 s, holds until the tone's length is
    // up at 0.3 s and fades out by 0.4 s. A square wave stays at full swing, so its peak reads the
    // envelope directly.
    t.envelope = SynthEnvelope{0.05f, 0.05f, 0.5f, 0.1f};
    std::vector<float> s = AudioSynth::Synthesize(Recipe("env", {t}, 0.5f)).Samples();
    EXPECT_EQ(Peak(s, 0, At(0.1)), 0.0f) << "before the start";
    // At most 0.01 s into the 0.05 s attack, the level has reached about 0.2.
    EXPECT_LT(Peak(s, At(0.1), At(0.11)), 0.25f) << "early in the attack";
    EXPECT_NEAR(Peak(s, At(0.14), At(0.16)), 1.0f, 0.05f) << "top of the attack";
    EXPECT_NEAR(Peak(s, At(0.22), At(0.29)), 0.5f, 0.01f) << "sustain";
    // The loudest sample is at the window's left edge, 0.04 s into the 0.1 s release: 0.5 x 0.6 =
    // 0.3. At 0.35 s itself the level is 0.25.
    EXPECT_NEAR(Peak(s, At(0.34), At(0.36)), 0.3f, 0.03f) << "halfway through the release";
    EXPECT_EQ(Peak(s, At(0.401), s.size()), 0.0f) << "after the release";
}

// A looping clip wraps the tail that passes its end round to its start, so it has no seam.
TEST(AudioSynth, LoopWrapsTheTailToTheStart) {
    SynthTone tail = Tone(Waveform::Sine, 440, 0.4f, 0.1f);
    // The tone now sounds from 0.4 to 0.7 s, 0.2 s past the end of the clip. Without looping that
    // part is dropped; with it, it lands at 0 to 0.2 s.
    tail.envelope.release = 0.2f;
    SynthRecipe r = Recipe("tail", {tail}, 0.5f);
    EXPECT_EQ(Peak(AudioSynth::Synthesize(r).Samples(), 0, At(0.1)), 0.0f);
    r.loop = true;
    std::vector<float> looped = AudioSynth::Synthesize(r).Samples();
    EXPECT_GT(Peak(looped, 0, At(0.1)), 0.05f);
    EXPECT_EQ(Peak(looped, At(0.21), At(0.4)), 0.0f) << "the tail is over by 0.2 s";
}

// The glide lowers the pitch: count zero crossings early and late in the tone.
TEST(AudioSynth, GlideMovesThePitch) {
    std::vector<float> s =
        AudioSynth::Synthesize(Recipe("g", {Tone(Waveform::Sine, 2000, 0, 0.5f, 250)})).Samples();
    auto crossings = [&](double from, double to) {
        int n = 0;
        // Starts one sample in, because each step looks back at the sample before it.
        for (size_t i = At(from) + 1; i < At(to); ++i) {
            n += (s[i - 1] < 0) != (s[i] < 0);
        }
        return n;
    };
    int early = crossings(0.0, 0.05);
    int late = crossings(0.45, 0.5);
    // A steady 2000 Hz crosses zero twice a cycle, 200 times in 0.05 s. The factor 0.9 leaves room
    // for the pitch already falling, so 140 to 220 pass.
    EXPECT_NEAR(early, 2 * 2000 * 0.05 * 0.9, 40);
    // A steady 250 Hz would cross about 25 times in such a window, well under a quarter of 180,
    // which is 45.
    EXPECT_LT(late, early / 4);
}

TEST(AudioSynth, NoiseLeavesTheGamesRandomSequenceAlone) {
    engine::Random::Seed(7);
    uint32_t expected = engine::Random::NextU32();
    // The same seed gives the same next draw, unless the synthesis takes a number from the shared
    // generator in between.
    engine::Random::Seed(7);
    (void)AudioSynth::Synthesize(Recipe("n", {Tone(Waveform::Noise, 20000, 0, 0.2f)}));
    EXPECT_EQ(engine::Random::NextU32(), expected);
}

TEST(AudioSynth, NoteNames) {
    struct Case {
        const char* note;
        float hz;  // 0: not a note
    };
    // A note is a capital letter, an optional # or b, and a single octave digit. The octave
    // belongs to the letter, so Cb4 is a half step below C4, which is B3, not B4.
    const Case cases[] = {
        {"A4", 440.0f},  {"A5", 880.0f},   {"C4", 261.63f}, {"C#4", 277.18f}, {"Db4", 277.18f},
        {"B3", 246.94f}, {"Cb4", 246.94f}, {"E0", 20.60f},  {"", 0},          {"H4", 0},
        {"A", 0},        {"a4", 0},        {"A#", 0},       {"A45", 0},       {"C4+E4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        std::optional<float> hz = AudioSynth::NoteFrequency(c.note);
        if (c.hz == 0) {
            EXPECT_FALSE(hz.has_value());
        } else {
            ASSERT_TRUE(hz.has_value());
            EXPECT_NEAR(*hz, c.hz, 0.01f);
        }
    }
}

// Beats become seconds at the tempo; chords share a start; rests only move the cursor.
TEST(AudioSynth, PhraseLaysNotesOutInTime) {
    SynthPhrase p;
    p.tempo = 120;  // half a second a beat
    p.start = 1.0f;
    p.hold = 0.5f;
    p.wave = Waveform::Square;
    p.gain = 0.3f;
    p.notes = "A4 - C4+E4:2  A5:0.5";
    auto tones = AudioSynth::PhraseTones(p);
    ASSERT_TRUE(tones) << tones.ErrorMessage();
    struct Expected {
        float start;
        float length;
        float hz;
    };
    // The rest moves the cursor to beat 2, so the chord starts at 1 + 2 x 0.5 = 2 s. Its two beats
    // last 1 s, and a hold of 0.5 sounds half of that. A5 follows at 3 s; its half beat is 0.25 s,
    // held for 0.125 s.
    const std::vector<Expected> expected = {{1.0f, 0.25f, 440.0f},
                                            {2.0f, 0.5f, 261.63f},
                                            {2.0f, 0.5f, 329.63f},
                                            {3.0f, 0.125f, 880.0f}};
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(tones->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const SynthTone& t = (*tones)[i];
        EXPECT_FLOAT_EQ(t.start, expected[i].start);
        EXPECT_FLOAT_EQ(t.length, expected[i].length);
        EXPECT_NEAR(t.frequency, expected[i].hz, 0.01f);
        EXPECT_EQ(t.wave, Waveform::Square);
        EXPECT_FLOAT_EQ(t.gain, 0.3f);
    }
}

TEST(AudioSynth, PhraseRefusesWhatItCannotRead) {
    struct Case {
        const char* notes;
        float tempo;
        const char* message;
    };
    // One bad item refuses the whole phrase, even after a good note as in the first row. The
    // message quotes the item, and for a note also the part that failed: "C4+" splits into C4 and
    // an empty name.
    const Case cases[] = {
        {"C4 X4", 120, "unknown note 'X4' in 'X4'"},
        {"C4+", 120, "unknown note '' in 'C4+'"},
        {"C4:0", 120, "bad beat count in 'C4:0'"},
        {"C4:-1", 120, "bad beat count in 'C4:-1'"},
        {"C4:two", 120, "bad beat count in 'C4:two'"},
        {"C4:", 120, "bad beat count in 'C4:'"},
        {"   ", 120, "at least one note"},
        {"C4", 0, "tempo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        SynthPhrase p;
        p.notes = c.notes;
        p.tempo = c.tempo;
        auto tones = AudioSynth::PhraseTones(p);
        ASSERT_FALSE(tones);
        // Matches a part of the message, so the last two rows do not fix its full wording.
        EXPECT_NE(tones.ErrorMessage().find(c.message), std::string::npos) << tones.ErrorMessage();
    }
}

}  // namespace
