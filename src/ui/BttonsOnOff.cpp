/*
 * Sets the image's sprite name from the toggle's state.
 */
#include "ui/BttonsOnOff.h"

namespace ui {

void BttonsOnOff::Show(bool on) const {
    if (engine::Image* image = btn.Get()) {
        image->sprite = on ? OnState : OffState;
    }
}

}  // namespace ui
