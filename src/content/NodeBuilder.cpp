/*
 * Turns one data node into a scene object with its components and, by recursion, its whole
 * subtree. Build sets the name, tag, layer and transform, hands the node to AddComponents, then
 * attaches the children and sets the active flag. Each component block first limits its keys with
 * AllowOnly, then reads the values, many of them with a range or a fallback. The blocks run in a
 * fixed order that matters: the ad adapter, for one, expects the button to be there already.
 * FindInTree and Require look objects up by name in a finished tree.
 */
#include "content/NodeBuilder.h"

#include "engine/data/FieldData.h"

#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TweenAnimation.h"
#include "monetization/RewardedAdAdapter.h"
#include "services/HightAdjust.h"
#include "services/LookAtCam.h"

namespace content {

namespace {
// The match is exact, case included: "middleCenter" is found, "MiddleCenter" goes to Fail. The
// table is built once, on the first call. Leaving the key out looks up "middleCenter" in the same
// table, so that entry has to stay in it.
engine::TextAlignment ParseAlignment(const engine::DataNode& n) {
    static const std::map<std::string, engine::TextAlignment> names = {
        {"upperLeft", engine::TextAlignment::UpperLeft},
        {"upperCenter", engine::TextAlignment::UpperCenter},
        {"upperRight", engine::TextAlignment::UpperRight},
        {"middleLeft", engine::TextAlignment::MiddleLeft},
        {"middleCenter", engine::TextAlignment::MiddleCenter},
        {"middleRight", engine::TextAlignment::MiddleRight},
        {"lowerLeft", engine::TextAlignment::LowerLeft},
        {"lowerCenter", engine::TextAlignment::LowerCenter},
        {"lowerRight", engine::TextAlignment::LowerRight},
    };
    std::string s = n.StringOr("alignment", "middleCenter");
    auto it = names.find(s);
    if (it == names.end()) {
        n.Fail("alignment", "unknown alignment '" + s + "'");
    }
    return it->second;
}

// Gives back `fallback` only when "ease" is left out; a name that is present but unknown is an
// error and does not slip through as the default. A tween passes its component's own ease, a
// custom blend the ease of the brain's default blend.
engine::Ease ParseEase(const engine::DataNode& n, engine::Ease fallback) {
    using engine::Ease;
    static const std::map<std::string, Ease> names = {
        {"linear", Ease::Linear},
        {"inSine", Ease::InSine},
        {"outSine", Ease::OutSine},
        {"inOutSine", Ease::InOutSine},
        {"inQuad", Ease::InQuad},
        {"outQuad", Ease::OutQuad},
        {"inOutQuad", Ease::InOutQuad},
        {"inCubic", Ease::InCubic},
        {"outCubic", Ease::OutCubic},
        {"inOutCubic", Ease::InOutCubic},
        {"inQuart", Ease::InQuart},
        {"outQuart", Ease::OutQuart},
        {"inOutQuart", Ease::InOutQuart},
        {"inQuint", Ease::InQuint},
        {"outQuint", Ease::OutQuint},
        {"inOutQuint", Ease::InOutQuint},
        {"inExpo", Ease::InExpo},
        {"outExpo", Ease::OutExpo},
        {"inOutExpo", Ease::InOutExpo},
        {"inCirc", Ease::InCirc},
        {"outCirc", Ease::OutCirc},
        {"inOutCirc", Ease::InOutCirc},
        {"inElastic", Ease::InElastic},
        {"outElastic", Ease::OutElastic},
        {"inOutElastic", Ease::InOutElastic},
        {"inBack", Ease::InBack},
        {"outBack", Ease::OutBack},
        {"inOutBack", Ease::InOutBack},
        {"inBounce", Ease::InBounce},
        {"outBounce", Ease::OutBounce},
        {"inOutBounce", Ease::InOutBounce},
    };
    if (!n.Has("ease")) {
        return fallback;
    }
    std::string s = n.String("ease");
    auto it = names.find(s);
    if (it == names.end()) {
        n.Fail("ease", "unknown ease '" + s + "'");
    }
    return it->second;
}

// A blend's "time" (seconds, 0 cuts) and "ease".
engine::CameraBlend ParseBlend(const engine::DataNode& n, engine::CameraBlend fallback) {
    engine::CameraBlend blend;
    // Each part falls back on its own: with a fallback of 2 s and linear, a record holding just
    // "time": 0.5 yields 0.5 s and linear, with the fallback's levelHorizon.
    blend.time = n.Has("time") ? n.FloatIn("time", 0, 60) : fallback.time;
    blend.ease = ParseEase(n, fallback.ease);
    blend.levelHorizon = n.BoolOr("levelHorizon", fallback.levelHorizon);
    return blend;
}

// A (min, max) pair; a reversed one is refused.
engine::Vec2 RangeOr(const engine::DataNode& n, const std::string& key, engine::Vec2 fallback) {
    if (!n.Has(key)) {
        return fallback;
    }
    engine::Vec2 r = n.Vec2(key);
    // Equal ends pass, so (3, 3) is a valid range of one value while (4, 2) fails. The fallback
    // returned above is not checked.
    if (r.x > r.y) {
        n.Fail(key, "the minimum is above the maximum");
    }
    return r;
}

// A looping transform tween: "channel" (scale, moveLocal, rotateLocal), "to", "duration",
// "loops" (-1 forever), "loopType" (restart, yoyo, incremental) and "ease".
void AddTweenAnimation(engine::SceneObject& object, const engine::DataNode& n) {
    static const std::map<std::string, engine::TweenChannel> channels = {
        {"scale", engine::TweenChannel::Scale},
        {"moveLocal", engine::TweenChannel::MoveLocal},
        {"rotateLocal", engine::TweenChannel::RotateLocal},
    };
    static const std::map<std::string, engine::LoopType> loopTypes = {
        {"restart", engine::LoopType::Restart},
        {"yoyo", engine::LoopType::Yoyo},
        {"incremental", engine::LoopType::Incremental},
    };
    n.AllowOnly({"channel", "to", "duration", "loops", "loopType", "ease", "enabled"});
    // The component is added first so that its own defaults can serve as fallbacks for "loops" and
    // "ease" below. If a later check throws, the unique_ptr in Build drops the half-filled object.
    auto& animation = object.AddComponent<engine::TweenAnimation>();
    std::string channel = n.StringOr("channel", "scale");
    auto c = channels.find(channel);
    if (c == channels.end()) {
        n.Fail("channel", "unknown channel '" + channel + "'");
    }
    animation.channel = c->second;
    animation.to = n.Vec3("to");
    animation.duration = n.FloatIn("duration", 0.01f, 600);
    animation.loops = n.Has("loops") ? n.IntIn("loops", -1, 100000) : animation.loops;
    std::string loopType = n.StringOr("loopType", "yoyo");
    auto l = loopTypes.find(loopType);
    if (l == loopTypes.end()) {
        n.Fail("loopType", "unknown loop type '" + loopType + "'");
    }
    animation.loopType = l->second;
    animation.ease = ParseEase(n, animation.ease);
    animation.SetEnabled(n.BoolOr("enabled", true));
}
}  // namespace

// Works depth first: an object has its components before its children are built, and each finished
// child is handed to its parent by unique_ptr, so the returned pointer owns the whole tree. A Fail
// anywhere in the subtree unwinds through the recursion and frees what was built so far, leaving
// the caller no partial tree.
std::unique_ptr<engine::SceneObject> NodeBuilder::Build(const engine::DataNode& node) const {
    node.AllowOnly({"name",           "tag",         "layer",
                    "position",       "rotation",    "scale",
                    "children",       "active",      "canvas",
                    "rect",           "canvasGroup", "image",
                    "text",           "button",      "mesh",
                    "camera",         "cameraShake", "virtualCamera",
                    "cameraBrain",    "hightAdjust", "lookAtCam",
                    "tweenAnimation", "boxCollider", "particles",
                    "rewardedAd"});
    auto object = engine::SceneObject::Create(node.String("name"));
    if (object->Name().empty()) {
        node.Fail("name", "must not be empty");
    }
    object->SetTag(node.StringOr("tag", "Untagged"));
    object->SetLayer(node.Has("layer") ? node.IntIn("layer", 0, 31) : 0);
    engine::Transform& t = object->GetTransform();
    t.SetLocalPosition(node.Vec3Or("position", engine::Vec3::Zero()));
    t.SetLocalEulerAngles(node.Vec3Or("rotation", engine::Vec3::Zero()));
    t.SetLocalScale(node.Vec3Or("scale", engine::Vec3::One()));
    // Must follow the transform calls: a "rect" with its own "position" writes over the local x
    // and y, and a SetLocalPosition run afterwards would undo that.
    AddComponents(*object, node);
    if (node.Has("children")) {
        for (const engine::DataNode& child : node.Array("children")) {
            object->AddChild(Build(child));
        }
    }
    object->SetActive(node.BoolOr("active", true));
    return object;
}

// Adds one component per key present, in the order of the blocks below and not in the order of the
// data. A block that needs another component tests the node for its key and stands after the block
// that creates it. A new component needs its key in Build's AllowOnly list as well, or Build
// refuses the node before this runs.
void NodeBuilder::AddComponents(engine::SceneObject& object, const engine::DataNode& node) const {
    if (node.Has("canvas")) {
        engine::DataNode c = node.Child("canvas");
        c.AllowOnly({"referenceResolution", "match", "sortingOrder"});
        auto& canvas = object.AddComponent<engine::Canvas>();
        if (c.Has("referenceResolution")) {
            // The test is a negated AND so that NaN, for which every such comparison is false, is
            // refused along with small values; `x < 1 || y < 1` would let it through.
            canvas.referenceResolution = c.Vec2("referenceResolution");
            // The canvas scales by the screen over this size.
            if (!(canvas.referenceResolution.x >= 1 && canvas.referenceResolution.y >= 1)) {
                c.Fail("referenceResolution", "needs a width and a height of at least 1");
            }
        }
        canvas.matchWidthOrHeight = c.Has("match") ? c.FloatIn("match", 0, 1) : 0.5f;
        canvas.sortingOrder = c.IntOr("sortingOrder", 0);
    }
    if (node.Has("rect")) {
        engine::DataNode r = node.Child("rect");
        r.AllowOnly(
            {"stretch", "inset", "anchor", "anchorMin", "anchorMax", "pivot", "position", "size"});
        auto& rect = object.AddComponent<engine::RectTransform>();
        // "stretch" picks which keys count: when true only "inset" is read, when false "inset" is
        // not. Keys of the other mode pass the AllowOnly list but have no effect.
        if (r.BoolOr("stretch", false)) {
            rect.SetStretch(r.FloatOr("inset", 0));
        } else {
            engine::Vec2 anchor = r.Has("anchor") ? r.Vec2("anchor") : engine::Vec2{0.5f, 0.5f};
            // "anchor" is shorthand for both corners, and each corner can still override it. With
            // "anchor" (0, 1) and "anchorMax" (1, 1) the minimum is (0, 1) and the maximum (1, 1);
            // with none of the three, both are (0.5, 0.5).
            rect.anchorMin = r.Has("anchorMin") ? r.Vec2("anchorMin") : anchor;
            rect.anchorMax = r.Has("anchorMax") ? r.Vec2("anchorMax") : anchor;
            rect.pivot = r.Has("pivot") ? r.Vec2("pivot") : engine::Vec2{0.5f, 0.5f};
            // The rect's position is the transform's local x, y: given here it overrides the
            // node's "position" there (z stays); left out, the node's one stands.
            if (r.Has("position")) {
                rect.SetAnchoredPosition(r.Vec2("position"));
            }
            rect.sizeDelta = r.Has("size") ? r.Vec2("size") : engine::Vec2{100, 100};
        }
    }
    if (node.Has("canvasGroup")) {
        engine::DataNode g = node.Child("canvasGroup");
        g.AllowOnly({"alpha", "interactable", "blocksRaycasts"});
        auto& group = object.AddComponent<engine::CanvasGroup>();
        group.alpha = g.Has("alpha") ? g.FloatIn("alpha", 0, 1) : 1.0f;
        group.interactable = g.BoolOr("interactable", true);
        group.blocksRaycasts = g.BoolOr("blocksRaycasts", true);
    }
    if (node.Has("image")) {
        engine::DataNode i = node.Child("image");
        i.AllowOnly({"sprite", "color", "raycastTarget", "preserveAspect", "fill"});
        auto& image = object.AddComponent<engine::Image>();
        image.sprite = i.StringOr("sprite", "");
        image.color = i.ColorOr("color", engine::Color::White());
        image.raycastTarget = i.BoolOr("raycastTarget", true);
        image.preserveAspect = i.BoolOr("preserveAspect", false);
        // The mere presence of "fill" makes the image a filled one, so "fill": 1 still differs in
        // type from leaving it out, which keeps the component's default type.
        if (i.Has("fill")) {
            image.type = engine::ImageType::Filled;
            image.fillAmount = i.FloatIn("fill", 0, 1);
        }
    }
    if (node.Has("text")) {
        engine::DataNode x = node.Child("text");
        x.AllowOnly({"text", "color", "fontSize", "alignment"});
        auto& text = object.AddComponent<engine::Text>();
        text.text = x.StringOr("text", "");
        text.color = x.ColorOr("color", engine::Color::White());
        text.fontSize = x.Has("fontSize") ? x.FloatIn("fontSize", 1, 500) : 36.0f;
        text.alignment = ParseAlignment(x);
    }
    if (node.Has("button")) {
        engine::DataNode b = node.Child("button");
        b.AllowOnly({"interactable", "onClick"});
        auto& button = object.AddComponent<engine::Button>();
        button.interactable = b.BoolOr("interactable", true);
        if (b.Has("onClick")) {
            std::string op = b.String("onClick");
            // The null test comes first because a builder made without operations holds a null
            // pointer; it can still build buttons as long as none has "onClick". The name is
            // checked while loading, so a wrong one stops here and not at the first click.
            if (!m_operations || m_operations->count(op) == 0) {
                b.Fail("onClick", "no operation named '" + op + "' to bind");
            }
            button.onClick.AddListener(m_operations->at(op));
        }
    }
    if (node.Has("rewardedAd")) {
        // A button that plays a rewarded ad: the adapter binds itself to the button on its
        // object when created, and runs the named operations once the reward is earned.
        if (!node.Has("button")) {
            node.Fail("rewardedAd", "needs a \"button\" on the same object to play the ad from");
        }
        engine::DataNode r = node.Child("rewardedAd");
        r.AllowOnly({"PlacementName", "OnRewardComplete"});
        // The Button was added by the block above, so it is on the object when the adapter is
        // created. Moving this block ahead of the button's would leave the adapter nothing to bind
        // to.
        auto& adapter = object.AddComponent<monetization::RewardedAdAdapter>();
        adapter.PlacementName = r.String("PlacementName");
        if (adapter.PlacementName.empty()) {
            r.Fail("PlacementName", "must name the placement");
        }
        if (r.Has("OnRewardComplete")) {
            for (const engine::DataNode& op : r.Array("OnRewardComplete")) {
                // An entry that is not a string becomes an empty name, so the JSON conversion does
                // not throw its own error and the entry goes through the same lookup as a misspelt
                // name.
                const std::string name = op.Json().is_string() ? op.Json().get<std::string>() : "";
                if (!m_operations || m_operations->count(name) == 0) {
                    op.Fail("no operation named '" + name + "' to bind");
                }
                adapter.OnRewardComplete.AddListener(m_operations->at(name));
            }
        }
    }
    if (node.Has("mesh")) {
        engine::DataNode m = node.Child("mesh");
        m.AllowOnly({"kind", "color", "texture", "castShadows"});
        auto& mesh = object.AddComponent<engine::MeshRenderer>();
        mesh.mesh = m.String("kind");
        mesh.material.color = m.ColorOr("color", engine::Color::White());
        mesh.material.mainTexture = m.StringOr("texture", "");
        mesh.castShadows = m.BoolOr("castShadows", true);
    }
    if (node.Has("camera")) {
        engine::DataNode c = node.Child("camera");
        c.AllowOnly({"fieldOfView", "clearColor"});
        auto& camera = object.AddComponent<engine::Camera>();
        engine::ReadFields(camera, c);
    }
    if (node.Has("cameraShake")) {
        engine::DataNode c = node.Child("cameraShake");
        c.AllowOnly({"frequency", "positionGain", "rotationGain"});
        auto& shake = object.AddComponent<engine::CameraShake>();
        engine::ReadFields(shake, c);
    }
    if (node.Has("virtualCamera")) {
        engine::DataNode c = node.Child("virtualCamera");
        c.AllowOnly({"priority", "offset", "followOffset"});
        auto& cam = object.AddComponent<engine::VirtualCamera>();
        engine::ReadFields(cam, c);
    }
    if (node.Has("cameraBrain")) {
        // The camera block above has run by now, so a node that passes this test already has its
        // Camera when the brain is added.
        if (!node.Has("camera")) {
            node.Fail("cameraBrain", "needs a \"camera\" on the same object to drive");
        }
        engine::DataNode c = node.Child("cameraBrain");
        c.AllowOnly({"cameraRig"});
        auto& brain = object.AddComponent<engine::CameraBrain>();
        if (c.Has("cameraRig")) {
            engine::DataNode rig = c.Child("cameraRig");
            rig.AllowOnly({"defaultBlend", "customBlends"});
            // The default blend is read before the custom ones, which use it as their fallback.
            // With a default of 2 s, a rule giving only "from", "to" and "ease" also takes 2 s;
            // swapping the two blocks would hand it the component's built-in time.
            if (rig.Has("defaultBlend")) {
                engine::DataNode blend = rig.Child("defaultBlend");
                blend.AllowOnly({"time", "ease", "levelHorizon"});
                brain.defaultBlend = ParseBlend(blend, brain.defaultBlend);
            }
            if (rig.Has("customBlends")) {
                for (const engine::DataNode& b : rig.Array("customBlends")) {
                    b.AllowOnly({"from", "to", "time", "ease", "levelHorizon"});
                    engine::CameraBlendRule rule{b.String("from"), b.String("to"),
                                                 ParseBlend(b, brain.defaultBlend)};
                    if (rule.from.empty() || rule.to.empty()) {
                        b.Fail("name both cameras (\"*\" for any)");
                    }
                    brain.customBlends.push_back(std::move(rule));
                }
            }
        }
    }
    if (node.Has("hightAdjust")) {
        if (!node.Has("virtualCamera")) {
            node.Fail("hightAdjust", "needs a \"virtualCamera\" on the same object to adjust");
        }
        engine::DataNode h = node.Child("hightAdjust");
        h.AllowOnly({"ZoffsetEq", "YoffsetEq", "camClampZ", "camClampY"});
        auto& adjust = object.AddComponent<services::HightAdjust>();
        // Each of the four settings keeps the component's default when left out. Only the two
        // clamps are checked as (min, max) ranges; the offset pairs may hold their values in
        // either order.
        adjust.ZoffsetEq = h.Has("ZoffsetEq") ? h.Vec2("ZoffsetEq") : adjust.ZoffsetEq;
        adjust.YoffsetEq = h.Has("YoffsetEq") ? h.Vec2("YoffsetEq") : adjust.YoffsetEq;
        adjust.camClampZ = RangeOr(h, "camClampZ", adjust.camClampZ);
        adjust.camClampY = RangeOr(h, "camClampY", adjust.camClampY);
    }
    if (node.Has("lookAtCam")) {
        node.Child("lookAtCam").AllowOnly({});  // no fields, but it must be an object
        object.AddComponent<services::LookAtCam>();
    }
    if (node.Has("tweenAnimation")) {
        AddTweenAnimation(object, node.Child("tweenAnimation"));
    }
    if (node.Has("boxCollider")) {
        engine::DataNode c = node.Child("boxCollider");
        c.AllowOnly({"size", "center", "isTrigger"});
        auto& box = object.AddComponent<engine::BoxCollider>();
        box.size = c.Vec3Or("size", engine::Vec3::One());
        box.center = c.Vec3Or("center", engine::Vec3::Zero());
        box.isTrigger = c.BoolOr("isTrigger", false);
    }
    if (node.Has("particles")) {
        engine::DataNode p = node.Child("particles");
        // This list is shorter than the one in ParticleCatalogueLoader::LoadSystem:
        // "maxParticles", "coneAngle", "radius", "speedVariation", "endSizeScale" and "seed" are
        // not accepted on a scene node.
        p.AllowOnly({"duration", "looping", "playOnAwake", "rate", "burst", "lifetime", "speed",
                     "size", "gravity", "startColor", "endColor"});
        auto& ps = object.AddComponent<engine::ParticleSystem>();
        ps.duration = p.FloatIn("duration", 0.01f, 600);
        ps.looping = p.BoolOr("looping", false);
        ps.playOnAwake = p.BoolOr("playOnAwake", true);
        ps.rate = p.Has("rate") ? p.FloatIn("rate", 0, 10000) : ps.rate;
        ps.burst = p.Has("burst") ? p.IntIn("burst", 0, 10000) : ps.burst;
        ps.lifetime = p.Has("lifetime") ? p.FloatIn("lifetime", 0.01f, 60) : ps.lifetime;
        ps.speed = p.Has("speed") ? p.FloatIn("speed", 0, 1000) : ps.speed;
        ps.size = p.Has("size") ? p.FloatIn("size", 0.001f, 100) : ps.size;
        // Left out, gravity is 0 here whatever the component's default, while rate, burst,
        // lifetime, speed, size and the colours keep theirs.
        ps.gravity = p.FloatOr("gravity", 0);
        ps.startColor = p.ColorOr("startColor", ps.startColor);
        ps.endColor = p.ColorOr("endColor", ps.endColor);
    }
}

// Tests the object itself, then searches each child's whole subtree before the next child. If
// names repeat, the first in that order wins: for a root with children A (holding X) and X, the X
// inside A is returned. Inactive objects are found too, as the active flag is not looked at. Null
// means no match, and the tree keeps ownership of what is returned.
engine::SceneObject* NodeBuilder::FindInTree(engine::SceneObject& root, const std::string& name) {
    if (root.Name() == name) {
        return &root;
    }
    for (const auto& child : root.Children()) {
        if (engine::SceneObject* found = FindInTree(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Turns FindInTree's null into a data error reported against `where`, which serves the message and
// is not searched. The dereference below depends on Fail throwing. The reference is good only as
// long as the tree that owns the object.
engine::SceneObject& NodeBuilder::Require(engine::SceneObject& root, const std::string& name,
                                          const engine::DataNode& where) {
    engine::SceneObject* found = FindInTree(root, name);
    if (!found) {
        where.Fail("missing an object named '" + name + "'");
    }
    return *found;
}

}  // namespace content
