#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/Vec2.h"
#include "engine/WorldRef.h"
#include "ui/ItemData.h"
#include "ui/UI_ItemManager.h"

namespace ui {

// The collection panel: a card per character of both families, on which characters are
// evolved, in a combined view or in a melee and a projectile page.
class UI_UpgradePanel : public engine::Cloneable<UI_UpgradePanel> {
public:
    enum class Tab { Melee = 0, Projectile = 1 };

    // Local x of the tab knob over each page, and how long the pages slide.
    static constexpr float KnobX = 150.0f;
    static constexpr float SlideSeconds = 0.5f;
    static constexpr float PopupSeconds = 0.35f;

    static inline engine::WorldRef<UI_UpgradePanel> Instance;

    engine::Ref<engine::SceneObject> displayCharacters;
    engine::Ref<engine::SceneObject> UpgradePanel;
    engine::Ref<engine::Transform> Popup;
    engine::Ref<engine::Transform> UnlockAllBtn;
    engine::Ref<engine::Transform> Content_All;
    engine::Ref<engine::Transform> Content_Melee;
    engine::Ref<engine::Transform> Content_Projectile;
    engine::Ref<engine::SceneObject> AllCollection;
    engine::Ref<engine::SceneObject> MeleeCollection;
    engine::Ref<engine::SceneObject> ProjectileCollection;
    // Melee and projectile alternating; built by PopulateCollectionData.
    std::vector<ItemData> AllCollectionData;
    std::vector<ItemData> AllMelee;
    std::vector<ItemData> AllProjectile;
    // The cards created so far, per family.
    std::vector<engine::Ref<UI_ItemManager>> PlacedMelee;
    std::vector<engine::Ref<UI_ItemManager>> PlacedProjectile;
    // Not live: every card is a copy of it.
    engine::Ref<UI_ItemManager> ItemTemplate;
    // Evolved models indexed by character ID; null where there is no character.
    std::vector<engine::Ref<engine::SceneObject>> AllModels;
    engine::Ref<engine::SceneObject> NewUnlockedPanel;
    bool IsSetup = false;
    // The sliding knob of the tab selector.
    engine::Ref<engine::Transform> Handle;
    engine::Ref<engine::SceneObject> LeftArrow;
    engine::Ref<engine::SceneObject> RightArrow;
    Tab CurrentTab = Tab::Melee;
    // Cards fill their container in rows of cardColumns from the top, one cell of cardSpacing
    // (canvas units) each.
    engine::Vec2 cardSpacing{300.0f, 330.0f};
    int cardColumns = 3;

    // The combined list: melee j at 2j, projectile j at 2j + 1. Lists of unequal length (which
    // the data forbids) keep the longer one's rest at the end.
    static std::vector<ItemData> Interleave(const std::vector<ItemData>& melee,
                                            const std::vector<ItemData>& projectile);

    void BUTTON_OpenPanel();
    // The combined view, without an opening tween.
    void ShowCollectionPanel();
    // The tabbed view, grown in, with the unlock-all button.
    void ShowPopup();
    void BUTTON_ClosePanel();
    void ResetPanel();
    void BUTTON_SwitchTab();
    // true: the melee page; false: the projectile page.
    void BUTTON_SwitchTabs(bool flag);
    // Evolves every character of both families, without showing a model.
    void UnlockAll();
    void UpdateMeleeTab();
    void UpdateProjectileTab();
    // Promotes the reached cards of a list, and its first card unless it is evolved.
    void InitializeSelection(const std::vector<engine::Ref<UI_ItemManager>>& itemsList);
    // Has the army controller replace the player's placed units of character ID by their
    // stage-2 variant.
    void UpdateSpawnedCharacters(int ID);
    void PopulateCollectionData();

    void OnCreate() override;
    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("displayCharacters", &UI_UpgradePanel::displayCharacters),
            engine::MakeField("UpgradePanel", &UI_UpgradePanel::UpgradePanel),
            engine::MakeField("Popup", &UI_UpgradePanel::Popup),
            engine::MakeField("UnlockAllBtn", &UI_UpgradePanel::UnlockAllBtn),
            engine::MakeField("Content_All", &UI_UpgradePanel::Content_All),
            engine::MakeField("Content_Melee", &UI_UpgradePanel::Content_Melee),
            engine::MakeField("Content_Projectile", &UI_UpgradePanel::Content_Projectile),
            engine::MakeField("AllCollection", &UI_UpgradePanel::AllCollection),
            engine::MakeField("MeleeCollection", &UI_UpgradePanel::MeleeCollection),
            engine::MakeField("ProjectileCollection", &UI_UpgradePanel::ProjectileCollection),
            engine::MakeField("AllCollectionData", &UI_UpgradePanel::AllCollectionData),
            engine::MakeField("AllMelee", &UI_UpgradePanel::AllMelee),
            engine::MakeField("AllProjectile", &UI_UpgradePanel::AllProjectile),
            engine::MakeField("PlacedMelee", &UI_UpgradePanel::PlacedMelee),
            engine::MakeField("PlacedProjectile", &UI_UpgradePanel::PlacedProjectile),
            engine::MakeField("ItemTemplate", &UI_UpgradePanel::ItemTemplate),
            engine::MakeField("AllModels", &UI_UpgradePanel::AllModels),
            engine::MakeField("NewUnlockedPanel", &UI_UpgradePanel::NewUnlockedPanel),
            engine::MakeField("IsSetup", &UI_UpgradePanel::IsSetup),
            engine::MakeField("Handle", &UI_UpgradePanel::Handle),
            engine::MakeField("LeftArrow", &UI_UpgradePanel::LeftArrow),
            engine::MakeField("RightArrow", &UI_UpgradePanel::RightArrow),
            engine::MakeField("CurrentTab", &UI_UpgradePanel::CurrentTab),
            engine::MakeField("cardSpacing", &UI_UpgradePanel::cardSpacing),
            engine::MakeField("cardColumns", &UI_UpgradePanel::cardColumns)};
    }

private:
    enum class Evolved { Melee, Projectile, CombinedMelee, CombinedProjectile };

    void SetupMeleeTab();
    void SetupProjectileTab();
    void SetupCollection();
    void InitializeCollectionItems();
    void InitializeCollection();
    void ShowUnlockAllBtn();
    // Hands the rotating display the characters the player has: evolved, reached by a merge,
    // or the first of a family (bought from the start).
    void ShowOwnedCharacters();
    void ShowNewUnlockedPanel(int ID);
    void SetupTab();
    void InitializeTab();
    void SwitchToMelee();
    void SwitchToProjectile();
    void ClosePopup();

    // A card copied from the template under `parent` and filled from `data`; null without a
    // template.
    UI_ItemManager* CreateCard(const ItemData& data, engine::Transform& parent);
    void OnCardEvolved(Evolved kind, int ID);
    void RefreshFamily(const std::vector<engine::Ref<UI_ItemManager>>& cards);

    engine::Vec3 m_meleeContentTop;
    bool m_meleeContentTopKnown = false;
};

}  // namespace ui
