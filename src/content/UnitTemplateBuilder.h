#pragma once

#include <memory>
#include <vector>

#include "battle/Toys.h"
#include "content/UnitCatalogueData.h"
#include "engine/SceneObject.h"

namespace content {

// Turns the catalogue's recipes into unit templates (stage 1 and stage 2 of every level) and
// the catalogue entries that point at them. The templates are owned here, outside any scene.
class UnitTemplateBuilder {
public:
    struct Catalogue {
        std::vector<battle::Toys> melee;
        std::vector<battle::Toys> projectile;
        std::vector<battle::Toys> bosses;
    };

    explicit UnitTemplateBuilder(const UnitCatalogueData& data) : m_data(data) {}

    Catalogue Build();
    // Every template built, for the owner to keep alive.
    std::vector<std::unique_ptr<engine::SceneObject>> TakeTemplates() {
        return std::move(m_templates);
    }

    // Identity of a character: melee level k is k, projectile level k is 10 + k.
    static int Identity(bool projectile, int level) { return projectile ? 10 + level : level; }
    static constexpr int BossIdentityBase = 100;

private:
    battle::Toys MakeEntry(const UnitRecipe& r, bool projectile, int identity);
    engine::SceneObject& MakeUnit(const UnitRecipe& r, bool projectile, int identity, int stage);
    engine::SceneObject& MakeProjectile(const UnitRecipe& r);
    engine::SceneObject& MakeImpact(const engine::Color& color);

    const UnitCatalogueData& m_data;
    std::vector<std::unique_ptr<engine::SceneObject>> m_templates;
};

}  // namespace content
