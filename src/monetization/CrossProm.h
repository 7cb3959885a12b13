#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace monetization {

// A cross-promotion button for another app: its name, and an icon that changes with a short
// punch every 2.3 seconds; a tap reports the click and opens the app's address. Hidden for
// players who removed ads.
class CrossProm : public engine::Cloneable<CrossProm> {
public:
    std::string Name;
    // Shows Name.
    engine::Ref<engine::Text> Txt;
    // The sprites shown in turn.
    std::vector<std::string> IconsSp;
    engine::Ref<engine::Image> icon;
    // The index of the next icon.
    int32_t i = 0;
    std::string URL;
    // The whole widget, shown or hidden as one.
    engine::Ref<engine::SceneObject> Popup;

    // Reports the click and opens URL; bound to the widget's button.
    void promoClick();

    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Name", &CrossProm::Name),
                          engine::MakeField("Txt", &CrossProm::Txt),
                          engine::MakeField("IconsSp", &CrossProm::IconsSp),
                          engine::MakeField("icon", &CrossProm::icon),
                          engine::MakeField("i", &CrossProm::i),
                          engine::MakeField("URL", &CrossProm::URL),
                          engine::MakeField("Popup", &CrossProm::Popup)};
    }

private:
    void NextIcon();
};

}  // namespace monetization
