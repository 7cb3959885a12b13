/*
 * Answers pointer queries by finding the current world's UiInput anew on each call, so nothing is
 * cached and a change of world takes effect at the next query. A null source turns into false or a
 * zero vector.
 */
#include "engine/Input.h"

#include "engine/World.h"
#include "engine/ui/UiInput.h"

namespace engine {

namespace {
const UiInput* Source() {
    World* world = World::TryCurrent();
    return world ? world->GetSubsystem<UiInput>() : nullptr;
}
}  // namespace

bool Input::GetPointerDown() {
    const UiInput* s = Source();
    return s && s->PointerDown();
}

bool Input::GetPointer() {
    const UiInput* s = Source();
    return s && s->PointerHeld();
}

bool Input::GetPointerUp() {
    const UiInput* s = Source();
    return s && s->PointerUp();
}

Vec2 Input::PointerPosition() {
    const UiInput* s = Source();
    return s ? s->PointerPosition() : Vec2{};
}

Vec2 Input::PointerDelta() {
    const UiInput* s = Source();
    return s ? s->PointerDelta() : Vec2{};
}

}  // namespace engine
