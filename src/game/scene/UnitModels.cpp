// The three unit models. Colours are half their shown value: the unit materials render at brightness 2.
#include "game/scene/UnitModels.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Mesh.h"
#include "game/scene/SceneParts.h"

namespace game::scene {

using engine::Mesh;
using TEAM = rules::Player::TEAM;
using TYPE = rules::Player::TYPE;

namespace {

// The palette is scaled in place for accents: WHITE * 1.6f has colour channels of 0.8, which
// brightness 2 takes to 1.6, so a highlight outshines plain WHITE at 1.0.
const glm::vec4 WHITE{0.5f, 0.5f, 0.5f, 1.0f};
const glm::vec4 BLACK{0.02f, 0.02f, 0.03f, 1.0f};
const glm::vec4 BONE{0.48f, 0.46f, 0.40f, 1.0f};
const glm::vec4 SKIN{0.50f, 0.40f, 0.32f, 1.0f};
const glm::vec4 WOOD{0.24f, 0.15f, 0.07f, 1.0f};
const glm::vec4 GOLD{0.52f, 0.40f, 0.08f, 1.0f};
const glm::vec4 STEEL{0.40f, 0.42f, 0.46f, 1.0f};

// Passes `brightness` as true and leaves the value at its default of 2, which the halved colours
// count on. A mesh added through AddPart directly would look half as bright. The returned part can
// itself be a parent, as for the slime's eyes.
engine::SceneObject& Part(engine::SceneObject& parent, std::string name, Mesh mesh, glm::vec3 position,
                          glm::vec3 euler = glm::vec3{0.0f}, glm::vec3 scale = glm::vec3{1.0f}) {
    return AddPart(parent, std::move(name), std::move(mesh), position, euler, scale, true);
}

// The face hangs below Body, so it follows when Body moves and also takes its 0.74 squash: the
// mouth at y -0.12 ends up at 0.44 - 0.12 * 0.74, about 0.35 in the model. Body reaches down to
// about -0.02, so it sinks into the puddle and leaves no gap.
void BuildSlime(engine::SceneObject& model, const TeamColors& c) {
    Part(model, "Puddle", Mesh::Cylinder(0.64f, 0.05f, 20, c.dark), {0.0f, 0.025f, 0.0f});
    engine::SceneObject& body = Part(model, "Body", Mesh::Sphere(0.62f, 16, 10, c.main), {0.0f, 0.44f, 0.0f},
                                     glm::vec3{0.0f}, {1.0f, 0.74f, 1.0f});
    // Highlights make the blob read as glossy.
    Part(body, "Shine", Mesh::Sphere(0.12f, 8, 4, WHITE * 1.6f), {-0.26f, 0.40f, 0.26f}, {0.0f, 0.0f, 30.0f},
         {1.4f, 0.6f, 0.9f});
    Part(body, "ShineSmall", Mesh::Sphere(0.05f, 6, 4, WHITE * 1.6f), {-0.08f, 0.52f, 0.25f});
    // `side` mirrors x and yaw together, so each eye turns 20 degrees outward with the curve of
    // the body.
    for (const float side : {-1.0f, 1.0f}) {
        const char* eye = side < 0 ? "EyeL" : "EyeR";
        engine::SceneObject& e =
            Part(body, eye, Mesh::Sphere(0.14f, 8, 6, WHITE * 1.5f), {side * 0.21f, 0.10f, 0.54f},
                 {0.0f, side * 20.0f, 0.0f}, {1.0f, 1.45f, 0.55f});
        // Pupil and glint use the eye's flattened space (z scale 0.55), and their offsets let each
        // layer just show through the last: the eye's front is at 0.077, the pupil's at 0.096, the
        // glint's at 0.099.
        Part(e, "Pupil", Mesh::Sphere(0.085f, 6, 4, BLACK), {0.0f, -0.01f, 0.09f});
        Part(e, "Glint", Mesh::Sphere(0.03f, 6, 4, WHITE * 2.0f), {-0.03f, 0.04f, 0.15f});
    }
    Part(body, "Mouth", Mesh::Sphere(0.07f, 6, 4, BLACK), {0.0f, -0.12f, 0.58f}, glm::vec3{0.0f},
         {1.5f, 0.55f, 0.5f});
}

// Ribs as arcs of short bars around the chest, from the spine round to the breastbone.
Mesh Ribcage() {
    // All bars are merged into one mesh, so the chest gains a single part. The four levels step
    // down from y 0.14 to -0.085 and narrow from a half-width of 0.21 to 0.156.
    Mesh ribs;
    for (int level = 0; level < 4; ++level) {
        const float y = 0.14f - 0.075f * static_cast<float>(level);
        const float rx = 0.21f - 0.018f * static_cast<float>(level);
        const float rz = 0.15f - 0.01f * static_cast<float>(level);
        constexpr int STEPS = 4;
        for (const float side : {-1.0f, 1.0f}) {
            for (int s = 0; s < STEPS; ++s) {
                // Angle 0 is the spine (z = -rz) and pi the breastbone (z = +rz), split into four
                // 45-degree steps. At level 0, right side, s = 1, the bar runs from x 0.148, z
                // -0.106 to x 0.21, z 0, which gives a yaw of about 30 degrees.
                const float a0 = glm::pi<float>() * static_cast<float>(s) / STEPS;
                const float a1 = glm::pi<float>() * static_cast<float>(s + 1) / STEPS;
                const glm::vec3 p0{side * rx * std::sin(a0), y, -rz * std::cos(a0)};
                const glm::vec3 p1{side * rx * std::sin(a1), y - 0.02f, -rz * std::cos(a1)};
                const glm::vec3 mid = (p0 + p1) * 0.5f;
                const glm::vec3 d = p1 - p0;
                // The box is long in Z, so atan2 takes x first: the result is the turn about Y
                // that brings +Z onto the chord.
                const float yaw = std::atan2(d.x, d.z);
                glm::mat4 m = glm::translate(glm::mat4(1.0f), mid);
                m = glm::rotate(m, yaw, glm::vec3{0.0f, 1.0f, 0.0f});
                // The extra 0.015 of length makes neighbouring bars overlap, which closes the gaps
                // where the arc bends.
                ribs.Append(Mesh::Box({0.045f, 0.045f, glm::length(d) + 0.015f}, BONE), m);
            }
        }
    }
    ribs.Append(Mesh::Box({0.05f, 0.27f, 0.04f}, BONE),
                glm::translate(glm::mat4(1.0f), glm::vec3{0.0f, 0.03f, 0.145f}));
    return ribs;
}

// An arm or leg: a joint with two bones and an end; returns the joint.
engine::SceneObject& Limb(engine::SceneObject& parent, const char* name, glm::vec3 joint, float upper,
                          float lower) {
    // Everything hangs down -Y from the pivot, so turning the pivot swings the limb from its
    // shoulder or hip. For an arm of 0.30 and 0.28 the bones are centred at -0.15 and -0.42, with
    // the elbow ball at -0.29. Callers add the hand or foot to the returned pivot.
    engine::SceneObject& pivot = AddPivot(parent, name, joint);
    Part(pivot, "Upper", Mesh::Capsule(0.06f, upper, 6, 2, BONE), {0.0f, -upper * 0.5f, 0.0f});
    Part(pivot, "Lower", Mesh::Capsule(0.052f, lower, 6, 2, BONE),
         {0.0f, -upper - lower * 0.5f + 0.02f, 0.0f});
    Part(pivot, "Joint", Mesh::Sphere(0.068f, 6, 4, BONE), {0.0f, -upper + 0.01f, 0.0f});
    return pivot;
}

// Chest, Head, arms and legs are siblings below the model, so turning Chest carries neither the
// head nor the arms. Shield and sword hang below their arms and follow them.
void BuildSkeleton(engine::SceneObject& model, const TeamColors& c) {
    Part(model, "Pelvis", Mesh::Box({0.34f, 0.11f, 0.18f}, BONE), {0.0f, 0.64f, 0.0f});
    Part(model, "Belt", Mesh::Box({0.40f, 0.09f, 0.23f}, c.main), {0.0f, 0.62f, 0.0f});
    Part(model, "Flap", Mesh::Box({0.20f, 0.22f, 0.03f}, c.main), {0.0f, 0.52f, 0.12f}, {-8.0f, 0.0f, 0.0f});
    Part(model, "Spine", Mesh::Cylinder(0.055f, 0.34f, 8, BONE), {0.0f, 0.83f, -0.04f});
    engine::SceneObject& chest = AddPivot(model, "Chest", {0.0f, 0.95f, 0.0f});
    Part(chest, "Ribs", Ribcage(), glm::vec3{0.0f});
    // The 90-degree roll lays the capsule along X. At model height 0.95 + 0.19 = 1.14 it bridges
    // the shoulder joints, which sit at 1.13.
    Part(chest, "Collar", Mesh::Capsule(0.035f, 0.54f, 6, 2, BONE), {0.0f, 0.19f, 0.0f}, {0.0f, 0.0f, 90.0f});

    engine::SceneObject& head = AddPivot(model, "Head", {0.0f, 1.20f, 0.0f});
    Part(head, "Skull", Mesh::Sphere(0.26f, 16, 10, BONE), {0.0f, 0.04f, 0.0f}, glm::vec3{0.0f},
         {1.0f, 1.02f, 1.08f});
    Part(head, "Cheeks", Mesh::Box({0.26f, 0.10f, 0.16f}, BONE), {0.0f, -0.11f, 0.08f});
    Part(head, "Jaw", Mesh::Box({0.21f, 0.07f, 0.15f}, BONE), {0.0f, -0.19f, 0.08f});
    Part(head, "Teeth", Mesh::Box({0.17f, 0.018f, 0.02f}, BLACK), {0.0f, -0.155f, 0.16f});
    for (const float side : {-1.0f, 1.0f}) {
        engine::SceneObject& socket =
            Part(head, side < 0 ? "SocketL" : "SocketR", Mesh::Sphere(0.068f, 8, 6, BLACK),
                 {side * 0.088f, 0.0f, 0.19f}, glm::vec3{0.0f}, {1.0f, 1.0f, 0.6f});
        Part(socket, "Glow", Mesh::Sphere(0.03f, 6, 4, c.light), {0.0f, 0.0f, 0.04f});
    }
    Part(head, "Nose", Mesh::Box({0.04f, 0.05f, 0.03f}, BLACK), {0.0f, -0.07f, 0.225f});

    engine::SceneObject& armL = Limb(model, "ArmL", {-0.28f, 1.13f, 0.0f}, 0.30f, 0.28f);
    Part(armL, "Hand", Mesh::Sphere(0.05f, 6, 4, BONE), {0.0f, -0.60f, 0.0f});
    // The roll turns the discs' +Y axis to -X, so the boss faces away from the body.
    engine::SceneObject& shield = AddPivot(armL, "Shield", {-0.07f, -0.42f, 0.05f}, {0.0f, 0.0f, 90.0f});
    Part(shield, "Plate", Mesh::Cylinder(0.19f, 0.04f, 16, c.main), glm::vec3{0.0f});
    // The rim is wider than the plate but its face ends at 0.019, just under the plate's 0.02, so
    // gold shows only as a border.
    Part(shield, "Rim", Mesh::Cylinder(0.205f, 0.03f, 16, GOLD), glm::vec3{0.0f, 0.004f, 0.0f});
    Part(shield, "Boss", Mesh::Sphere(0.055f, 8, 6, GOLD), {0.0f, 0.03f, 0.0f});

    engine::SceneObject& armR = Limb(model, "ArmR", {0.28f, 1.13f, 0.0f}, 0.30f, 0.28f);
    Part(armR, "Hand", Mesh::Sphere(0.05f, 6, 4, BONE), {0.0f, -0.60f, 0.0f});
    // The pivot sits in the hand, and its quarter turn points the blade's +Y forward along +Z
    // while the arm hangs.
    engine::SceneObject& sword = AddPivot(armR, "Sword", {0.0f, -0.60f, 0.0f}, {90.0f, 0.0f, 0.0f});
    Part(sword, "Grip", Mesh::Cylinder(0.025f, 0.16f, 8, WOOD), glm::vec3{0.0f});
    Part(sword, "Guard", Mesh::Box({0.20f, 0.035f, 0.05f}, c.main), {0.0f, 0.09f, 0.0f});
    Part(sword, "Blade", Mesh::Box({0.055f, 0.52f, 0.018f}, STEEL), {0.0f, 0.36f, 0.0f});

    for (const float side : {-1.0f, 1.0f}) {
        engine::SceneObject& leg =
            Limb(model, side < 0 ? "LegL" : "LegR", {side * 0.11f, 0.62f, 0.0f}, 0.30f, 0.27f);
        // The sole ends 0.61 below the hip at 0.62, so it rests just above the ground.
        Part(leg, "Foot", Mesh::Box({0.10f, 0.05f, 0.17f}, BONE), {0.0f, -0.585f, 0.04f});
    }
}

void BuildMage(engine::SceneObject& model, const TeamColors& c) {
    engine::SceneObject& robe = AddPivot(model, "Robe", glm::vec3{0.0f});
    Part(robe, "Gown", Mesh::Cone(0.44f, 1.02f, 20, c.main), {0.0f, 0.51f, 0.0f});
    Part(robe, "Hem", Mesh::Cylinder(0.445f, 0.06f, 20, GOLD), {0.0f, 0.03f, 0.0f});
    // At this height the gown's cone has a radius of about 0.211, so 0.215 just clears it.
    // Changing the gown's size means refitting the sash.
    Part(robe, "Sash", Mesh::Cylinder(0.215f, 0.06f, 16, GOLD), {0.0f, 0.53f, 0.0f});
    Part(robe, "Collar", Mesh::Cylinder(0.15f, 0.06f, 14, c.dark), {0.0f, 0.82f, 0.0f});

    engine::SceneObject& head = AddPivot(model, "Head", {0.0f, 0.98f, 0.0f});
    Part(head, "Face", Mesh::Sphere(0.17f, 14, 10, SKIN), glm::vec3{0.0f});
    Part(head, "Nose", Mesh::Sphere(0.035f, 8, 6, SKIN), {0.0f, -0.01f, 0.17f});
    for (const float side : {-1.0f, 1.0f}) {
        Part(head, side < 0 ? "EyeL" : "EyeR", Mesh::Sphere(0.026f, 8, 6, BLACK),
             {side * 0.065f, 0.03f, 0.15f});
    }
    // Half a turn points the cone's tip down, and the further 10 degrees draw it back toward the
    // robe.
    Part(head, "Beard", Mesh::Cone(0.13f, 0.34f, 12, WHITE * 1.3f), {0.0f, -0.17f, 0.09f},
         {190.0f, 0.0f, 0.0f});
    engine::SceneObject& hat = AddPivot(head, "Hat", {0.0f, 0.10f, 0.0f}, {-6.0f, 0.0f, 0.0f});
    Part(hat, "Brim", Mesh::Cylinder(0.33f, 0.035f, 20, c.dark), glm::vec3{0.0f});
    Part(hat, "Band", Mesh::Cylinder(0.205f, 0.06f, 16, GOLD), {0.0f, 0.05f, 0.0f});
    engine::SceneObject& crown =
        Part(hat, "Crown", Mesh::Cone(0.21f, 0.46f, 16, c.dark), {0.0f, 0.25f, 0.0f});
    Part(crown, "Tip", Mesh::Cone(0.085f, 0.22f, 8, c.dark), {0.0f, 0.27f, -0.05f}, {-35.0f, 0.0f, 0.0f});
    Part(hat, "Star", Star(0.06f, 0.025f, 0.02f, GOLD * 1.3f), {0.0f, 0.17f, 0.17f}, {-12.0f, 0.0f, 0.0f});

    for (const float side : {-1.0f, 1.0f}) {
        // The mirrored roll swings both hands outward, away from the gown.
        engine::SceneObject& arm = AddPivot(model, side < 0 ? "ArmL" : "ArmR", {side * 0.17f, 0.80f, 0.0f},
                                            {0.0f, 0.0f, side * 12.0f});
        Part(arm, "Sleeve", Mesh::Cone(0.085f, 0.34f, 10, c.main), {0.0f, -0.16f, 0.0f},
             {180.0f, 0.0f, 0.0f});
        Part(arm, "Hand", Mesh::Sphere(0.05f, 6, 4, SKIN), {0.0f, -0.35f, 0.0f});
    }
    // Must follow the loop above, which creates ArmR, since the result of Find is dereferenced
    // directly. The -12 degree roll cancels the arm's +12, so the staff stands upright at rest.
    engine::SceneObject& staff =
        AddPivot(*model.Find("ArmR"), "Staff", {0.02f, -0.35f, 0.04f}, {0.0f, 0.0f, -12.0f});
    Part(staff, "Shaft", Mesh::Cylinder(0.028f, 1.25f, 8, WOOD), {0.0f, 0.22f, 0.0f});
    Part(staff, "Prongs", Mesh::Cone(0.09f, 0.14f, 6, GOLD), {0.0f, 0.86f, 0.0f}, {180.0f, 0.0f, 0.0f});
    Part(staff, "Orb", Mesh::Sphere(0.095f, 10, 8, c.light), {0.0f, 0.95f, 0.0f});
}

}  // namespace

// Any team other than PLAYER gets the red set. The values fill main, dark and light in that order.
TeamColors ColorsOf(TEAM team) {
    if (team == TEAM::PLAYER) {
        return {{0.07f, 0.25f, 0.52f, 1.0f}, {0.04f, 0.13f, 0.34f, 1.0f}, {0.25f, 0.6f, 0.9f, 1.0f}};
    }
    return {{0.52f, 0.10f, 0.10f, 1.0f}, {0.32f, 0.05f, 0.07f, 1.0f}, {0.9f, 0.32f, 0.2f, 1.0f}};
}

// Expects a `model` without parts: a second call would add another set beside the first. The
// model's local scale is overwritten, and as it works about the origin, the feet stay at y 0.
void BuildUnitModel(engine::SceneObject& model, TYPE type, TEAM team) {
    const TeamColors colors = ColorsOf(team);
    // The thin models are drawn larger so that each reads at a glance beside the bulky slime.
    model.SetLocalScale(glm::vec3{type == TYPE::SLIME ? 1.0f : type == TYPE::SKELTON ? 1.3f : 1.2f});
    switch (type) {
        case TYPE::SLIME:
            BuildSlime(model, colors);
            break;
        case TYPE::SKELTON:
            BuildSkeleton(model, colors);
            break;
        case TYPE::MAGE:
            BuildMage(model, colors);
            break;
    }
}

}  // namespace game::scene
