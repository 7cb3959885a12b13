#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// A named buffer of mono samples in [-1, 1] at the engine's one sample rate. A clip may be
// made on demand: its length is known at once, its samples are made the first time they are
// read (a host that never plays sound never pays for them). Copies share the samples.
class AudioClip {
public:
    static constexpr int SampleRate = 44100;

    AudioClip() = default;
    AudioClip(std::string name, std::vector<float> samples)
        : m_name(std::move(name)), m_count(samples.size()), m_state(std::make_shared<State>()) {
        m_state->samples = std::move(samples);
    }
    // `make` must give exactly `sampleCount` samples; it runs once, on the first read.
    AudioClip(std::string name, size_t sampleCount, std::function<std::vector<float>()> make)
        : m_name(std::move(name)), m_count(sampleCount), m_state(std::make_shared<State>()) {
        m_state->make = std::move(make);
    }

    const std::string& Name() const { return m_name; }
    const std::vector<float>& Samples() const {
        static const std::vector<float> none;
        if (!m_state) {
            return none;
        }
        State& s = *m_state;
        std::call_once(s.once, [&s] {
            if (s.make) {
                s.samples = s.make();
                s.make = nullptr;
            }
        });
        return s.samples;
    }
    size_t SampleCount() const { return m_count; }
    // Length in seconds.
    double Duration() const { return static_cast<double>(m_count) / SampleRate; }

private:
    struct State {
        std::once_flag once;
        std::function<std::vector<float>()> make;
        std::vector<float> samples;
    };

    std::string m_name;
    size_t m_count = 0;
    std::shared_ptr<State> m_state;
};

}  // namespace engine
