#pragma once
// The script runtime's state inside the game object: the dispatch table, the script
// being executed, the read-flag store, the script variables and the flags the
// interpreter shares with the choices, the save files and the SYSTEM command. Other
// subsystems reach it through runtimeState(game): to register their tag handlers and to
// fill the seams of runtime/RuntimeSeams.h when they attach.
#include "base/ScanString.h"
#include "frame/OCGame.h"
#include "runtime/RuntimeSeams.h"
#include "runtime/ScriptReader.h"
#include "runtime/TagDispatch.h"
#include "runtime/ScriptRequests.h"
#include "script/Expression.h"
#include "script/LoadedScript.h"
#include "script/Variables.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace runtime {

struct ViewPictures;

struct RuntimeState : SubsystemState {
    static constexpr Subsystem slot = Subsystem::Runtime;

    RuntimeState();
    ~RuntimeState() override;
    RuntimeState(const RuntimeState&) = delete;
    RuntimeState& operator=(const RuntimeState&) = delete;

    TagDispatch dispatch;
    RuntimeSeams seams;

    ScriptReader reader;
    // The read flags of the files left behind, by file name (names differing only in case
    // share a list). Guarded by the reader's lock.
    script::ReadFlagStore readFlags;

    // The global and work variables of the running game, and the context expressions are
    // evaluated in (graphic(...) asks the scene seam). They belong to the script thread,
    // which every handler's attribute reads touch without a lock: another thread that
    // wants to change one hands the change to the script thread.
    script::Variables variables;
    script::ExpressionContext expression;
    // Changes to them asked for by another thread (the debugger window), stored at the
    // next step, and the label a script file chosen there starts at.
    ScriptRequests requests;

    // Flags shared with the choices, the save files and the SYSTEM command; skip mode and
    // the skip indicator are OCGame::holdSkip and OCGame::skipIndicatorShown.
    std::atomic<uint8_t> stopSoundsAtNextStep{0}; // silence the channels at the next step
    std::atomic<uint8_t> skipInterrupted{0};      // a choice ended skip mode
    std::atomic<int32_t> pendingChoices{0};       // 0 to 5, collected and not yet presented
    std::atomic<uint8_t> saveMode{0};
    uint32_t reservedWord = 0; // the reserved word of the saved game
    ScanString messageFontName;
    // Set by a handler (END "close"): the step answers that the script has ended.
    std::atomic<bool> endRequested{false};
    // The disc the last DISC tag named (empty at first); written into every saved game.
    ScanString discName;

    // The slot of the latest save and of the latest save other than slot 99 (the automatic
    // save before a choice menu); -1 until a save is made or the system data brings them.
    std::atomic<int32_t> lastSavedSlot{-1};
    std::atomic<int32_t> lastSavedSlotNot99{-1};
    // The host folder the saved games and the system data are read from and written to,
    // decided once at start-up (empty until then).
    std::string saveFolder;
    // The pictures of SYSTEM's view animation while its layers 41 to 43 exist.
    std::unique_ptr<ViewPictures> view;
};

// The game's runtime state, attached on first use (attachment happens at start-up, on the
// window thread, before any other thread runs).
RuntimeState& runtimeState(OCGame& game);

} // namespace runtime
