/*
 * Keeps layer names and a 32 by 32 collision matrix in a table held by the current WorldContext,
 * so a call reads or changes the table of whichever world is current. Layer numbers are checked
 * against 0..31 before they index a row or shift a bit. A change to the matrix raises a revision
 * counter, which the physics compares with its own copy to learn when its pairs must be filtered
 * again.
 */
#include "engine/physics/PhysicsLayers.h"

#include <array>
#include <cstdint>

#include "engine/Log.h"
#include "engine/WorldContext.h"

namespace engine {

namespace {

struct LayerTable {
    std::array<std::string, PhysicsLayers::Count> names;
    // Bit b of collides[a]: layers a and b collide.
    std::array<uint32_t, PhysicsLayers::Count> collides;
    unsigned revision = 0;
    LayerTable() { Reset(); }
    void Reset() {
        names.fill({});
        names[0] = "Default";
        collides.fill(~0u);
        // Counts on instead of restarting, so a reader that holds an older revision sees the reset
        // as a change.
        ++revision;
    }
};

LayerTable& Table() {
    return WorldContext::Current().Get<LayerTable>();
}

bool Valid(int layer) {
    return layer >= 0 && layer < PhysicsLayers::Count;
}

}  // namespace

int PhysicsLayers::NameToLayer(std::string_view name) {
    // Layers without a name hold an empty string, so an empty name would otherwise match the first
    // of them.
    if (name.empty()) {
        return -1;
    }
    const LayerTable& t = Table();
    for (int i = 0; i < Count; ++i) {
        if (t.names[static_cast<size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

std::string PhysicsLayers::LayerToName(int layer) {
    return Valid(layer) ? Table().names[static_cast<size_t>(layer)] : std::string();
}

int PhysicsLayers::Mask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names) {
        int layer = NameToLayer(name);
        if (layer < 0) {
            Log::Warning("Physics layer '" + std::string(name) + "' is not defined");
            continue;
        }
        mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

void PhysicsLayers::Define(int layer, std::string name) {
    if (!Valid(layer)) {
        Log::Error("Physics layer " + std::to_string(layer) + " is out of range 0..31");
        return;
    }
    Table().names[static_cast<size_t>(layer)] = std::move(name);
}

void PhysicsLayers::SetCollision(int a, int b, bool collide) {
    if (!Valid(a) || !Valid(b)) {
        Log::Error("Physics layer pair " + std::to_string(a) + ", " + std::to_string(b) +
                   " is out of range 0..31");
        return;
    }
    LayerTable& t = Table();
    auto set = [&](int row, int bit) {
        uint32_t m = 1u << bit;
        uint32_t& r = t.collides[static_cast<size_t>(row)];
        uint32_t was = r;
        r = collide ? (r | m) : (r & ~m);
        // Only a real flip counts: setting a pair to what it already is causes no new filtering,
        // and when a equals b the second call finds the bit already done.
        if (r != was) {
            ++t.revision;
        }
    };
    set(a, b);
    set(b, a);
}

bool PhysicsLayers::Collides(int a, int b) {
    if (!Valid(a) || !Valid(b)) {
        return false;
    }
    return ((Table().collides[static_cast<size_t>(a)] >> b) & 1u) != 0;
}

void PhysicsLayers::Reset() {
    Table().Reset();
}

unsigned PhysicsLayers::Revision() {
    return Table().revision;
}

}  // namespace engine
