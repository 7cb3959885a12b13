/*
 * Checks which clips the sound manager starts, how loud and how often, by recording what reaches
 * the audio backend instead of playing it. The fixture's build list creates a manager with a
 * one-shot source and a looping music source on each load, and two event recorders note the cues
 * it announces. A test first adjusts the catalogue or preferences if it needs to, then calls
 * Start, then sends requests and steps frames so that an entry's lockout can run out. Results are
 * read from the backend records and from the recorded cues, which should agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/EventRecorder.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "services/SoundManager.h"

namespace {

using engine::AudioClip;
using engine::RecordingAudioBackend;
using services::SoundClass;
using services::SoundManager;
using services::SoundType;

using ClipPtr = std::shared_ptr<const AudioClip>;
using Names = std::vector<std::string>;

// Makes a clip of constant samples whose length follows from the sample rate. The content is
// irrelevant to the tests; the name identifies the clip in the backend's records, and the length
// matters for the music.
ClipPtr Clip(const std::string& name, double seconds = 0.3) {
    size_t n = static_cast<size_t>(seconds * AudioClip::SampleRate);
    return std::make_shared<const AudioClip>(name, std::vector<float>(n, 0.25f));
}

// A one-scene world whose scene brings a sound manager with its two sources, as every load
// of the gameplay scene does; audio goes to a recorder.
struct SoundManagerTest : ::testing::Test {
    engine::World world;
    engine::HeadlessHost host{world};
    // Refers to the recorder that the world's audio subsystem owns. The cast holds because that
    // very type is passed in on the same line, and world must be declared first because this
    // initialiser uses it.
    RecordingAudioBackend& backend = static_cast<RecordingAudioBackend&>(
        world.AddSubsystem<engine::Audio>(std::make_unique<RecordingAudioBackend>()).GetBackend());
    ClipPtr music = Clip("music", 8);
    // Copied into each manager as it is built, so a test that wants other sounds must replace it
    // before Start. Exposion appears as two separate entries, each with a lockout of its own,
    // unlike one entry holding two clips.
    std::vector<SoundClass> catalogue = {
        {SoundType::BG, {music}},
        {SoundType::Hit, {Clip("hit")}},
        {SoundType::Exposion, {Clip("boomA")}},
        {SoundType::Exposion, {Clip("boomB")}},
        {SoundType::Sucess, {Clip("jingle", 2)}},
        {SoundType::BtnClick, {Clip("click", 0.05)}},
    };
    int loads = 0;
    // What the manager told of, from its creation on.
    engine::EventRecorder<SoundManager::Cue> played;
    engine::EventRecorder<SoundManager::Cue> requested;

    // Only registers the scene. Loading is left to Start so that a test can still change the
    // catalogue or the stored sound setting beforehand.
    void SetUp() override {
        world.SetBuildList({{"Gameplay", [this](engine::Scene& scene) {
                                 ++loads;
                                 scene.AddRoot(MakeManager());
                             }}});
    }

    // The recorders are attached after the load and before the first full frame. The music test
    // depends on this, as it expects the opening BG cue among the recorded values.
    void Start() {
        ASSERT_TRUE(world.LoadSceneNow(0));
        if (SoundManager* manager = SoundManager::Instance.Get()) {
            played.Follow(manager, &SoundManager::played);
            requested.Follow(manager, &SoundManager::requested);
        }
        host.StepFrame();
        ASSERT_TRUE(SoundManager::Instance);
    }

    // Both sources sit on the manager's own object, so removing a duplicate manager's object
    // removes its sources too. Only the music source loops.
    std::unique_ptr<engine::SceneObject> MakeManager() {
        auto root = engine::SceneObject::Create("SoundManager");
        auto& manager = root->AddComponent<SoundManager>();
        auto& oneShot = root->AddComponent<engine::AudioSource>();
        auto& bg = root->AddComponent<engine::AudioSource>();
        bg.SetLoop(true);
        manager.soundData = catalogue;
        manager.OneShotSound = &oneShot;
        manager.BgSound = &bg;
        return root;
    }

    SoundManager& Manager() { return *SoundManager::Instance; }

    // Clip names of every voice started, in order.
    Names Started(const std::string& except = "music") const {
        Names out;
        for (const auto& r : backend.Records()) {
            if (r.kind == RecordingAudioBackend::Kind::Start && r.clip != except) {
                out.push_back(r.clip);
            }
        }
        return out;
    }

    int Managers() {
        int n = 0;
        world.ForEachLiveObject([&](engine::SceneObject& o) {
            n += static_cast<int>(o.GetComponents<SoundManager>().size());
        });
        return n;
    }
};

// Requests at frame offsets (1/60 s each) against a catalogue with one Hit entry and two
// Exposion entries; an entry is blocked for 0.1 s after each cue, the earlier entry first.
TEST_F(SoundManagerTest, EachEntryPlaysAtMostOneCueATenthOfASecond) {
    struct Case {
        const char* name;
        SoundType type;
        std::vector<int> frames;  // frame of each request, counted from the first
        Names played;
    };
    const std::vector<Case> cases = {
        {"a second request 0.05 s later is dropped; one 0.12 s later plays",
         SoundType::Hit,
         {0, 3, 7},
         {"hit", "hit"}},
        {"0.083 s is still blocked", SoundType::Hit, {0, 5}, {"hit"}},
        {"a burst in one frame plays once", SoundType::Hit, {0, 0, 0, 0}, {"hit"}},
        {"two entries of a kind: two cues at once, the first entry first",
         SoundType::Exposion,
         {0, 0, 0},
         {"boomA", "boomB"}},
        {"both entries free again after the lockout",
         SoundType::Exposion,
         {0, 0, 7, 7, 7},
         {"boomA", "boomB", "boomA", "boomB"}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.Clear();
        // The recorder keeps the cues of earlier cases and of the start-up music, so only the
        // growth from here on is compared. The backend's records are cleared instead.
        size_t before = played.Values().size();
        int frame = 0;
        for (int at : c.frames) {
            // Offsets count from the first request, so only the difference is stepped; equal
            // offsets step nothing and land in the same frame. For {0, 3, 7} it steps 0, 3 and 4
            // frames. The request at 7 is 0.117 s after the cue at 0 and plays, although it is
            // only 0.067 s after the dropped one: a dropped request does not extend the lockout.
            host.StepFrames(at - frame);
            frame = at;
            Manager().PlayOnShot(c.type, 1);
        }
        EXPECT_EQ(Started(), c.played);
        EXPECT_EQ(played.Values().size() - before, c.played.size());
        host.StepFrames(10);  // every entry free for the next case
    }
}

TEST_F(SoundManagerTest, VolumeIsTheRequestTimesTheSoundSetting) {
    struct Case {
        const char* name;
        int soundVolume;  // -1: never set
        SoundType type;
        float vol;
        float expected;
    };
    const Case cases[] = {
        {"fresh install plays at full volume", -1, SoundType::BtnClick, 1, 1},
        {"the level-complete cue at 70 %", 1, SoundType::Sucess, 0.7f, 0.7f},
        {"sound off: played silently", 0, SoundType::Hit, 1, 0},
        {"sound off mutes the level-complete cue too", 0, SoundType::Sucess, 0.7f, 0},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unset case must stay first in the table: the cases share one world, and once a value
        // is stored a later case would no longer see a fresh install.
        if (c.soundVolume >= 0) {
            world.Prefs().SetInt("SoundVolume", c.soundVolume);
        }
        backend.Clear();
        Manager().PlayOnShot(c.type, c.vol);
        ASSERT_EQ(backend.Records().size(), 1u);
        EXPECT_FLOAT_EQ(backend.Records()[0].volume, c.expected);
        EXPECT_EQ(played.Values().back().type, c.type);
        EXPECT_FLOAT_EQ(played.Values().back().volume, c.expected);
        EXPECT_DOUBLE_EQ(played.Values().back().time, world.GetClock().Time());

        Manager().PlayOnShot(c.type, c.vol);
        EXPECT_EQ(backend.Records().size(), 1u) << "a silent cue blocks its entry all the same";
        // Ten frames are about 0.167 s, longer than the 0.1 s lockout, so Hit and Sucess can be
        // used again by later cases.
        host.StepFrames(10);
    }
}

TEST_F(SoundManagerTest, AKindWithoutAnEntryDoesNothingAndTellsNobody) {
    Start();
    // Takes the seed's first number as a reference and seeds again. Any draw made by the calls
    // below would shift the sequence, and the comparison at the end would fail.
    engine::Random::Seed(3);
    uint32_t next = engine::Random::NextU32();
    engine::Random::Seed(3);
    size_t before = played.Values().size();
    backend.Clear();
    engine::LogCapture log;

    Manager().PlayOnShot(SoundType::Laser, 1);
    Manager().PlayBG(SoundType::Spark, 1);

    EXPECT_EQ(played.Values().size(), before);
    EXPECT_TRUE(backend.Records().empty());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(engine::Random::NextU32(), next) << "no variant was drawn";
    // The Spark request came after the Laser one, so Laser still being last also shows that PlayBG
    // adds nothing to this recorder.
    EXPECT_EQ(requested.Values().back().type, SoundType::Laser) << "the request is noted";
}

// The variant is drawn with the game's random source: the same seed picks the same clips.
TEST_F(SoundManagerTest, VariantsAreDrawnFromTheGamesRandomSource) {
    catalogue = {{SoundType::Hit, {Clip("h0"), Clip("h1"), Clip("h2")}}};
    Start();
    // Seeded after Start, so nothing drawn during start-up can shift the sequence. The expected
    // names are drawn first, then the same seed is set again for the manager.
    engine::Random::Seed(11);
    Names expected;
    for (int i = 0; i < 24; ++i) {
        expected.push_back("h" + std::to_string(engine::Random::Range(0, 3)));
    }
    engine::Random::Seed(11);
    for (int i = 0; i < 24; ++i) {
        Manager().PlayOnShot(SoundType::Hit, 1);
        // Seven frames are about 0.117 s, just past the lockout. Each request therefore plays and
        // takes one draw; a blocked one would put the two sequences out of step.
        host.StepFrames(7);
    }
    EXPECT_EQ(Started(), expected);
    // Makes sure the seed yields all three variants, as a sequence stuck on one clip would prove
    // little about the drawing.
    for (const char* v : {"h0", "h1", "h2"}) {
        EXPECT_NE(std::find(expected.begin(), expected.end(), v), expected.end()) << v;
    }
}

// The first manager starts the music before its first frame; reloads bring duplicates that
// remove themselves, so the music plays on, started once.
TEST_F(SoundManagerTest, MusicLoopsAndSurvivesReloadsStartedOnce) {
    Start();
    SoundManager* first = &Manager();
    engine::AudioSource* bg = first->BgSound.Get();
    ASSERT_NE(bg, nullptr);
    EXPECT_TRUE(bg->IsPlaying());
    EXPECT_TRUE(bg->Loop());
    EXPECT_EQ(bg->Clip(), music);
    EXPECT_EQ(Started(""), (Names{"music"}));

    // Three reloads on top of the first load give the four loads expected below. The two frames
    // after each let the duplicate remove itself.
    for (int i = 0; i < 3; ++i) {
        world.ReloadActiveScene();
        host.StepFrames(2);
    }
    EXPECT_EQ(loads, 4);
    EXPECT_EQ(&Manager(), first);
    EXPECT_EQ(Managers(), 1);
    host.StepFrames(9 * 60);  // past the end of the 8 s clip
    EXPECT_TRUE(bg->IsPlaying());
    // Still a single start record after the clip's end, so looping carries on with the same voice
    // and does not start a new one.
    EXPECT_EQ(Started(""), (Names{"music"}));
    EXPECT_EQ(backend.ActiveVoiceCount(), 1u);
    int bgCues = 0;
    for (const auto& cue : played.Values()) {
        bgCues += cue.type == SoundType::BG;
    }
    EXPECT_EQ(bgCues, 1);

    // The settings panel silences the running music through the source's volume.
    backend.Clear();
    // Each change on the playing source reaches the backend as one record, in order, without
    // restarting the clip.
    bg->SetVolume(0);
    bg->SetVolume(1);
    ASSERT_EQ(backend.Records().size(), 2u);
    EXPECT_EQ(backend.Records()[0].volume, 0);
    EXPECT_EQ(backend.Records()[1].volume, 1);

    Manager().StopBG();
    EXPECT_FALSE(bg->IsPlaying());
    EXPECT_EQ(backend.ActiveVoiceCount(), 0u);
}

TEST_F(SoundManagerTest, MusicStartsAtTheSoundSetting) {
    // Stored before Start because the music begins during start-up. At volume 0 the voice is still
    // started and looping, so it can be made audible later through the source's volume.
    world.Prefs().SetInt("SoundVolume", 0);
    Start();
    ASSERT_EQ(backend.Records().size(), 1u);
    EXPECT_EQ(backend.Records()[0].clip, "music");
    EXPECT_EQ(backend.Records()[0].volume, 0);
    EXPECT_TRUE(backend.Records()[0].loop);
}

// A later manager destroys its whole scene object, other components and children included,
// and neither registers nor plays.
TEST_F(SoundManagerTest, ALaterManagerRemovesItsOwnObject) {
    Start();
    SoundManager* first = &Manager();
    auto duplicate = MakeManager();
    // These handles test false once their object is destroyed, which is what the checks below
    // read. They can be taken before the move, since moving the unique_ptr hands over ownership
    // without relocating the object.
    engine::Ref<engine::SceneObject> child =
        &duplicate->AddChild(engine::SceneObject::Create("Child"));
    engine::Ref<engine::SceneObject> object = &world.Add(std::move(duplicate));
    EXPECT_EQ(&Manager(), first);
    host.StepFrame();
    EXPECT_FALSE(object);
    EXPECT_FALSE(child);
    EXPECT_EQ(Managers(), 1);
    EXPECT_EQ(Started(""), (Names{"music"})) << "the duplicate started no music";
}

}  // namespace
