/*
 * Finds a button by the tail of its object's path and clicks it as a pointer would, through
 * Button::Click. The search collects matches first and clicks only after it has ended, so onClick
 * handlers never run during the walk over the world's objects. Each failure goes through Fail,
 * which logs the reason and returns it.
 */
#include "engine/ui/ButtonPresser.h"

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Printable.h"
#include "engine/World.h"
#include "engine/ui/Button.h"

namespace engine {

namespace {

// Keeps empty parts, which the caller rejects: "A//B" gives "A", "" and "B", and an empty path
// gives one empty part. The views point into the caller's characters, which must outlive the
// result.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    while (true) {
        size_t slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            return parts;
        }
        path = path.substr(slash + 1);
    }
}

// Whether the object's name and its ancestors' names end with the given elements.
bool PathEndsWith(const SceneObject& object, const std::vector<std::string_view>& parts) {
    // Compares from the object upwards: for "Menu/OK" the object must be named OK and its parent
    // Menu. Ancestors above that are ignored, while running out of them early is a mismatch.
    const SceneObject* o = &object;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!o || o->Name() != *it) {
            return false;
        }
        o = o->Parent();
    }
    return true;
}

std::string PathOf(const SceneObject& object) {
    std::string path = object.Name();
    for (const SceneObject* p = object.Parent(); p; p = p->Parent()) {
        path = p->Name() + "/" + path;
    }
    return path;
}

Status Fail(std::string reason) {
    Log::Warning(reason);
    return Error{std::move(reason)};
}

}  // namespace

Status ButtonPresser::PressButtonByName(World& world, std::string_view name) {
    // As a frame's input would: a scene loaded since the last frame has started.
    world.StartPending();
    std::vector<std::string_view> parts = SplitPath(name);
    for (std::string_view part : parts) {
        if (part.empty()) {
            return Fail("Cannot press button '" + Printable(name) + "': empty name in the path");
        }
    }
    std::vector<Button*> active;
    int inactive = 0;
    world.ForEachLiveObject([&](SceneObject& o) {
        if (!PathEndsWith(o, parts)) {
            return;
        }
        // Each Button counts, so two on one active object already make the name ambiguous.
        for (Button* b : o.GetComponents<Button>()) {
            if (o.ActiveInHierarchy()) {
                active.push_back(b);
            } else {
                // Counted only to choose between "is not active" and "No button named" below.
                ++inactive;
            }
        }
    });
    // The name comes from a script or a tester: echoed escaped and cut.
    std::string quoted = "'" + Printable(name) + "'";
    if (active.empty()) {
        return Fail(inactive > 0 ? "Button " + quoted + " is not active"
                                 : "No button named " + quoted);
    }
    if (active.size() > 1) {
        std::string paths;
        for (const Button* b : active) {
            paths += (paths.empty() ? "'" : ", '") + PathOf(b->GetSceneObject()) + "'";
        }
        return Fail("Button name " + quoted + " is ambiguous: " + paths +
                    "; name it with its parent as Parent/NAME");
    }
    Button& button = *active.front();
    // The match is known to be active, so a refusal here means that it is not interactable.
    if (!button.Click()) {
        return Fail("Button " + quoted + " is not interactable");
    }
    return Status::Success();
}

}  // namespace engine
