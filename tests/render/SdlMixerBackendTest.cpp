/*
 * Runs the SDL mixer backend on SDL's dummy audio driver and checks the life of a voice, from the
 * id that Play returns, through its channel and state, to its end. The fixture opens a backend for
 * each test and supplies two clips: one of 30 seconds that outlasts the checks, and one of 20 ms
 * that runs out quickly. Where no device can be opened the tests are skipped. The looping test
 * depends on real time passing.
 */
#include "render/SdlMixerBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace {

using render::SdlMixerBackend;
using State = SdlMixerBackend::VoiceState;

// Makes a quiet sine tone of seconds * SampleRate samples, with a fraction of a sample cut off.
engine::AudioClip Tone(const char* name, double seconds) {
    std::vector<float> samples(static_cast<size_t>(seconds * engine::AudioClip::SampleRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.2f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
    }
    return engine::AudioClip(name, std::move(samples));
}

// The dummy driver needs no sound card; it consumes the output in real time.
class SdlMixerBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before Open, because SDL reads it when it picks the audio driver. The
        // final 1 replaces a value already in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto opened = SdlMixerBackend::Open();
        if (!opened) {
            // A skip in SetUp keeps the test body from running, so the bodies can use mixer
            // without a null check.
            GTEST_SKIP() << "no audio device: " << opened.ErrorMessage();
        }
        // m_owner keeps the backend alive; mixer is a plain pointer to the same object under its
        // concrete type, which has the State and ChannelOf queries used here.
        m_owner = std::move(opened.Value());
        mixer = static_cast<SdlMixerBackend*>(m_owner.get());
    }

    // Waits for the device to play a voice to its end; false if it never does.
    bool EndsWithin(engine::VoiceId voice, std::chrono::milliseconds limit) {
        // The steady clock is not affected by changes to the system time, and the limit keeps a
        // device that never finishes from hanging the test.
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (mixer->State(voice) == State::Ended) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    SdlMixerBackend* mixer = nullptr;
    engine::AudioClip longClip = Tone("long", 30.0);
    engine::AudioClip shortClip = Tone("short", 0.02);

private:
    // Declared after the clips and so destroyed before them; the backend never outlives the
    // fixture's clips.
    std::unique_ptr<engine::AudioBackend> m_owner;
};

TEST_F(SdlMixerBackendTest, AStaleIdLeavesTheVoiceThatReusedItsChannelAlone) {
    engine::VoiceId first = mixer->Play(longClip, 1.0f, false);
    int channel = mixer->ChannelOf(first);
    ASSERT_GE(channel, 0);
    mixer->Stop(first);
    EXPECT_EQ(mixer->State(first), State::Ended);

    engine::VoiceId second = mixer->Play(longClip, 1.0f, false);
    // The rest of the test needs this reuse: only when both ids have had the same channel can a
    // stale id reach the wrong voice.
    ASSERT_EQ(mixer->ChannelOf(second), channel) << "the freed channel is taken again";
    EXPECT_NE(second, first);

    // The first voice is over, so none of these calls may act on the channel that now belongs to
    // the second.
    mixer->Stop(first);
    mixer->SetVolume(first, 0.0f);
    mixer->SetLoop(first, true);
    EXPECT_EQ(mixer->State(second), State::Playing);
    // 0 is the id of no voice; other tests here require Play to return something else.
    mixer->Stop(0);
    EXPECT_EQ(mixer->State(second), State::Playing);
}

TEST_F(SdlMixerBackendTest, PauseHoldsEveryVoiceAndVoicesAskedForMeanwhileWaitForResume) {
    engine::VoiceId before = mixer->Play(longClip, 1.0f, true);
    mixer->Pause();
    // Held is a voice that had begun before the pause. One asked for during it is Waiting and has
    // no channel yet, hence the -1 below.
    EXPECT_EQ(mixer->State(before), State::Held);

    engine::VoiceId during = mixer->Play(longClip, 0.5f, false);
    EXPECT_EQ(mixer->State(during), State::Waiting);
    EXPECT_EQ(mixer->ChannelOf(during), -1);
    engine::VoiceId cancelled = mixer->Play(longClip, 0.5f, false);
    // Stopping a waiting voice must take it out of the queue, or Resume would start it.
    mixer->Stop(cancelled);

    mixer->Resume();
    EXPECT_EQ(mixer->State(before), State::Playing);
    EXPECT_EQ(mixer->State(during), State::Playing);
    EXPECT_EQ(mixer->State(cancelled), State::Ended);
    EXPECT_NE(mixer->ChannelOf(during), mixer->ChannelOf(before));
}

TEST_F(SdlMixerBackendTest, StopEndsOnlyItsVoiceIncludingALoop) {
    engine::VoiceId loop = mixer->Play(longClip, 1.0f, true);
    engine::VoiceId once = mixer->Play(longClip, 1.0f, false);
    mixer->Stop(loop);
    EXPECT_EQ(mixer->State(loop), State::Ended);
    EXPECT_EQ(mixer->State(once), State::Playing);
    // A stopped loop frees its channel for the next voice.
    engine::VoiceId next = mixer->Play(longClip, 1.0f, false);
    EXPECT_EQ(mixer->State(next), State::Playing);
}

TEST_F(SdlMixerBackendTest, ManyVoicesGrowTheChannelsAndKeepTheirOwnIds) {
    std::set<engine::VoiceId> ids;
    std::set<int> channels;
    // More than the channels there are at the start, so the backend has to add some.
    const int voices = SdlMixerBackend::InitialChannels * 3 + 5;
    for (int i = 0; i < voices; ++i) {
        engine::VoiceId id = mixer->Play(longClip, 0.1f, i % 2 == 0);
        ids.insert(id);
        channels.insert(mixer->ChannelOf(id));
        EXPECT_EQ(mixer->State(id), State::Playing) << "voice " << i;
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(voices));
    // As many different channels as voices means that no two voices share one.
    EXPECT_EQ(channels.size(), static_cast<size_t>(voices));
    EXPECT_GE(mixer->ChannelCount(), voices);
    // One clip, one conversion.
    EXPECT_EQ(mixer->CachedClipCount(), 1u);
}

TEST_F(SdlMixerBackendTest, BeyondTheLastChannelASoundIsDroppedNotAnotherCut) {
    std::vector<engine::VoiceId> playing;
    // The long clip keeps every voice sounding until the last channel is taken; the zero volume
    // does not end a voice.
    for (int i = 0; i < SdlMixerBackend::MaxChannels; ++i) {
        playing.push_back(mixer->Play(longClip, 0.0f, false));
    }
    engine::VoiceId dropped = mixer->Play(longClip, 0.0f, false);
    // A dropped sound still gets an id of its own, already Ended, so a caller can handle it like
    // any other voice.
    EXPECT_NE(dropped, 0u);
    EXPECT_EQ(mixer->State(dropped), State::Ended);
    for (engine::VoiceId id : playing) {
        ASSERT_EQ(mixer->State(id), State::Playing);
    }
}

TEST_F(SdlMixerBackendTest, AnEmptyClipIsAVoiceThatHasAlreadyEnded) {
    engine::AudioClip empty("empty", {});
    // Asked to loop, yet with no samples there is nothing to repeat, so the voice must not count
    // as playing.
    engine::VoiceId id = mixer->Play(empty, 1.0f, true);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(mixer->State(id), State::Ended);
    mixer->Stop(id);
}

TEST_F(SdlMixerBackendTest, ALoopPlaysOnUntilToldToStopLoopingThenEndsItsPass) {
    // Finds out whether the driver plays in real time. If it did not, the waits below would fail
    // because of the driver and not the backend.
    engine::VoiceId probe = mixer->Play(shortClip, 1.0f, false);
    if (!EndsWithin(probe, std::chrono::seconds(3))) {
        GTEST_SKIP() << "this audio driver does not consume its output";
    }
    engine::VoiceId loop = mixer->Play(shortClip, 1.0f, true);
    // Many passes of 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(mixer->State(loop), State::Playing);
    // Ends the looping, not the voice: the current pass plays to its end, which EndsWithin then
    // waits for.
    mixer->SetLoop(loop, false);
    EXPECT_TRUE(EndsWithin(loop, std::chrono::seconds(3)));

    // A single pass turned into a loop while it sounds, as music starts, goes on past its end.
    engine::VoiceId once = mixer->Play(shortClip, 1.0f, false);
    // Has to arrive before the 20 ms pass is over, as a voice that has ended cannot be turned into
    // a loop.
    mixer->SetLoop(once, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(mixer->State(once), State::Playing);
    mixer->SetLoop(once, false);
    EXPECT_TRUE(EndsWithin(once, std::chrono::seconds(3)));
}

}  // namespace
