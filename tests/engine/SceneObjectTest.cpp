// Scene tree: paths, reparenting, activity, copying with behaviours, deferred destruction.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"

namespace engine {
namespace {

// Absolute tolerance for a single component. Rotations and inverse transforms go through float
// arithmetic, so exact equality would fail on rounding.
constexpr float kEps = 1e-4f;

void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

// Its pointer fields cover the three cases a copy must handle: an object inside the copied
// subtree, one outside it, and a behaviour inside it.
class Holder : public BehaviourOf<Holder> {
  public:
    int value = 0;
    std::string label;
    SceneObject* inside = nullptr;   // points into the copied subtree
    SceneObject* outside = nullptr;  // points elsewhere
    Holder* peer = nullptr;          // a behaviour inside the copied subtree
    int awakeCount = 0;
    void Awake() override { ++awakeCount; }
    // Copying the fields leaves these pointers aimed at the template's objects. Remap exchanges a
    // pointer into the copied subtree for its counterpart in the copy and leaves one to an outside
    // object as it is. A new pointer field of this kind needs its own line here.
    void OnCloned(const CloneMap& map) override {
        inside = map.Remap(inside);
        outside = map.Remap(outside);
        peer = map.Remap(peer);
    }
};

TEST(SceneObjectTest, FindsChildrenByNameAndPath) {
    Engine engine;
    SceneObject& root = engine.CreateObject("Canvas");
    SceneObject& menu = root.CreateChild("TitleMenu");
    SceneObject& diff = menu.CreateChild("Difficulty");
    SceneObject& drop = diff.CreateChild("Dropdown");
    drop.SetActive(false);  // inactive objects are still found

    struct Case {
        const char* path;
        SceneObject* expected;
    };
    // Paths are relative to the object and do not contain its own name, so "" is the object
    // itself. "Difficulty" alone gives null because it is a grandchild: Find follows the path step
    // by step and does not search deeper levels.
    for (const Case& c : {Case{"TitleMenu/Difficulty/Dropdown", &drop}, Case{"TitleMenu", &menu},
                          Case{"", &root}, Case{"TitleMenu/Missing", nullptr}, Case{"Difficulty", nullptr}}) {
        EXPECT_EQ(root.Find(c.path), c.expected) << c.path;
    }
    // The engine's Find starts at the top of the scene, so its path begins with a root object's
    // name. FindObject takes a bare name and finds it at any depth, here on an inactive object.
    EXPECT_EQ(engine.Find("Canvas/TitleMenu/Difficulty/Dropdown"), &drop);
    EXPECT_EQ(engine.Find("Nope/TitleMenu"), nullptr);
    EXPECT_EQ(engine.FindObject("Dropdown"), &drop);

    SceneObject& other = root.CreateChild("Other");
    // Other was created after TitleMenu and followed it; the move swaps the two, so the menu ends
    // up at index 1.
    menu.SetAsLastSibling();
    EXPECT_EQ(root.Children(), (std::vector<SceneObject*>{&other, &menu}));
    EXPECT_EQ(menu.SiblingIndex(), 1u);
}

TEST(SceneObjectTest, ReparentingKeepsWorldOrLocalPlacement) {
    Engine engine;
    SceneObject& parent = engine.CreateObject("parent");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    parent.SetLocalScale(glm::vec3(2.0f));

    SceneObject& a = engine.CreateObject("a");
    a.SetLocalPosition({1, 2, 3});
    // With true the world placement is kept, so the local values must be recomputed against the
    // parent's position, quarter turn and scale of 2. The world scale stays 1, which takes a local
    // scale of 0.5.
    a.SetParent(&parent, true);
    ExpectNear(a.Position(), {1, 2, 3});
    ExpectNear(a.LossyScale(), {1, 1, 1});

    SceneObject& b = engine.CreateObject("b");
    b.SetLocalPosition({1, 0, 0});
    // With false the local values stay as they are, and the object jumps to wherever the parent's
    // transform puts them.
    b.SetParent(&parent, false);
    ExpectNear(b.LocalPosition(), {1, 0, 0});
    // (1,0,0) scaled by 2 and turned a quarter about Y is (0,0,-2), then moved by the parent.
    ExpectNear(b.Position(), {10, 0, -2});

    // SetPosition takes world coordinates, so below a parent it has to undo the parent's transform
    // to find the local position.
    b.SetPosition({0, 5, 0});
    ExpectNear(b.Position(), {0, 5, 0});
    EXPECT_FALSE(parent.SetParent(&b)) << "a parent cannot move below its own child";
}

TEST(SceneObjectTest, ActiveInHierarchyFollowsParents) {
    Engine engine;
    SceneObject& root = engine.CreateObject("root");
    SceneObject& child = root.CreateChild("child");
    // Only the parent's own flag changes. The child keeps its flag, which is why it becomes active
    // again with the parent without being touched.
    root.SetActive(false);
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    root.SetActive(true);
    EXPECT_TRUE(child.ActiveInHierarchy());
}

TEST(SceneObjectTest, InstantiateCopiesSubtreeWithBehaviourFields) {
    Engine engine;
    SceneObject& other = engine.CreateObject("other");
    SceneObject& tmpl = engine.CreateObject("PLAYER_SLIME");
    // Switched off before any behaviour is added, so that Awake does not run on the template.
    tmpl.SetActive(false);
    tmpl.SetLocalPosition({1, 0, 2});
    SceneObject& part = tmpl.CreateChild("Body");
    auto* h = tmpl.AddBehaviour<Holder>();
    h->value = 7;
    h->label = "slime";
    h->inside = &part;
    h->outside = &other;
    // The peer sits on a child object, so its copy can be found only after the whole subtree has
    // been copied.
    h->peer = part.AddBehaviour<Holder>();
    h->SetEnabled(false);
    EXPECT_EQ(h->awakeCount, 0) << "inactive template is not awoken";

    SceneObject& copy = engine.Instantiate(tmpl);
    EXPECT_EQ(copy.Name(), "PLAYER_SLIME(Copy)");
    EXPECT_FALSE(copy.ActiveSelf()) << "the copy keeps the template's active flag";
    ExpectNear(copy.Position(), {1, 0, 2});
    auto* ch = copy.GetBehaviour<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_NE(ch, h);
    EXPECT_EQ(ch->value, 7);
    EXPECT_EQ(ch->label, "slime");
    EXPECT_FALSE(ch->Enabled());
    EXPECT_EQ(ch->inside, copy.FindChild("Body"));
    EXPECT_EQ(ch->outside, &other);
    EXPECT_EQ(ch->peer, copy.FindChild("Body")->GetBehaviour<Holder>());

    // Awake waits for the object to become active, not for the behaviour to be enabled: ch is
    // still disabled here and its count rises to 1 all the same.
    copy.SetActive(true);
    EXPECT_EQ(ch->awakeCount, 1);
    EXPECT_EQ(h->awakeCount, 0);

    // Given a parent, the copy goes below it and takes over the template's local position.
    SceneObject& underParent = engine.Instantiate(tmpl, &other);
    EXPECT_EQ(underParent.Parent(), &other);
    ExpectNear(underParent.LocalPosition(), {1, 0, 2});
}

TEST(SceneObjectTest, DestructionIsDeferredAndDetectable) {
    Engine engine;
    SceneObject& root = engine.CreateObject("root");
    SceneObject& child = root.CreateChild("child");
    SceneObject& grandchild = child.CreateChild("grandchild");
    // The plain references dangle once the objects are deleted, so everything below child is
    // checked through Ref after the step.
    Ref<SceneObject> childRef(&child), grandRef(&grandchild), rootRef(&root);
    Ref<Holder> behaviourRef(grandchild.AddBehaviour<Holder>());

    child.Destroy();
    EXPECT_TRUE(childRef) << "still there until the end of the frame";
    // Destroy marks the descendants at once, although nothing is removed yet and root still counts
    // its child.
    EXPECT_TRUE(grandchild.IsPendingDestroy());
    EXPECT_EQ(root.ChildCount(), 1u);

    // The end of this step deletes child with its whole subtree, behaviours included, and takes it
    // out of root's list. Only root may be used directly from here on.
    engine.Step(0.016f);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandRef);
    EXPECT_FALSE(behaviourRef);
    EXPECT_TRUE(rootRef);
    EXPECT_EQ(root.ChildCount(), 0u);
    EXPECT_EQ(root.FindChild("child"), nullptr);
}

}  // namespace
}  // namespace engine
