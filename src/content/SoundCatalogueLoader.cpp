/*
 * Turns a parsed sound document into checked synthesis recipes, two source volumes and a catalogue
 * whose entries share clips. Load reads the recipes first, because catalogue entries refer to them
 * by name, and turns each name into an index into the recipe list. Only when every entry has
 * passed are clips synthesized and handed out through those indices. The helpers each read one
 * kind of node or field and report a bad value through Fail, which stops the load, so a caller
 * never gets a half-checked catalogue.
 */
#include "content/SoundCatalogueLoader.h"

#include <algorithm>
#include <initializer_list>
#include <sstream>

#include "engine/audio/AudioSynth.h"

namespace content {

namespace {

// The match is exact and case-sensitive, so "Sine" is refused. Nothing is returned after the loop
// because Fail does not come back.
engine::Waveform Wave(const engine::DataNode& node) {
    static const std::pair<const char*, engine::Waveform> Names[] = {
        {"sine", engine::Waveform::Sine},   {"square", engine::Waveform::Square},
        {"saw", engine::Waveform::Saw},     {"triangle", engine::Waveform::Triangle},
        {"noise", engine::Waveform::Noise},
    };
    std::string name = node.String("wave");
    for (const auto& [n, wave] : Names) {
        if (name == n) {
            return wave;
        }
    }
    node.Fail("wave", "unknown wave '" + name + "' (sine, square, saw, triangle or noise)");
}

engine::SynthEnvelope Envelope(const engine::DataNode& owner) {
    engine::SynthEnvelope e;
    if (!owner.Has("envelope")) {
        return e;
    }
    engine::DataNode n = owner.Child("envelope");
    n.AllowOnly({"attack", "decay", "sustain", "release"});
    e.attack = n.Has("attack") ? n.FloatIn("attack", 0, 10) : e.attack;
    e.decay = n.Has("decay") ? n.FloatIn("decay", 0, 10) : e.decay;
    e.sustain = n.Has("sustain") ? n.FloatIn("sustain", 0, 1) : e.sustain;
    e.release = n.Has("release") ? n.FloatIn("release", 0, 10) : e.release;
    return e;
}

// The fallback is returned without a range check. Callers use this to pass a value the file itself
// could not hold, as a mark that the field was absent.
float OptionalFloat(const engine::DataNode& n, const std::string& key, float min, float max,
                    float fallback) {
    return n.Has(key) ? n.FloatIn(key, min, max) : fallback;
}

engine::SynthTone Tone(const engine::DataNode& n) {
    n.AllowOnly({"wave", "frequency", "glideTo", "start", "length", "gain", "envelope"});
    engine::SynthTone t;
    t.wave = Wave(n);
    t.frequency = n.FloatIn("frequency", 20, 20000);
    // 0 lies outside the allowed 20 to 20000, so here it can only mean that no glide was given.
    t.glideTo = OptionalFloat(n, "glideTo", 20, 20000, 0);
    t.start = OptionalFloat(n, "start", 0, 60, 0);
    t.length = n.FloatIn("length", 0.001f, 30);
    t.gain = OptionalFloat(n, "gain", 0, 1, 1);
    t.envelope = Envelope(n);
    return t;
}

std::vector<engine::SynthTone> Phrase(const engine::DataNode& n) {
    n.AllowOnly({"wave", "tempo", "start", "gain", "hold", "envelope", "notes"});
    engine::SynthPhrase p;
    p.wave = Wave(n);
    p.tempo = n.FloatIn("tempo", 20, 600);
    p.start = OptionalFloat(n, "start", 0, 60, 0);
    p.gain = OptionalFloat(n, "gain", 0, 1, p.gain);
    p.hold = OptionalFloat(n, "hold", 0.05f, 1, p.hold);
    p.envelope = Envelope(n);
    p.notes = n.String("notes");
    // The numeric fields have passed their range checks by now, so a failure here is reported
    // against the notes text.
    engine::Result<std::vector<engine::SynthTone>> tones = engine::AudioSynth::PhraseTones(p);
    if (!tones) {
        n.Fail("notes", tones.ErrorMessage());
    }
    return std::move(*tones);
}

// Walks the enum by number from BG to merge and compares printed names. The values between the two
// must therefore stay contiguous, and a kind placed outside them would not be recognised in the
// file.
services::SoundType SoundKind(const engine::DataNode& entry) {
    std::string name = entry.String("Type");
    for (int v = static_cast<int>(services::SoundType::BG);
         v <= static_cast<int>(services::SoundType::merge); ++v) {
        auto type = static_cast<services::SoundType>(v);
        if (name == services::SoundTypeName(type)) {
            return type;
        }
    }
    entry.Fail("Type", "unknown sound kind '" + name + "'");
}

// The volume is 1 when the section, the source or its field is absent. Both source names are
// allowed on every call, since each call reads just one of them.
float SourceVolume(const engine::DataNode& root, const char* source) {
    if (!root.Has("sources")) {
        return 1;
    }
    engine::DataNode sources = root.Child("sources");
    sources.AllowOnly({"OneShotSound", "BgSound"});
    if (!sources.Has(source)) {
        return 1;
    }
    engine::DataNode s = sources.Child(source);
    s.AllowOnly({"volume"});
    return OptionalFloat(s, "volume", 0, 1, 1);
}
}  // namespace

// The recipe's index is used directly on clips, so this is meant for a catalogue whose clips were
// made. An unknown name gives null.
std::shared_ptr<const engine::AudioClip> SoundCatalogueLoader::Catalogue::Clip(
    const std::string& name) const {
    for (size_t i = 0; i < recipes.size(); ++i) {
        if (recipes[i].name == name) {
            return clips[i];
        }
    }
    return nullptr;
}

engine::SynthRecipe SoundCatalogueLoader::LoadRecipe(const std::string& name,
                                                     const engine::DataNode& node) {
    node.AllowOnly({"length", "gain", "loop", "tones", "phrases"});
    engine::SynthRecipe r;
    r.name = name;
    // 0 is below the smallest length the file may give, so from here on it stands for "no length
    // given".
    r.length = OptionalFloat(node, "length", 0.01f, 60, 0);
    r.gain = OptionalFloat(node, "gain", 0, 1, 1);
    r.loop = node.BoolOr("loop", false);
    if (r.loop && r.length <= 0) {
        node.Fail("loop", "a looping recipe needs its length, or it could not repeat in time");
    }
    if (node.Has("tones")) {
        for (const engine::DataNode& t : node.Array("tones")) {
            r.tones.push_back(Tone(t));
        }
    }
    if (node.Has("phrases")) {
        // A phrase is expanded into plain tones behind those already read, so the checks below
        // cover both kinds alike.
        for (const engine::DataNode& p : node.Array("phrases")) {
            std::vector<engine::SynthTone> tones = Phrase(p);
            r.tones.insert(r.tones.end(), tones.begin(), tones.end());
        }
    }
    // Reached for empty arrays as well as for absent fields.
    if (r.tones.empty()) {
        node.Fail("needs at least one tone or phrase");
    }
    if (r.length > 0) {
        for (size_t i = 0; i < r.tones.size(); ++i) {
            // A start equal to the length fails too: with length 2, a tone at 2 is refused, while
            // one at 1.9 passes however long it lasts.
            if (r.tones[i].start >= r.length) {
                std::ostringstream why;
                why << "is " << r.length << " s, but a tone starts at " << r.tones[i].start << " s";
                node.Fail("length", why.str());
            }
        }
    }
    return r;
}

SoundCatalogueLoader::Catalogue SoundCatalogueLoader::Load(const engine::DataNode& root,
                                                           bool makeClips) {
    root.AllowOnly({"recipes", "sources", "soundData"});
    Catalogue c;
    engine::DataNode recipes = root.Child("recipes");
    for (const auto& item : recipes.Json().items()) {
        if (item.key().empty()) {
            recipes.Fail("a recipe needs a name");
        }
        c.recipes.push_back(LoadRecipe(item.key(), recipes.Child(item.key())));
    }
    c.oneShotVolume = SourceVolume(root, "OneShotSound");
    c.bgVolume = SourceVolume(root, "BgSound");
    // Entries name their clips by recipe; every name is checked before anything is made.
    std::vector<std::vector<size_t>> entryClips;
    for (const engine::DataNode& e : root.Array("soundData")) {
        e.AllowOnly({"Type", "clip"});
        services::SoundClass entry;
        entry.Type = SoundKind(e);
        // One index list is added per entry, in step with soundData, so entryClips[i] belongs to
        // soundData[i].
        std::vector<size_t>& indices = entryClips.emplace_back();
        for (const engine::DataNode& name : e.Array("clip")) {
            if (!name.Json().is_string()) {
                name.Fail("expected the name of a recipe");
            }
            const std::string recipe = name.Json().get<std::string>();
            // The position is kept rather than the name because clips are later made in recipe
            // order: the third recipe gives index 2 and so clips[2].
            auto it = std::find_if(c.recipes.begin(), c.recipes.end(),
                                   [&](const engine::SynthRecipe& r) { return r.name == recipe; });
            if (it == c.recipes.end()) {
                name.Fail("no recipe named '" + recipe + "'");
            }
            indices.push_back(static_cast<size_t>(it - c.recipes.begin()));
        }
        if (indices.empty()) {
            e.Fail("clip", "an entry needs at least one clip");
        }
        c.soundData.push_back(std::move(entry));
    }
    if (!makeClips) {
        return c;
    }
    // Every recipe gets a clip, used by an entry or not. Skipping one would shift the later clips
    // away from their recipes' indices.
    for (const engine::SynthRecipe& r : c.recipes) {
        c.clips.push_back(
            std::make_shared<const engine::AudioClip>(engine::AudioSynth::Prepare(r)));
    }
    for (size_t i = 0; i < c.soundData.size(); ++i) {
        // Copies the shared pointer, so entries naming the same recipe play one clip. A name
        // repeated within an entry stays in its list twice.
        for (size_t clip : entryClips[i]) {
            c.soundData[i].clip.push_back(c.clips[clip]);
        }
    }
    return c;
}

}  // namespace content
