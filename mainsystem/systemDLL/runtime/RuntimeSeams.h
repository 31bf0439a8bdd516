#pragma once
// Where the interpreter and its click wait reach the subsystems built after it: the scene
// and the screen, the message window, the choice items and the sound channels. Each
// subsystem fills its group when it attaches to the game (after the runtime has attached);
// an empty seam is skipped or answers as noted, which is how the game behaves while that
// subsystem is absent. Every seam runs on the script thread unless noted.
#include "base/ScanString.h"

#include <cstdint>
#include <functional>
#include <string_view>

class SelectionButton;
class SelectionObject;

namespace runtime {

struct SceneSeams {
    // Presents the dirty area of the screen to the window (also "refresh the screen").
    std::function<void()> present;
    // The blind wipe that reveals the dirty area when message boxes appear or disappear.
    std::function<void(int32_t steps)> messageWipe;
    // The game-state reset: load the skip indicator picture "data\skip.png".
    std::function<void()> loadSkipIndicator;
    // Ending skip mode: hide what shows the skip indicator (layers 902 and 903 when the
    // picture is loaded).
    std::function<void()> hideSkipIndicator;
    // graphic(...) of expressions: whether the picture has been seen. Absent: every
    // picture counts as unseen.
    std::function<bool(std::string_view picture)> pictureSeen;
    // A script file dropped on the window starts: the scene clear the drop asked for is
    // done now if no transition has applied it yet, so that it cannot erase what the new
    // script stages.
    std::function<void()> droppedScriptStarts;
    // The return to the menu script: the screen layer of that id removed (the choice
    // background 267 and the choice cursor marks 268 and 269).
    std::function<void(int32_t id)> removeLayer;
    // The return to the menu script: the staged scene emptied as CLEAR does, reported as
    // the scene's reset.
    std::function<void()> resetScene;
};

struct MessageSeams {
    // The wait cursor of the current message box, and its ticker in slot 0 of the screen's
    // ticker table (installed and removed under the screen's lock).
    std::function<void()> showWaitCursor;
    std::function<void()> hideWaitCursor;
    std::function<void()> installCursorTicker;
    std::function<void()> removeCursorTicker;
    // Presents the current box's frame.
    std::function<void()> presentBoxFrame;
    // The term box (terminology.ini): cleared, the text written into it without waiting,
    // and shown; hidden again.
    std::function<void(const ScanString& text)> showTermText;
    std::function<void()> hideTermBox;
    // The term links of the current box.
    std::function<void(bool enabled)> setLinksEnabled;
    // The game-state reset: the message windows to style 0 and their default frames.
    std::function<void()> resetMessageWindows;
    // A wait the player ended: a page whose end has been reached is cleared now rather
    // than when the next text arrives. Absent: nothing.
    std::function<void()> finishPageChange;
    // The return to the menu script: every message box hidden and its text cleared.
    std::function<void()> clearMessageWindows;
    // The backlog emptied (the return to the menu script). Absent: there is no backlog.
    std::function<void()> clearBacklog;
};

// What a picked item asks for: a jump (kind 0) to href, a term explanation (kind 1) read
// from href; the gallery uses other kinds.
struct PickTarget {
    int32_t kind = -1; // -1: not one of the game's items
    ScanString href;
};

struct ChoiceSeams {
    // Registers as buttons of the selection object every item of the game's item list
    // that is shown and enabled, highlighting the one under the mouse cursor, then drops
    // the empty entries of the list.
    std::function<void(SelectionObject& selection)> registerButtons;
    // The target of the button the player picked. Absent: no item has a target.
    std::function<PickTarget(const SelectionButton& chosen)> targetOf;
    // Presents the pending choices as a menu (waits for the pick, carries out its jump and
    // clears the pending count). Absent: the pending choices are dropped.
    std::function<void()> presentChoices;
    // The return to the menu script: the choice menu closed, every choice item discarded
    // and the pending choices dropped. Absent: only the pending count is cleared.
    std::function<void()> closeChoices;
};

struct SoundSeams {
    // The stop-sounds flag at a step: stop voice slot 0 (channel 6) when it holds a sound,
    // then stop the effect slots 0 to 3 (channels 2 to 5) at once, release them, forget
    // their names and set their levels to 100.
    std::function<void()> stopSkippedSounds;
    // The end of a click wait: when voice slot 0 (channel 6) holds a sound, stop it at once.
    std::function<void()> stopVoice;
    // The return to the menu script: every channel stopped at once.
    std::function<void()> stopAllSound;
    // A choice menu comes up: the interface-sound pool (channels 8 to 12) stopped and
    // released.
    std::function<void()> stopInterfaceSounds;
};

// SYSTEM "ending": the ending roll's inputs as the tag gives them.
struct EndingRequest {
    bool skip = false; // the `skip` condition's result
    ScanString roll;
    ScanString files;  // picture names separated by ';'
    bool hasEnd = false;
    ScanString end;
    ScanString logo;
};

// SYSTEM "cgmode": the gallery's list file and its page buttons.
struct GalleryRequest {
    ScanString list;
    ScanString nextFile;
    ScanString backFile;
    int32_t nextX = 0;
    int32_t nextY = 0;
    int32_t backX = 0;
    int32_t backY = 0;
};

// The entry points SYSTEM hands the ending roll and the picture gallery to. Absent: the
// sub-command does nothing.
struct SystemSeams {
    std::function<void(const EndingRequest& request)> endingRoll;
    std::function<void(const GalleryRequest& request)> openGallery;
    // "exmode": the completion count out of total (total above 0).
    std::function<void(int32_t count, int32_t total)> showCompletion;
};

struct RuntimeSeams {
    SceneSeams scene;
    MessageSeams message;
    ChoiceSeams choices;
    SoundSeams sound;
    SystemSeams system;
};

// Calls a seam when it is filled.
template <typename... Args, typename... Call>
void callSeam(const std::function<void(Args...)>& seam, Call&&... args) {
    if (seam)
        seam(std::forward<Call>(args)...);
}

} // namespace runtime
