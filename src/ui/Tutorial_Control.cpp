#include "ui/Tutorial_Control.h"

namespace ui {

void Tutorial_Control::Setup() { ++m_setupCount; }

}  // namespace ui
