#pragma once
// Where the frame calls into the subsystems built on it. The frame owns the order of
// start-up, the waits and shut-down; what a step does belongs to the subsystem that fills
// the hook when it attaches to the game (frame::AttachFunction, at start-up, before any
// thread runs). An empty hook is skipped, or answers as noted, which is how the game
// behaves while that subsystem is absent.
//
// Threads: "script" hooks run on the script thread, "window" hooks on the window thread.
#include "base/IniFile.h"
#include "base/ScanString.h"
#include "platform/Event.h"
#include "platform/Surface.h"

#include <cstdint>
#include <functional>

class OCGame;

struct GraphicsHooks {
    // Text arriving in a hidden message box (script): the face tied to the box is shown
    // with it (the message wipe that follows reveals both).
    std::function<void(int32_t box)> showFacesOfBox;
    // The player hiding the message window (script): the face tied to the box goes with it.
    std::function<void(int32_t box)> hideFacesOfBox;
    // Start-up (window): the display device for the window; may throw OCErrorException.
    std::function<void()> createDisplayDevice;
    // Shut-down (window), also when start-up failed half way.
    std::function<void()> releaseDisplayDevice;
    // The full-screen toggle (window): the display change. false keeps the window mode.
    std::function<bool(int32_t width, int32_t height)> setFullScreenMode;
    std::function<void()> restoreDisplayMode;
    // The Screen with the window's back buffer (window, start-up) and its stop (shut-down).
    std::function<void(platform::Surface& backBuffer, platform::PresentTarget& window)> startScreen;
    std::function<void()> stopScreen;
    // The presentation thread (load hand-over on the script thread, shut-down on the window).
    std::function<void()> pausePresentation;
    std::function<void()> resumePresentation;
    std::function<void()> clearTickers;
    // End of the script thread (script): reset the presentation event, release the
    // script's pictures and stop the presentation.
    std::function<void()> releaseScriptPictures;
    // Shut-down (window): destroy the pictures of the game's picture list.
    std::function<void()> destroyGamePictures;
    // A dropped script file (window): clear the scene first.
    std::function<void()> clearScene;
    // Load hand-over (script): apply the staged scene with a transition ("fade", "7").
    std::function<void(const char* effect, const char* time)> transition;
    // Start-up (window), after the text's layout files: the scene's ALIGN.INI and FACE.INI.
    std::function<void(OCGame& game)> readLayoutFiles;
};

struct RuntimeHooks {
    // Start of play (window, start-up): jump to the start script and apply the game-state
    // reset. Absent: no script is loaded and the first step ends the script.
    std::function<void(const ScanString& startScript)> startPlay;
    // One interpreter step (script); false when the script has ended. Absent: false.
    std::function<bool()> step;
    std::function<bool()> scriptLoaded;
    std::function<void()> unloadScript;
    // A dropped file (window): load it as the current script.
    std::function<void(const ScanString& file)> loadScriptFile;
    // Load hand-over (script): restore the slot (which applies the game-state reset).
    std::function<void(int32_t slot)> restoreSlot;
    // Load hand-over (script): the disc check for the current disc name.
    std::function<void()> discCheck;
    // Persistent data: save.dat, then sys01.dat and sys02.dat (start-up on the window
    // thread; end of script on the script thread; shut-down on the window thread).
    std::function<void()> loadPersistentData;
    std::function<void()> savePersistentData;
    // The automatic back-to-choice save (slot 99): whether it exists, and loading it
    // (the load entry of the load screen with slot 99; true when it succeeded). Script.
    std::function<bool()> slot99Exists;
    std::function<bool()> loadSlot99;
    // Saves the game to the slot with the comment (script): the automatic save before a
    // choice menu. Absent: nothing is saved.
    std::function<void(int32_t slot, const ScanString& comment)> saveGame;
    // Back to the menu script as END does (script); leaves through loadException.
    std::function<void()> returnToMenuScript;
    // Skip with the skip indicator (script); true when the indicator is shown.
    std::function<bool()> startIndicatorSkip;
};

struct TextHooks {
    // Start-up (window): read the layout files TEXTBOX.INI, terminology.ini and CHOICE.INI
    // (openGameSettingsFile); ALIGN.INI and FACE.INI are the scene's (GraphicsHooks).
    std::function<void(OCGame& game)> readLayoutFiles;
    // The current message window (script): shown?, hide, show (Space in a wait).
    std::function<bool()> messageWindowShown;
    std::function<void()> hideMessageWindow;
    std::function<void()> showMessageWindow;
    // Load hand-over (script): the choice background again when choices are pending.
    std::function<void()> showChoiceBackground;
    // Load hand-over (script): redraw the shown message windows and reveal them.
    std::function<void()> revealMessageWindows;
    // The recollection viewer (script; 40006, 40016).
    std::function<void()> openBacklog;
    // The scene (script). A transition and FACE "OFF": every visible message box hidden at
    // once (the caller reveals it with the message wipe); whether any was visible.
    std::function<bool()> hideMessageBoxes;
    // FACE: the visible message boxes other than `keep` hidden; whether any was.
    std::function<bool(int32_t keep)> hideOtherMessageBoxes;
    // SE with wait "on" (script): when the current box's page was cleared and nothing has
    // been written to it since, every visible message box and face hidden with the message
    // wipe, as before a transition.
    std::function<void()> hideClearedMessagePage;
    // A face of the box was placed again by applyScene: the box is shown.
    std::function<void(int32_t box)> showMessageBox;
    // CLEAR: all ten message boxes hidden and their text cleared.
    std::function<void()> clearMessageBoxes;
    // The end of applyScene: the choice items put back the cursor layers 268 and 269 (when
    // they were visible before) and the animated buttons' ticker. Absent: both cursor
    // layers are removed.
    std::function<void(bool cursorsWereVisible)> sceneApplied;
};

struct SoundHooks {
    // Start-up (window): game.ini once more, for its voice sections.
    std::function<void(IniFile& gameIni)> readVoiceSections;
    // Start-up (window): sound output.
    std::function<void()> setupSound;
    // Shut-down (window): stop all playback.
    std::function<void()> stopAllSound;
    // UI request 5 (window): a channel operation 0 to 3; its result answers the request.
    std::function<int32_t(int32_t channel, int32_t operation)> channelOperation;
    // WM_USER+3 (window): a stream notification for the channel.
    std::function<void(int32_t channel)> streamNotification;
    // A button's hover or click sound (script).
    std::function<void(const ScanString& name)> playButtonSound;
    // The voice-finished and effect-finished events of the sound device (null: none).
    platform::Event* voiceFinished = nullptr;
    platform::Event* effectFinished = nullptr;
    // UI request 1 (window): play the movie.
    std::function<void(const ScanString& name)> playMovie;
    // WM_USER+2 (window): the movie finished.
    std::function<void()> movieFinished;
    // The idle wait's advance (script): a click stops a movie that may be skipped, a right
    // click or Space pauses or resumes it.
    std::function<void(int32_t inputCode)> movieInput;
};

struct DialogHooks {
    // UI request 4 (window): the name entry (113), the save screen (40001), the load
    // screen (40002), the settings dialog (40003). The menu mask is checked before.
    std::function<void(int32_t code)> openDialog;
    // The settings dialog has closed (script, the script thread's turn after the window
    // thread ran it: after UI request 4 with 40003, and after the menu's 40013 in a wait):
    // what the dialog changed that the script thread must show. May be called more than
    // once for one dialog.
    std::function<void()> settingsDialogClosed;
    // The save/load screen (either thread, modal): answers the slot chosen in load mode,
    // -1 otherwise (closed, cancelled, saved). comment: the caller's, may be empty.
    // Absent: there is no screen, and nothing is saved or loaded through it.
    std::function<int32_t(bool saveMode, const ScanString& comment)> saveLoadScreen;
    // UI request 2 (window): open a web address in the user's browser.
    std::function<void(const ScanString& address)> openWebAddress;
    // The debugger bridge: load at start (window), whether it is there, its window's end,
    // its unload (shut-down), and the variable request WM_USER+255 (window).
    std::function<void()> loadDebugger;
    std::function<bool()> debuggerLoaded;
    std::function<void()> destroyDebugWindow;
    std::function<void()> unloadDebugger;
    std::function<void(const ScanString& name, const ScanString& value)> setVariable;
    // The bridge's reset (script): the return to the menu script starts the debugger's
    // view of the game afresh. Absent: nothing to reset.
    std::function<void()> resetDebugger;
};

struct GameHooks {
    GraphicsHooks graphics;
    RuntimeHooks runtime;
    TextHooks text;
    SoundHooks sound;
    DialogHooks dialogs;
};

// Calls a hook when it is filled; answers `otherwise` when it is not.
template <typename R, typename... Args, typename... Call>
R callHook(const std::function<R(Args...)>& hook, R otherwise, Call&&... args) {
    return hook ? hook(std::forward<Call>(args)...) : otherwise;
}
template <typename... Args, typename... Call>
void callHook(const std::function<void(Args...)>& hook, Call&&... args) {
    if (hook)
        hook(std::forward<Call>(args)...);
}
