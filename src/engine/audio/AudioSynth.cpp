/*
 * Renders recipes to samples: each tone's oscillator, shaped by its envelope, is added into one
 * buffer, which is then scaled and clamped. Synthesize does this at once, while Prepare stores the
 * recipe and fixes only the length. PhraseTones stands apart and turns note text into tones that a
 * recipe can hold. All tones of a recipe draw from one noise source in list order, even those that
 * are not noise, so adding or reordering tones changes the noise heard in later ones.
 */
#include "engine/audio/AudioSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>

namespace engine {

namespace {
// xorshift32: the synthesizer's own noise, restarted from the same seed for every clip so a
// clip never depends on which clips were made before it.
class NoiseSource {
public:
    float Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // Maps the 32-bit state onto -1 to 1: a state of 2^30 gives -0.5.
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    // Must not be 0: shifts and xors would keep a zero state at zero for good.
    uint32_t m_state = 0x6D2B79F5u;
};

// A zero attack or decay fails its comparison, so neither is ever divided by. With attack 0.1,
// decay 0.2 and sustain 0.5, t = 0.2 is halfway down the decay and gives 0.75.
float EnvelopeBeforeRelease(const SynthEnvelope& e, double t) {
    if (t < e.attack) {
        return static_cast<float>(t / e.attack);
    }
    t -= e.attack;
    if (t < e.decay) {
        return static_cast<float>(1.0 - (1.0 - e.sustain) * t / e.decay);
    }
    return e.sustain;
}

float EnvelopeAt(const SynthEnvelope& e, double length, double t) {
    if (t < length) {
        return EnvelopeBeforeRelease(e, t);
    }
    if (e.release <= 0) {
        return 0;
    }
    // The fade starts from the level really reached, so a tone shorter than its attack does not
    // jump: length 0.05 with attack 0.1 fades from 0.5.
    float off = EnvelopeBeforeRelease(e, length);
    return off * static_cast<float>(std::max(0.0, 1.0 - (t - length) / e.release));
}

// Phase is the part of the cycle gone, from 0 up to but not including 1. The triangle starts at
// its peak: 1 at phase 0, -1 at 0.5.
float Oscillator(Waveform wave, double phase, float heldNoise) {
    switch (wave) {
        case Waveform::Sine:
            return static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        case Waveform::Square:
            return phase < 0.5 ? 1.0f : -1.0f;
        case Waveform::Saw:
            return static_cast<float>(2.0 * phase - 1.0);
        case Waveform::Triangle:
            return static_cast<float>(4.0 * std::abs(phase - 0.5) - 1.0);
        case Waveform::Noise:
            return heldNoise;
    }
    return 0;
}

void MixTone(const SynthTone& tone, bool loop, NoiseSource& noise, std::vector<float>& mix) {
    const double rate = AudioClip::SampleRate;
    // A tone skipped here draws no noise, so it leaves later tones unchanged. The empty check also
    // protects the modulo below.
    if (tone.length <= 0 || tone.gain <= 0 || tone.frequency <= 0 || mix.empty()) {
        return;
    }
    const size_t first = static_cast<size_t>(std::llround(std::max(0.0f, tone.start) * rate));
    const size_t count = static_cast<size_t>(
        std::ceil((tone.length + std::max(0.0f, tone.envelope.release)) * rate));
    const size_t glideSamples = std::max<size_t>(1, std::llround(tone.length * rate));
    const double target = tone.glideTo > 0 ? tone.glideTo : tone.frequency;
    // An exponential glide: equal steps in pitch, the way a falling whistle sounds.
    const double step = std::pow(target / tone.frequency, 1.0 / static_cast<double>(glideSamples));
    double frequency = tone.frequency;
    double phase = 0;
    float held = noise.Next();
    for (size_t i = 0; i < count; ++i) {
        size_t at = first + i;
        if (at >= mix.size()) {
            if (!loop) {
                break;
            }
            // In a loop of 100 samples, position 103 lands on 3, adding to what is already there.
            at %= mix.size();
        }
        float level = EnvelopeAt(tone.envelope, tone.length, static_cast<double>(i) / rate);
        mix[at] += tone.gain * level * Oscillator(tone.wave, phase, held);
        phase += frequency / rate;
        if (phase >= 1.0) {
            // Taking off the whole part, not just 1, keeps the phase in range even when the
            // frequency exceeds the sample rate: 2.3 becomes 0.3.
            phase -= std::floor(phase);
            held = noise.Next();
        }
        if (i < glideSamples) {
            frequency *= step;
        }
    }
}

bool ParseBeats(const std::string& text, float& beats) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    beats = std::strtof(text.c_str(), &end);
    // The number must use up the whole text and be finite and positive, so "2x", "0" and "inf" all
    // fail.
    return end == text.c_str() + text.size() && std::isfinite(beats) && beats > 0;
}

// Shared by Mix and Prepare, so the length announced early matches the buffer made later.
size_t SampleTotal(const SynthRecipe& recipe) {
    return static_cast<size_t>(
        std::llround(std::max(0.0f, recipe.Duration()) * AudioClip::SampleRate));
}

std::vector<float> Mix(const SynthRecipe& recipe) {
    std::vector<float> mix(SampleTotal(recipe), 0.0f);
    NoiseSource noise;
    for (const SynthTone& tone : recipe.tones) {
        MixTone(tone, recipe.loop, noise, mix);
    }
    // Clamping waits until all tones are summed and scaled: two peaks of 0.8 at gain 0.5 give 0.8,
    // with nothing cut off.
    for (float& s : mix) {
        s = std::clamp(s * recipe.gain, -1.0f, 1.0f);
    }
    return mix;
}
}  // namespace

AudioClip AudioSynth::Synthesize(const SynthRecipe& recipe) {
    return AudioClip(recipe.name, Mix(recipe));
}

AudioClip AudioSynth::Prepare(const SynthRecipe& recipe) {
    // The lambda holds its own copy of the recipe, so the caller's may change or go away before
    // the samples are read.
    return AudioClip(recipe.name, SampleTotal(recipe), [recipe] { return Mix(recipe); });
}

std::optional<float> AudioSynth::NoteFrequency(std::string_view note) {
    // Semitones above C, since octave numbers change at C and not at A.
    static constexpr int Semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') {
        return std::nullopt;
    }
    int semitone = Semitones[note[0] - 'A'];
    size_t i = 1;
    if (note[i] == '#') {
        ++semitone;
        ++i;
    } else if (note[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one digit must remain, so "C10" fails. The size test comes first, so "C#" fails
    // without reading past its end.
    if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') {
        return std::nullopt;
    }
    int octave = note[i] - '0';
    // "A4" gives 12 * 5 + 9 = 69, the 440 Hz reference. A flat may cross the octave: "Cb4" gives
    // 59, the same as "B3".
    int midi = 12 * (octave + 1) + semitone;
    return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

Result<std::vector<SynthTone>> AudioSynth::PhraseTones(const SynthPhrase& phrase) {
    // Written as a negation so that a NaN tempo is refused too.
    if (!(phrase.tempo > 0)) {
        return Error{"the tempo must be above 0"};
    }
    const float beatSeconds = 60.0f / phrase.tempo;
    std::vector<SynthTone> tones;
    std::istringstream in(phrase.notes);
    std::string token;
    float cursor = phrase.start;
    bool any = false;
    while (in >> token) {
        any = true;
        size_t colon = token.find(':');
        std::string pitches = token.substr(0, colon);
        float beats = 1;
        if (colon != std::string::npos && !ParseBeats(token.substr(colon + 1), beats)) {
            return Error{"bad beat count in '" + token + "'"};
        }
        if (pitches != "-") {
            size_t from = 0;
            while (true) {
                size_t plus = pitches.find('+', from);
                // For the last name plus is npos, and the huge count makes substr run to the end.
                // A trailing '+' leaves an empty name, which is reported as unknown.
                std::string name = pitches.substr(from, plus - from);
                std::optional<float> frequency = NoteFrequency(name);
                if (!frequency) {
                    return Error{"unknown note '" + name + "' in '" + token + "'"};
                }
                SynthTone t;
                t.wave = phrase.wave;
                t.start = cursor;
                // Hold shortens the note but not its slot: at tempo 120, 2 beats with hold 0.9
                // sound for 0.9 s, while the cursor moves on 1 s.
                t.length = beats * beatSeconds * phrase.hold;
                t.frequency = *frequency;
                t.gain = phrase.gain;
                t.envelope = phrase.envelope;
                tones.push_back(t);
                if (plus == std::string::npos) {
                    break;
                }
                from = plus + 1;
            }
        }
        cursor += beats * beatSeconds;
    }
    if (!any) {
        return Error{"a phrase needs at least one note"};
    }
    return tones;
}

}  // namespace engine
