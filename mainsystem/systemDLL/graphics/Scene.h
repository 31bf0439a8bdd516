#pragma once
// The staged scene turned into screen layers, and the operations other parts of the game
// call on it. All of it runs on the script thread.
//
//   applyScene    first a clear another thread asked for (SceneState::clearRequested),
//                 then rebuilds what changed: background (id 0), bust-ups packed from slot 0
//                 (ids 2-6), picture layers 0-4 (ids 1, 8, 9, 10, 11), faces (60-100)
//   clearScene    what CLEAR does: everything staged emptied, the screen changes at the
//                 next apply
//   placeFace     what FACE does: the face picture loaded and shown at once
#include "graphics/SceneStaging.h"

#include <string_view>

class OCGame;

namespace graphics {

struct PictureSource;

// Skip mode is on (holdSkip).
bool skipping(OCGame& game);
// Skip mode showing the skip indicator: nothing is drawn, transitions only record the
// pictures they would have shown.
bool skippingWithoutDrawing(OCGame& game);

// Where and how the scene's pictures are read now: the picture folder, the screen size,
// the ExtraCG and shading settings, the seen-pictures set.
PictureSource scenePictureSource(OCGame& game);

void applyScene(OCGame& game);
// Picture record n (0-4) rebuilt now as its screen layer when it is dirty, without
// presenting: what a motion effect does to the record it leaves a picture in.
void showPictureLayer(OCGame& game, int n);
void clearScene(OCGame& game);
// clearScene, reported as the scene's reset (the return to the menu script, the resets of
// the SYSTEM command).
void resetScene(OCGame& game);

// A saved game's scene becomes the staged one: the layers of every record it replaces go
// from the Screen first (their pictures with them), and every record is dirty, so that the
// next apply builds the saved scene afresh.
void restoreStagedScene(OCGame& game, const StagedScene& saved);

// The background and the character pictures leave the Screen and are read again at the
// next apply, under the ExtraCG and shading choices of that moment.
void reloadScenePictures(OCGame& game);

// FACE. mode "OFF" removes every face and hides the visible message boxes; otherwise the
// character's face goes beside the message box its position names, and the other boxes
// are hidden. Hidden boxes are revealed by the message wipe.
void placeFace(OCGame& game, const FaceRequest& request);

// The face pictures go and come with their message boxes: hidden with every box before a
// transition (answers whether any was visible), shown again with box b when text arrives
// in it. Neither presents: the message wipe that follows reveals them.
bool hideFaces(OCGame& game);
void showFacesOfBox(OCGame& game, int32_t box);
void hideFacesOfBox(OCGame& game, int32_t box);

// graphic(...) of expressions: whether the picture (as written in the script, folder part
// of the character included: "hero\\smile") has been seen.
bool pictureSeen(OCGame& game, std::string_view name);

} // namespace graphics
