#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// Named layers 0..31 and the matrix of which layer pairs collide, one table per world; the
// host fills it from the game data.
class PhysicsLayers {
public:
    static constexpr int Count = 32;
    static constexpr int AllLayers = -1;

    // -1 when unknown.
    static int NameToLayer(std::string_view name);
    // Empty for a layer with no name.
    static std::string LayerToName(int layer);
    // Bit mask of the named layers; unknown names are skipped with a log line.
    static int Mask(std::initializer_list<std::string_view> names);

    // Layer 0 is "Default".
    static void Define(int layer, std::string name);
    // Symmetric; by default every pair collides.
    static void SetCollision(int a, int b, bool collide);
    static bool Collides(int a, int b);
    // Back to "Default" only, every pair colliding.
    static void Reset();
    // Changes whenever the matrix does, so the physics knows to filter its pairs again.
    static unsigned Revision();
};

}  // namespace engine
