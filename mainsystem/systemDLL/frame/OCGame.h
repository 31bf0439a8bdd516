#pragma once
// The game object: the script thread part (OCThread: the seven events and the input
// fields), the state the frame owns (names, folders, flags, menu mask, selection object),
// the hooks through which the frame calls the other subsystems, and one state slot per
// subsystem, which each fills with its own state object when it attaches.
#include "automation/PlayerWait.h"
#include "base/IniFile.h"
#include "base/ScanString.h"
#include "frame/GameHooks.h"
#include "frame/MenuMask.h"
#include "frame/OCThread.h"
#include "frame/SelectionObject.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// The base of every subsystem's state inside OCGame. A subsystem derives its state from it
// (defined in its own files), gives it a `static constexpr Subsystem slot`, and attaches
// an instance with OCGame::attach; the frame never needs the definition.
class SubsystemState {
public:
    virtual ~SubsystemState() = default;
};

// In the order the subsystems build on each other; states are destroyed in reverse order.
enum class Subsystem : int { Resource, Script, Runtime, Graphics, Text, Sound, Dialogs, Count };

// The largest screen SYSTEM.INI may ask for: no side above 16384 and a back buffer of at most
// 256 MB. A larger one falls back to 800 x 600.
inline constexpr int32_t MaxScreenSide = 16384;
inline constexpr uint64_t MaxBackBufferBytes = uint64_t{256} << 20;
bool screenSizeFits(int32_t width, int32_t height);

// The values of SYSTEM.INI that later subsystems take over (message windows, sound state).
struct StartupValues {
    ScanString fontName;   // "メッセージ" fontName (empty: keep the windows' face)
    int32_t fontSize = 0;  // applied unless -1
    ScanString noStart;    // characters that may not begin a line
    ScanString noEnd;      // characters that may not end a line
    ScanString blink1;     // "picture#frames"
    ScanString blink2;
    int32_t blinkTime = 10;
    int32_t bgmVolume = 80;
    int32_t seVolume = 50;
    int32_t voiceVolume = 100;
};

// Menu-mask bits (a set bit disables the command).
namespace menumask {
inline constexpr uint32_t DisplayMode = 1u << 0;
inline constexpr uint32_t Save = 1u << 1;
inline constexpr uint32_t Load = 1u << 2;
inline constexpr uint32_t Settings = 1u << 3;
inline constexpr uint32_t BackToTitle = 1u << 4;
inline constexpr uint32_t Skip = 1u << 5;
inline constexpr uint32_t BackToChoice = 1u << 6;
inline constexpr uint32_t Recollection = 1u << 7;
inline constexpr uint32_t AutoText = 1u << 8;
inline constexpr uint32_t Bit9 = 1u << 9;
inline constexpr uint32_t HideTextBox = 1u << 10;
} // namespace menumask

// Results of the selection wait besides a button's value.
namespace selection {
inline constexpr int32_t Escape = -1;
inline constexpr int32_t TimerOrMenu = -2;
inline constexpr int32_t SoundFinished = -3;
inline constexpr int32_t Backlog = 300;
} // namespace selection

// A UI request of the script thread (WM_USER+16).
struct UIRequest {
    uint32_t code = 0;
    int32_t argument = 0; // codes 3, 4, 5: the packed words
    ScanString text;      // codes 1, 2: the movie name, the web address
};

class OCGame : public OCThread {
public:
    OCGame();
    ~OCGame() override;

    // ---- start-up and shut-down (window thread)
    // game.ini, the drives, the processor, the settings, SYSTEM.INI and the layout files.
    // False when game.ini cannot be read (start-up ends). An OCException while game.ini
    // is read signals the quit request and passes on.
    [[nodiscard]] bool loadGameSettings();
    // The window exists: display device, script thread, screen, debugger, sound,
    // persistent data, start script. False when there is no start script.
    [[nodiscard]] bool start(OCGameApplication& app);
    // Stops everything the start started; nothing when the game name is empty.
    void shutdown();
    // The quit request: quitEvent.
    void signalQuit();
    // Releases the display device when start-up created it.
    void releaseDisplayDevice();

    // ---- the script thread
    int threadBody() override;
    // The script thread's one wait for the player. Answers a button's value, 0, or one
    // of the selection:: results; throws exitException / loadException.
    int32_t selectionWait(bool wakeOnVoice, bool wakeOnEffect, bool resetWheel,
                          std::string_view kind = "select");
    // Input code 0, inputEvent and advanceEvent reset.
    void clearInput();
    // Runs the request on the window thread and answers its result (sent), or queues it.
    int32_t sendUIRequest(const UIRequest& request);
    void postUIRequest(UIRequest request);

    // The values of an opened SYSTEM.INI: screen size, folders, the start-up values.
    void applySystemIni(IniFile& ini);

    // ---- the hooks and the subsystem states
    GameHooks hooks;
    template <typename T>
    T* state() {
        return static_cast<T*>(m_states[static_cast<int>(T::slot)].get());
    }
    template <typename T>
    T& attach(std::unique_ptr<T> s) {
        T& ref = *s;
        m_states[static_cast<int>(T::slot)] = std::move(s);
        return ref;
    }

    // ---- game.ini and SYSTEM.INI
    ScanString name;
    ScanString title;
    ScanString startScript;
    ScanString menuScript;
    ScanString version;
    ScanString dataPath;
    ScanString scriptFolder;
    ScanString pictureFolder;
    ScanString dataFolder;
    ScanString bgmFolder;
    ScanString seFolder;
    ScanString voiceFolder;
    ScanString movieFolder;
    int32_t screenWidth = 800;
    int32_t screenHeight = 600;
    StartupValues startup;
    IniFile gameIni; // kept for the sections later subsystems read

    // The colour chooser's 16 custom colours, 4 bytes each (red, green, blue, 0); all bytes
    // 0xFF until the player picks one or the system data brings them back.
    std::array<uint8_t, 64> customColours = filledColours();
    static constexpr std::array<uint8_t, 64> filledColours() {
        std::array<uint8_t, 64> c{};
        c.fill(0xFF);
        return c;
    }

    // ---- shared state (written on one thread, read on others)
    std::atomic<int32_t> slotToLoad{-1}; // 99: the automatic back-to-choice position
    std::atomic<uint32_t> waiting{0};    // 1 while a selection wait runs
    std::atomic<uint8_t> holdSkip{0};
    std::atomic<uint8_t> holdSkipCompanion{0};
    std::atomic<uint8_t> autoAdvance{0};
    std::atomic<uint8_t> skipIndicatorShown{0};
    std::atomic<uint8_t> voiceWaitArmed{0};
    std::atomic<uint8_t> effectWaitArmed{0};
    MenuMask menuMask;
    std::atomic<uint8_t> paintSuspended{0};
    SelectionObject selection;
    PlayerWaitMonitor playerWaits;

    // Hold-skip: skip without the skip indicator while the key is held (or until a click).
    void startHoldSkip();
    void clearHoldSkip();

    // The error of the last start-up that failed, for the launcher (UTF-8).
    const std::string& startupError() const { return m_startupError; }

private:
    // What a handled input asks the selection wait to do next.
    struct WaitStep {
        bool ended = false;
        int32_t result = 0;
    };
    bool idleWait();
    void advanceWhileIdle();
    void serveLoadRequest();
    void readSystemIni();
    WaitStep handleInput(int32_t x, int32_t y, int32_t code);
    WaitStep handleAccelerator();
    // What the accelerators 40003, 40005, 40006 and 40008 do in a wait (the popup menu's
    // 40013, 40015, 40016 and 40021 do the same).
    WaitStep playerCommand(int32_t accelerator);
    WaitStep popupMenuFromWait(int32_t x, int32_t y);
    WaitStep startSkipping();
    WaitStep toggleAutoAdvance();
    WaitStep toggleMessageWindow();
    WaitStep chooseButton(int32_t index);
    WaitStep wheel(int32_t wheelResult, int step);
    void resetWheelResults(bool resetWheel);
    void autoAdvanceAfterDialog();
    void moveHighlight(int32_t to, bool followCursor);
    void playSound(const ScanString& name);
    std::vector<platform::Event*> waitList(bool wakeOnVoice, bool wakeOnEffect);

    OCGameApplication* m_app = nullptr;
    std::array<std::unique_ptr<SubsystemState>, static_cast<size_t>(Subsystem::Count)> m_states;
    std::string m_startupError;
    bool m_resetWheel = false; // the running selection wait's third argument
    bool m_displayDevice = false;
};
