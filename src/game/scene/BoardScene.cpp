// Board content: two tile sets (grey stone, sandstone), the move ("Poison", green) and attack ("Cyber", pink)
// highlights, plain ("Simple") and emphasised ("Middle"), and the ground the board stands on.
#include "game/scene/BoardScene.h"

#include "engine/Animator.h"
#include "engine/Mesh.h"
#include "engine/MeshRenderer.h"
#include "game/GridCtrl.h"
#include "game/scene/SceneParts.h"
#include "game/scene/UnitAnimations.h"

namespace game::scene {

using engine::Mesh;

namespace {

// Builds the board's templates and the scenery around it out of boxes, quads and a cylinder. Tiles
// and highlights are made once each and left inactive, as patterns under named groups, while the
// scenery is left active. The heights of tiles, highlights and plinth are derived from the shared
// tile height, so changing that constant moves them together. Object names serve as the structure
// of the tree, so a rename here must be matched wherever the names are looked up.
constexpr float CELL = 0.96f;

// The looks are written as bare lists of three colours, so the order of these fields decides which
// part gets which colour.
struct TileLook {
    glm::vec4 side;
    glm::vec4 top;
    glm::vec4 inlay;
};

// The parts are stacked to end at the tile height: with 0.5, the block is 0.44 high and centred at
// 0.22, and the 0.06 slab centred at 0.47 reaches 0.5. The inlay floats 0.002 higher, because two
// faces in the same plane would flicker.
void AddTile(engine::SceneObject& grids, const char* name, const TileLook& look) {
    engine::SceneObject& tile = grids.CreateChild(name);
    tile.SetActive(false);
    tile.AddBehaviour<GridCtrl>();
    AddPart(tile, "Block", Mesh::Box({CELL, TILE_HEIGHT - 0.06f, CELL}, look.side),
            {0.0f, (TILE_HEIGHT - 0.06f) * 0.5f, 0.0f});
    AddPart(tile, "Top", Mesh::Box({CELL, 0.06f, CELL}, look.top), {0.0f, TILE_HEIGHT - 0.03f, 0.0f});
    AddPart(tile, "Inlay", Mesh::Quad({CELL * 0.78f, CELL * 0.78f}, look.inlay),
            {0.0f, TILE_HEIGHT + 0.002f, 0.0f});
}

void AddTileSet(engine::SceneObject& groups, const char* name, const TileLook& even, const TileLook& odd) {
    engine::SceneObject& set = groups.CreateChild(name);
    engine::SceneObject& grids = set.CreateChild("Grids");
    AddTile(grids, "Tile0", even);
    AddTile(grids, "Tile1", odd);
}

// The part must already have a mesh renderer, as it is used without a check. The opacity is set on
// the material, separately from the colour given to the mesh.
engine::SceneObject& Translucent(engine::SceneObject& part, float alpha) {
    auto* renderer = part.GetBehaviour<engine::MeshRenderer>();
    renderer->material.transparent = true;
    renderer->material.color.a = alpha;
    return part;
}

void AddHighlight(engine::SceneObject& effects, const char* name, glm::vec4 color, bool emphasised) {
    engine::SceneObject& root = effects.CreateChild(name);
    root.SetActive(false);
    const float y = TILE_HEIGHT + 0.01f;
    if (!emphasised) {
        Translucent(AddPart(root, "Quad", Mesh::Quad({0.84f, 0.84f}, color), {0.0f, y, 0.0f}), 0.42f);
        return;
    }
    // The quad and frame hang below this pivot so that one scale track shrinks them together,
    // leaving the scale of the highlight's root alone.
    engine::SceneObject& pulse = AddPivot(root, "Pulse", {0.0f, y, 0.0f});
    Translucent(AddPart(pulse, "Quad", Mesh::Quad({0.94f, 0.94f}, color), glm::vec3{0.0f}), 0.7f);
    // A raised frame of four bars around the cell marks it as the one chosen.
    const glm::vec4 frame = glm::mix(color, glm::vec4{1.0f}, 0.45f);
    // Bars 0 and 1 run along x at z -0.47 and 0.47; bars 2 and 3 run along z at x -0.47 and 0.47.
    for (int i = 0; i < 4; ++i) {
        const bool alongX = i < 2;
        const float sign = i % 2 == 0 ? -1.0f : 1.0f;
        const glm::vec3 size = alongX ? glm::vec3{0.98f, 0.05f, 0.06f} : glm::vec3{0.06f, 0.05f, 0.98f};
        const glm::vec3 at =
            alongX ? glm::vec3{0.0f, 0.02f, sign * 0.47f} : glm::vec3{sign * 0.47f, 0.02f, 0.0f};
        AddPart(pulse, "Frame", Mesh::Box(size, frame), at);
    }
    engine::AnimationClip clip;
    clip.name = "Pulse";
    clip.length = 0.8f;
    // The first and last keys are equal, so the loop restarts without a jump. Height keeps its
    // scale of 1 while the width and depth dip to 0.93 halfway.
    clip.tracks.push_back(
        {"Pulse",
         engine::AnimationTrack::Property::Scale,
         {{0.0f, glm::vec3{1.0f}}, {0.4f, glm::vec3{0.93f, 1.0f, 0.93f}}, {0.8f, glm::vec3{1.0f}}}});
    root.AddBehaviour<engine::Animator>(BuildLoopController(std::move(clip)));
}

}  // namespace

GridGroupCtrl& BuildBoard(engine::Engine& engine) {
    engine::SceneObject& board = engine.CreateObject("Board");
    auto* grid = board.AddBehaviour<GridGroupCtrl>();
    engine::SceneObject& groups = board.CreateChild("Groups");
    AddTileSet(groups, "Stone", {Rgb(112, 104, 96), Rgb(196, 186, 170), Rgb(214, 205, 190)},
               {Rgb(88, 82, 78), Rgb(150, 140, 130), Rgb(166, 156, 146)});
    AddTileSet(groups, "Sandstone", {Rgb(126, 92, 62), Rgb(222, 184, 132), Rgb(232, 198, 150)},
               {Rgb(108, 78, 52), Rgb(186, 146, 98), Rgb(198, 160, 112)});
    engine::SceneObject& effects = board.CreateChild("Effects");
    const glm::vec4 poison = Rgb(70, 230, 110);
    const glm::vec4 cyber = Rgb(255, 70, 190);
    AddHighlight(effects, "SimpleQuadPoison", poison, false);
    AddHighlight(effects, "SimpleQuadCyber", cyber, false);
    AddHighlight(effects, "MiddleQuadPoison", poison, true);
    AddHighlight(effects, "MiddleQuadCyber", cyber, true);
    // Gold exists only in the emphasised form; the other two colours have both.
    AddHighlight(effects, "MiddleQuadGold", Rgb(255, 204, 60), true);
    return *grid;
}

engine::SceneObject& BuildEnvironment(engine::Engine& engine) {
    engine::SceneObject& root = engine.CreateObject("Environment");
    AddPart(root, "Ground", Mesh::Box({14.0f, 0.2f, 16.0f}, Rgb(58, 92, 86)), {0.0f, -0.1f, 0.5f});
    AddPart(root, "Plaza", Mesh::Cylinder(3.4f, 0.04f, 48, Rgb(72, 112, 104)), {0.0f, 0.0f, 0.0f});
    // The plinth rises from 0 to 0.4, staying 0.1 below the tile tops. Its trim is 0.08 wider in
    // all, so it stands out 0.04 on each side.
    AddPart(root, "Plinth", Mesh::Box({3.24f, TILE_HEIGHT - 0.1f, 3.24f}, Rgb(64, 48, 40)),
            {0.0f, (TILE_HEIGHT - 0.1f) * 0.5f, 0.0f});
    AddPart(root, "PlinthTrim", Mesh::Box({3.32f, 0.08f, 3.32f}, Rgb(150, 118, 64)), {0.0f, 0.04f, 0.0f});
    // Thin mats just over the plaza (its top is at 0.02), so what lies at a hand unit's feet shows.
    const float mat = HAND_MAT_TOP - 0.02f;
    // With the mat top at 0.03 the mat is 0.01 thick and centred at 0.025, which rests its
    // underside on the plaza's top.
    AddPart(root, "PlayerMat", Mesh::Box({3.1f, mat, 0.8f}, Rgb(40, 86, 150)),
            {0.0f, 0.02f + mat * 0.5f, -2.5f});
    AddPart(root, "EnemyMat", Mesh::Box({3.1f, mat, 0.8f}, Rgb(150, 46, 54)),
            {0.0f, 0.02f + mat * 0.5f, 2.5f});
    return root;
}

}  // namespace game::scene
