#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// A named buffer of mono samples in [-1, 1] at the engine's one sample rate.
class AudioClip {
public:
    static constexpr int SampleRate = 44100;

    AudioClip() = default;
    AudioClip(std::string name, std::vector<float> samples)
        : m_name(std::move(name)), m_samples(std::move(samples)) {}

    const std::string& Name() const { return m_name; }
    const std::vector<float>& Samples() const { return m_samples; }
    size_t SampleCount() const { return m_samples.size(); }
    // Length in seconds.
    double Duration() const { return static_cast<double>(m_samples.size()) / SampleRate; }

private:
    std::string m_name;
    std::vector<float> m_samples;
};

}  // namespace engine
