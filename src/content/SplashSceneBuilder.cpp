/*
 * Builds the splash object tree from data, then points the SplashManager at objects inside it. The
 * tree has to be complete before the wiring starts, because each reference is found by looking up
 * an object name under the root. A bad name or missing component ends the build with a data error,
 * so no partly wired root is returned. For a live scene, a second root with the performance
 * handler is added after the splash.
 */
#include "content/SplashSceneBuilder.h"

#include <string>

#include "content/GameContent.h"
#include "content/NodeBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/PerformanceHandler.h"
#include "services/SplashManager.h"

namespace content {

namespace {
using engine::SceneObject;

// Works in two steps: the manager's field gives an object name, and that name is then looked up
// under root. The key is thus a field of the manager, not the object's own name.
SceneObject& Named(SceneObject& root, const engine::DataNode& manager, const std::string& key) {
    return NodeBuilder::Require(root, manager.String(key), manager);
}

template <class T>
T& NamedComponent(SceneObject& root, const engine::DataNode& manager, const std::string& key) {
    SceneObject& o = Named(root, manager, key);
    // The error names both the manager's field and the object it led to, since the two names may
    // differ.
    T* c = o.GetComponent<T>();
    if (!c) {
        manager.Fail(key, "the object '" + o.Name() + "' lacks the component it needs");
    }
    return *c;
}
}  // namespace

std::unique_ptr<SceneObject> SplashSceneBuilder::BuildRoot(const engine::DataNode& splash) {
    splash.AllowOnly({"node", "manager"});
    NodeBuilder nodes;
    std::unique_ptr<SceneObject> root = nodes.Build(splash.Child("node"));
    engine::DataNode m = splash.Child("manager");
    m.AllowOnly({"mainLogo", "Loading", "LoadingBar", "percentage", "MergeImage", "Title",
                 "Characters", "V", "S"});
    // The manager sits on the root and holds plain pointers into the same tree, so they are good
    // only as long as that tree lives.
    auto& manager = root->AddComponent<services::SplashManager>();
    manager.mainLogo = &Named(*root, m, "mainLogo");
    manager.Loading = &Named(*root, m, "Loading");
    manager.LoadingBar = &Named(*root, m, "LoadingBar");
    manager.percentage = &NamedComponent<engine::Text>(*root, m, "percentage");
    manager.MergeImage = &Named(*root, m, "MergeImage").GetTransform();
    manager.Title = &Named(*root, m, "Title").GetTransform();
    for (const engine::DataNode& c : m.Array("Characters")) {
        // A value that is not a string becomes an empty name, so one check refuses both cases.
        std::string name = c.Json().is_string() ? c.Json().get<std::string>() : "";
        if (name.empty()) {
            c.Fail("expected the name of a character image");
        }
        // Images are added in file order, and a name listed twice is added twice.
        engine::Image* image = NodeBuilder::Require(*root, name, m).GetComponent<engine::Image>();
        if (!image) {
            c.Fail("the object '" + name + "' lacks the component it needs");
        }
        manager.Characters.push_back(image);
    }
    manager.V = &Named(*root, m, "V").GetTransform();
    manager.S = &Named(*root, m, "S").GetTransform();
    return root;
}

std::unique_ptr<SceneObject> SplashSceneBuilder::BuildRootFromFile(const engine::DataNode& file) {
    file.AllowOnly({"splash"});
    return BuildRoot(file.Child("splash"));
}

void SplashSceneBuilder::Build(engine::Scene& scene, const GameContent& content) {
    // The node is given the splash file's name along with its JSON, so that errors can say which
    // file they come from.
    scene.AddRoot(
        BuildRoot(engine::DataNode(content.splashFile, content.splashJson).Child("splash")));
    // The device is fitted from the first scene on; the gameplay scene's handler then finds
    // this one registered and goes.
    auto performance = SceneObject::Create("PerformanceHandler");
    performance->AddComponent<services::PerformanceHandler>();
    scene.AddRoot(std::move(performance));
}

}  // namespace content
