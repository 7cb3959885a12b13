/*
 * Checks how sound sources start, overlap, loop, pause and stop, by comparing what they tell a
 * backend that records events instead of making sound. The fixture builds a world, a headless host
 * that steps it in frames of 1/60 s, and one source already in the scene. A test calls the source,
 * steps frames, then reads the source's own state and the ordered journal built from the backend's
 * records. The host drives the time, so a clip runs out only when frames are stepped. The last
 * test leaves the audio subsystem out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/RecordingAudioBackend.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using engine::RecordingAudioBackend;

// A clip of `seconds` of a constant level; the backend only needs its name and length.
std::shared_ptr<const AudioClip> Clip(const std::string& name, double seconds) {
    // The cast rounds down to whole samples, so a clip can be a fraction of a sample shorter than
    // asked.
    size_t n = static_cast<size_t>(seconds * AudioClip::SampleRate);
    return std::make_shared<const AudioClip>(name, std::vector<float>(n, 0.5f));
}

// A world with recorded audio and one live source.
struct AudioSourceTest : ::testing::Test {
    // The order of these members matters: the host and the audio subsystem both need a world that
    // is already built, and the backend reference is read from the subsystem.
    engine::World world;
    engine::HeadlessHost host{world};
    engine::Audio& audio =
        world.AddSubsystem<engine::Audio>(std::make_unique<RecordingAudioBackend>());
    // The downcast holds because the subsystem was just given a RecordingAudioBackend.
    RecordingAudioBackend& backend = static_cast<RecordingAudioBackend&>(audio.GetBackend());
    AudioSource* source = nullptr;
    engine::SceneObject* object = nullptr;

    void SetUp() override {
        auto o = engine::SceneObject::Create("Speaker");
        // Taken before the object moves into the world; moving the owning pointer does not move
        // the component.
        source = &o->AddComponent<AudioSource>();
        object = &world.Add(std::move(o));
        host.StepFrame();
    }

    // The backend's records as "kind clip volume loop" lines, for comparing whole sequences.
    std::vector<std::string> Journal() const {
        std::vector<std::string> out;
        for (const auto& r : backend.Records()) {
            std::ostringstream line;
            line << RecordingAudioBackend::KindName(r.kind);
            // Pause and resume concern no single voice, so they come out as the bare kind.
            if (r.voice) {
                line << " " << r.clip << " " << r.volume << (r.loop ? " loop" : "");
            }
            out.push_back(line.str());
        }
        return out;
    }

    // Rounds to the nearest 60 Hz frame: 0.15 s gives 9 frames even if the product lands just
    // under 9.
    void Seconds(double s) { host.StepFrames(static_cast<int64_t>(s * 60 + 0.5)); }
};

using Lines = std::vector<std::string>;

TEST_F(AudioSourceTest, ClipPlaysToItsEndAndTheBackendHearsStartAndStop) {
    source->SetClip(Clip("tune", 0.5));
    source->SetVolume(0.8f);
    source->Play();
    double started = world.GetClock().Time();
    EXPECT_TRUE(source->IsPlaying());
    Seconds(0.25);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.25, 1e-6);
    // 15 frames ran before and 18 run now, 0.55 s in all, which is past the 0.5 s clip. A finished
    // clip reports time 0, not its length.
    Seconds(0.3);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0);
    EXPECT_EQ(Journal(), (Lines{"start tune 0.8", "stop tune 0.8"}));
    EXPECT_DOUBLE_EQ(backend.Records()[0].time, started);
    EXPECT_NEAR(backend.Records()[1].time - started, 0.5, 1.0 / 60 + 1e-9)
        << "the end is noticed within a frame";
    EXPECT_EQ(backend.ActiveVoiceCount(), 0u);
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
    auto music = Clip("music", 10);
    auto pop = Clip("pop", 0.2);
    source->SetClip(music);
    source->SetLoop(true);
    source->SetVolume(0.5f);
    source->Play();
    // A one-shot's volume is multiplied by the source's: 1.0 x 0.5 is recorded as 0.5, and the
    // later 0.4 x 0.5 as 0.2.
    source->PlayOneShot(*pop, 1.0f);
    // The pops start at 0 and 0.1 s and last 0.2 s, so they end at 0.2 and 0.3 s. The checks below
    // fall at 0.25 and 0.35 s.
    Seconds(0.1);
    source->PlayOneShot(*pop, 0.4f);
    EXPECT_EQ(source->PlayingOneShots(), 2u);
    EXPECT_EQ(backend.ActiveVoiceCount(), 3u);
    Seconds(0.15);  // the first pop is over, the second is not
    EXPECT_EQ(source->PlayingOneShots(), 1u);
    Seconds(0.1);
    EXPECT_EQ(source->PlayingOneShots(), 0u);
    EXPECT_TRUE(source->IsPlaying()) << "one-shots leave the clip alone";
    EXPECT_EQ(Journal(), (Lines{"start music 0.5 loop", "start pop 0.5", "start pop 0.2",
                                "stop pop 0.5", "stop pop 0.2"}));
}

TEST_F(AudioSourceTest, LoopRepeatsUntilSwitchedOffThenFinishesThePass) {
    source->SetClip(Clip("loop", 0.5));
    source->SetLoop(true);
    source->Play();
    Seconds(1.2);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.2, 1e-6) << "third pass, 0.2 s in";
    // Switched off at 1.2 s, the third pass still runs to 1.5 s: playing at 1.45 s, over by 1.55
    // s.
    source->SetLoop(false);
    Seconds(0.25);
    EXPECT_TRUE(source->IsPlaying());
    Seconds(0.1);
    EXPECT_FALSE(source->IsPlaying()) << "the pass that was playing has ended";
    // Wrapping from pass to pass leaves no record. The middle line is the flag being switched off:
    // kind "loop", clip "loop", volume 1 and no trailing loop mark.
    EXPECT_EQ(Journal(), (Lines{"start loop 1 loop", "loop loop 1", "stop loop 1"}));
}

// Sound runs on real time: a stopped game clock does not hold it; only the global pause does.
TEST_F(AudioSourceTest, PlaybackIgnoresTheTimeScaleAndHoldsWhilePaused) {
    auto pop = Clip("pop", 0.3);
    source->SetClip(Clip("tune", 1.0));
    source->Play();
    source->PlayOneShot(*pop);
    world.GetClock().SetTimeScale(0);
    host.StepFrames(6);  // 0.1 s
    EXPECT_NEAR(source->Time(), 0.1, 1e-6);

    engine::Audio::Pause();
    EXPECT_TRUE(engine::Audio::IsPaused());
    // These 120 frames are 2 s, far more than the 0.3 s pop, so a one-shot that kept counting
    // while paused would be gone.
    host.StepFrames(120);
    EXPECT_NEAR(source->Time(), 0.1, 1e-6) << "paused: the position holds";
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->PlayingOneShots(), 1u) << "a paused one-shot does not run out";

    engine::Audio::Resume();
    host.StepFrames(12);  // 0.2 s more: the 0.3 s pop has just run out
    EXPECT_NEAR(source->Time(), 0.3, 1e-6);
    EXPECT_EQ(source->PlayingOneShots(), 0u);
    EXPECT_EQ(Journal(), (Lines{"start tune 1", "start pop 1", "pause", "resume", "stop pop 1"}));
}

TEST_F(AudioSourceTest, VolumeChangesReachWhatIsPlayingAtOnce) {
    auto pop = Clip("pop", 1);
    source->SetClip(Clip("music", 5));
    source->Play();
    source->PlayOneShot(*pop, 0.5f);
    // Dropping the start records leaves only the volume changes in the journal.
    backend.Clear();
    source->SetVolume(0);
    source->SetVolume(1.5f);  // clamped to 1
    EXPECT_FLOAT_EQ(source->Volume(), 1.0f);
    // Each change goes to the clip first, then to the one-shot, which keeps its own 0.5: 0 x 0.5
    // is 0, then 1 x 0.5 is 0.5. Passing through silence loses nothing.
    EXPECT_EQ(Journal(),
              (Lines{"volume music 0", "volume pop 0", "volume music 1", "volume pop 0.5"}));
}

TEST_F(AudioSourceTest, PlayRestartsAndStopEndsEverything) {
    auto pop = Clip("pop", 1);
    source->SetClip(Clip("a", 5));
    source->Play();
    Seconds(0.5);
    source->SetClip(Clip("b", 5));
    EXPECT_NEAR(source->Time(), 0.5, 1e-6) << "a new clip waits for the next Play";
    // Play on a source that is already playing ends the old voice before it starts the new one,
    // hence "stop a" before "start b".
    source->Play();
    EXPECT_NEAR(source->Time(), 0, 1e-6);
    source->PlayOneShot(*pop);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->PlayingOneShots(), 0u);
    EXPECT_EQ(Journal(), (Lines{"start a 1", "stop a 1", "start b 1", "start pop 1", "stop b 1",
                                "stop pop 1"}));
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceSilencesIt) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers; each uses only
        // the argument it needs.
        void (*end)(engine::World&, engine::SceneObject&, AudioSource&);
    };
    const Case cases[] = {
        {"disabled",
         [](engine::World&, engine::SceneObject&, AudioSource& s) { s.SetEnabled(false); }},
        {"deactivated",
         [](engine::World&, engine::SceneObject& o, AudioSource&) { o.SetActive(false); }},
        {"destroyed",
         [](engine::World& w, engine::SceneObject& o, AudioSource&) { w.Destroy(&o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = engine::SceneObject::Create(c.name);
        AudioSource& s = o->AddComponent<AudioSource>();
        engine::SceneObject& live = world.Add(std::move(o));
        auto clip = Clip("music", 5);
        s.SetClip(clip);
        s.Play();
        s.PlayOneShot(*clip);
        // Exactly two voices also shows that the previous case left none behind.
        ASSERT_EQ(backend.ActiveVoiceCount(), 2u);
        c.end(world, live, s);
        // Destruction takes effect at the end of a frame, so one must run before the voices are
        // counted.
        host.StepFrame();
        EXPECT_EQ(backend.ActiveVoiceCount(), 0u);
    }
}

TEST_F(AudioSourceTest, ASourceOutsideTheSceneOrSwitchedOffDoesNotPlay) {
    auto clip = Clip("music", 5);
    // Three ways of being unable to play: a component with no object, one whose object was never
    // added to a world, and a live one that is disabled.
    AudioSource loose;
    loose.SetClip(clip);
    auto tmpl = engine::SceneObject::Create("Template");
    AudioSource& inTemplate = tmpl->AddComponent<AudioSource>();
    inTemplate.SetClip(clip);
    source->SetClip(clip);
    source->SetEnabled(false);

    // The capture must exist before the calls whose warnings it is to hold.
    engine::LogCapture log;
    for (AudioSource* s : {&loose, &inTemplate, source}) {
        s->Play();
        s->PlayOneShot(*clip);
        EXPECT_FALSE(s->IsPlaying());
    }
    // An empty record list covers the one-shots too, and rules out a voice that was started and
    // then cut.
    EXPECT_TRUE(backend.Records().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Template"));
}

// A copy takes the settings, never the voices: the copy's Stop must not cut the original.
TEST_F(AudioSourceTest, InstantiatedCopyTakesSettingsNotPlayback) {
    source->SetClip(Clip("music", 5));
    source->SetVolume(0.3f);
    source->SetLoop(true);
    source->Play();
    // Copied in mid-playback, so any playback state carried over would show in the checks below.
    engine::SceneObject& copy = world.Instantiate(*object);
    AudioSource* other = copy.GetComponent<AudioSource>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Clip(), source->Clip());
    EXPECT_FLOAT_EQ(other->Volume(), 0.3f);
    EXPECT_TRUE(other->Loop());
    EXPECT_FALSE(other->IsPlaying());
    world.Destroy(&copy);
    host.StepFrame();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(backend.ActiveVoiceCount(), 1u);
}

// Without an Audio subsystem sources still keep time (silently) and the pause is a no-op.
TEST(AudioWithoutSubsystem, SourcesPlaySilentlyOnTheRealClock) {
    engine::World world;
    engine::HeadlessHost host{world};
    auto o = engine::SceneObject::Create("Speaker");
    AudioSource& s = o->AddComponent<AudioSource>();
    world.Add(std::move(o));
    s.SetClip(Clip("tune", 0.5));
    s.Play();
    // With no subsystem to act on, the pause changes nothing: the next 15 frames still move the
    // clip on by 0.25 s.
    engine::Audio::Pause();
    EXPECT_FALSE(engine::Audio::IsPaused());
    host.StepFrames(15);
    EXPECT_NEAR(s.Time(), 0.25, 1e-6);
    // 31 frames in all are about 0.517 s, just past the clip's end.
    host.StepFrames(16);
    EXPECT_FALSE(s.IsPlaying());
}

}  // namespace
