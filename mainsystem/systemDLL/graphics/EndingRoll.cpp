/*
 * Runs the ending: a tall credits picture scrolls up at a pace fitted to the remaining music while
 * side pictures fade in and out beside it, then the end and logo pictures are held. endingRoll
 * sets the stage and owns the timing, the input and the clean-up; CreditsRoll only advances the
 * layers by one step when told. Quit and load leave any wait as exceptions, so layers that point
 * to local pictures are also removed by destructors.
 */
#include "graphics/EndingRoll.h"

#include "base/OCException.h"
#include "base/Report.h"
#include "frame/OCGame.h"
#include "graphics/EffectCapture.h"
#include "graphics/GraphicsState.h"
#include "graphics/MaskedPicture.h"
#include "graphics/Scene.h"
#include "graphics/SceneStaging.h"
#include "graphics/Screen.h"
#include "graphics/Transition.h"
#include "resource/image/PictureLoader.h"

#include <algorithm>
#include <optional>
#include <string>

namespace graphics {

namespace {

constexpr int64_t KeepBackForHold = 450000; // 4.5 s in 10-us units
constexpr int32_t ShortestStepMs = 20;
constexpr int32_t FirstSideThreshold = 300;
constexpr int32_t FadeOutPercent = 4;
constexpr int32_t LastLayer = FirstSideLayer + SideSlots - 1;

} // namespace

// Dividing by 100 brings the music times to 10-us units, and the last division brings those to
// milliseconds. With 600000000 left, r is 6000000, less 450000 is 5550000, and over 1850 rows that
// makes 3000, so 30 ms a step. Music that has run out gives 0 and so the shortest step.
int32_t endingStepMs(const MusicPlace& place, int32_t d, int32_t distance) {
    const int64_t travel = d > 0 ? d : std::max(distance, 1);
    const int64_t r = std::max<int64_t>(place.total / 100 - place.current / 100, 0);
    const int64_t rest = r > KeepBackForHold ? r - KeepBackForHold : r;
    const int64_t ms = rest / travel / 100;
    return ms <= 0 ? ShortestStepMs : static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
}

std::vector<ScanString> sidePictureNames(std::string_view file) {
    std::vector<ScanString> names;
    // A file value without a semicolon names no side pictures at all. Otherwise empty parts are
    // kept: "a;;b" gives three names, and the middle one still takes its turn.
    if (file.find(';') == std::string_view::npos)
        return names;
    for (;;) {
        const size_t end = file.find(';');
        names.emplace_back(file.substr(0, end));
        if (end == std::string_view::npos)
            break;
        file.remove_prefix(end + 1);
    }
    return names;
}

SidePlace sidePlace(int32_t slot) { return slot % 2 == 0 ? SidePlace{300, 50} : SidePlace{420, 300}; }

// ---- one roll

CreditsRoll::CreditsRoll(Screen& screen, int32_t screenHeight, int32_t d, std::vector<ScanString> sides,
                         Loader load)
    : m_screen(screen), m_d(d), m_sides(std::move(sides)), m_load(std::move(load)), m_y(screenHeight) {
    // The added 1 spreads the turns over the scroll and rules out a division by zero: d = 2300
    // with 4 names gives 2000 / 5 = 400 steps between thresholds.
    m_interval = (m_d - FirstSideThreshold) / (static_cast<int32_t>(m_sides.size()) + 1);
    for (int32_t s = 0; s < SideSlots; ++s)
        m_pictures.push_back(std::make_unique<MaskedPicture>());
}

CreditsRoll::~CreditsRoll() {
    try {
        // The side layers point to pictures this object owns, so they must go before the members
        // are destroyed. An exception may not leave a destructor, least of all while quit or load
        // unwinds.
        removeSides();
    } catch (...) {
    }
}

// The position is used before it is lowered, so the first step shows the credits just below the
// screen. Side pictures advance on three steps of every four, so a turn of 100 fade steps lasts
// about 133 scroll steps. Once the fade-out has begun, they only fade with the rest.
void CreditsRoll::step() {
    m_screen.moveLayer(CreditsLayer, 0, m_y);
    --m_y;
    if (m_fadingOut) {
        fadeStep();
    } else if (!m_sidesOver && m_threshold < m_count && m_count % 4 != 0) {
        sideStep();
    }
    ++m_count;
}

// One call is one step of a turn. At fade 0 the slot's layer is rebuilt with the next picture;
// then this slot rises from 1 to 100 while the slot two further on falls from 99 to 0. A picture
// that fails to load leaves its slot empty without shortening the turn.
void CreditsRoll::sideStep() {
    const int32_t layer = FirstSideLayer + m_slot;
    const int32_t n = static_cast<int32_t>(m_sides.size());
    if (m_fade == 0) {
        m_screen.removeLayer(layer); // before its picture changes
        MaskedPicture& picture = *m_pictures[static_cast<size_t>(m_slot)];
        picture.release();
        if (m_picture < n && m_load && m_load(picture, m_sides[static_cast<size_t>(m_picture)]) &&
            !picture.empty()) {
            const SidePlace at = sidePlace(m_slot);
            m_screen.addLayer(layer, &picture, ColourKey::none(), 1, Visible::No);
            m_screen.moveLayer(layer, at.x, at.y);
            m_screen.setOpacity(layer, 0);
            m_screen.showLayer(layer);
        }
    }
    m_screen.setOpacity(layer, m_fade + 1);
    m_screen.setOpacity(FirstSideLayer + (m_slot + 2) % SideSlots, 99 - m_fade);
    if (++m_fade < 100)
        return;
    ++m_picture;
    // Two more turns follow the last name; they load nothing and serve only to fade out pictures
    // still showing.
    if (m_picture < n + 2) {
        m_threshold += m_interval;
        m_slot = (m_slot + 1) % SideSlots;
        m_fade = 0;
    } else {
        m_sidesOver = true;
    }
}

// Takes 4 points off every roll layer, so full opacity is gone after 25 calls. The lock is held
// throughout because findLayer returns a pointer into the screen's layers. The roll is finished
// once the credits layer reaches 0 or no longer exists.
void CreditsRoll::fadeStep() {
    std::lock_guard lock(m_screen.lock());
    for (int32_t id = CreditsLayer; id <= LastLayer; ++id) {
        if (ScreenLayer* l = m_screen.findLayer(id))
            m_screen.setOpacity(id, std::max(l->opacity - FadeOutPercent, 0));
    }
    const ScreenLayer* credits = m_screen.findLayer(CreditsLayer);
    if (!credits || credits->opacity < 1)
        m_finished = true;
}

void CreditsRoll::removeSides() {
    std::lock_guard lock(m_screen.lock());
    for (int32_t id = FirstSideLayer; id <= LastLayer; ++id)
        m_screen.removeLayer(id);
}

// ---- the whole roll

namespace {

// Waits up to ms for quit, load or a click; quit and load unwind, a click answers true.
// Given a kind, the wait is one for the player (the automation acts in it).
bool waitForClick(OCGame& game, const PacingClock& clock, uint32_t ms, std::string_view kind = {}) {
    // The order matters, since the result of the wait is read as an index into this array. Any
    // other result, such as a timeout, answers false.
    platform::Event* events[] = {game.quitEvent.event(), game.loadEvent.event(), game.advanceEvent.event()};
    std::optional<PlayerWaitScope> scope;
    // A caller that already holds a player wait passes no kind, so no second scope is opened
    // inside its own.
    if (!kind.empty())
        scope.emplace(game.playerWaits, kind, std::span<platform::Event* const>(events));
    const int woke = clock.wait(std::span<platform::Event* const>(events), ms);
    if (woke == 0)
        throw exitException();
    if (woke == 1)
        throw loadException();
    return woke == 2;
}

bool loadFromFolder(OCGame& game, MaskedPicture& picture, std::string_view name) {
    // The name is a view without a guaranteed terminator, so its length is passed along with its
    // pointer.
    const ScanString file = ScanString::format("%s%.*s.*", game.pictureFolder.c_str(), static_cast<int>(name.size()),
                                               name.data());
    return resource::image::loadPicture(false, picture, file.view(), false) && !picture.empty();
}

void showHeld(OCGame& game, const ScanString& name, const PacingClock& clock) {
    if (name.empty())
        return;
    BackgroundRequest request;
    request.src = name;
    request.picture.zoom = 100;
    stageBackground(graphicsState(game).scene.staged, request);
    transition(game, "fade", "", "");
    // Input is cleared on both sides of the hold: an earlier click must not end it at once, and
    // the click that ends it must not act on what follows.
    game.clearInput();
    (void)waitForClick(game, clock, EndPictureHoldMs, "ending-hold");
    game.clearInput();
}

} // namespace

void endingRoll(OCGame& game, const runtime::EndingRequest& request, const EndingSound& sound,
                const EndingPacing& pacing) {
    Screen& screen = graphicsState(game).screen;
    const PacingClock& clock = pacing.clock;
    const std::vector<ScanString> sides = sidePictureNames(request.files.view());

    clearScene(game);
    transition(game, "normal", "0", "");
    // By now the old scene is gone. Without a roll, or with one that fails to load, the end and
    // logo pictures are not shown either.
    if (request.roll.empty())
        return;
    // A credits picture that loads nothing is no roll.
    MaskedPicture credits;
    if (!loadFromFolder(game, credits, request.roll.view())) {
        report::emit("ending", {"0", "0", "0"});
        return;
    }
    const int32_t screenHeight = game.screenHeight;
    const int32_t d = credits.height() - screenHeight;
    const int32_t plannedSteps = credits.height(); // from y = H up to y = -d
    // Declared after credits and therefore destroyed before it, so the layer is removed while its
    // picture still exists, even when an exception unwinds.
    struct Layers {
        Screen& screen;
        ~Layers() {
            try {
                screen.removeLayer(CreditsLayer);
            } catch (...) {
            }
        }
    } layers{screen};
    screen.addLayer(CreditsLayer, &credits, ColourKey::none(), 1, Visible::No);
    screen.moveLayer(CreditsLayer, 0, screenHeight);
    screen.showLayer(CreditsLayer);

    const MusicPlace place = sound.musicPlace ? sound.musicPlace().value_or(MusicPlace{}) : MusicPlace{};
    const auto stepMs = static_cast<uint32_t>(endingStepMs(place, d, plannedSteps));
    CreditsRoll roll(screen, screenHeight, d, sides,
                     [&game](MaskedPicture& p, const ScanString& n) { return loadFromFolder(game, p, n.view()); });
    game.clearInput();

    EffectCapture capture(screen, frame::CaptureKind::Ending, "ending", plannedSteps);
    const ForcedSteps forced = capture.loop(0, plannedSteps);
    int32_t rendered = 0;
    int32_t dropped = 0;
    int32_t step = 0;
    const uint32_t start = clock.now();
    uint32_t elapsed = 0;
    uint32_t deadline = start;
    bool late = false;
    // The steps' waits are one wait for the player: a click may come at any of them.
    platform::Event* events[] = {game.quitEvent.event(), game.loadEvent.event(), game.advanceEvent.event()};
    // Held in an optional so that it can be closed before the hold opens a player wait of its own.
    std::optional<PlayerWaitScope> rolling(std::in_place, game.playerWaits, "ending",
                                           std::span<platform::Event* const>(events));
    for (;;) {
        if (roll.through()) {
            rolling.reset();
            elapsed = clock.now() - start;
            if (!roll.finished() && waitForClick(game, clock, EndingHoldMs, "ending-hold"))
                game.clearInput();
            break;
        }
        roll.step();
        // A late step has already moved the layers and only its presentation is left out, so the
        // scroll keeps pace with the music. Forced steps are shown even when late.
        if (late && !forced.contains(step)) {
            ++dropped;
        } else {
            screen.presentDirect();
            ++rendered;
            if (forced.contains(step) && forced.shown)
                forced.shown(step);
        }
        ++step;
        // The deadline advances from the previous deadline, not from the current time, so delays
        // are caught up: with 30 ms steps, one that takes 50 leaves 10 ms for the next. The signed
        // difference stays right when the clock wraps.
        deadline += stepMs;
        const auto ahead = static_cast<int32_t>(deadline - clock.now());
        late = ahead <= 0;
        // A late step still polls with a wait of 0, so quit, load and clicks are noticed while
        // frames are being dropped.
        if (waitForClick(game, clock, late ? 0 : static_cast<uint32_t>(ahead))) {
            if (request.skip && !roll.fadingOut()) {
                roll.startFadeOut();
                if (sound.stopMusic)
                    sound.stopMusic(EndingMusicFadeMs);
            }
            game.clearInput();
        }
        if (roll.finished()) {
            rolling.reset();
            elapsed = clock.now() - start;
            break;
        }
    }
    report::emit("ending", {std::to_string(rendered), std::to_string(dropped), std::to_string(elapsed)});

    // Fades what the hold left on the screen, one presentation per step with no wait between.
    // After a click's fade-out the credits are already at 0 and the loop ends at once.
    for (;;) {
        const ScreenLayer* l = screen.findLayer(CreditsLayer);
        if (!l || !l->visible || l->opacity <= 0)
            break;
        roll.fadeStep();
        screen.presentDirect();
    }
    roll.removeSides();
    screen.removeLayer(CreditsLayer);
    screen.present();
    game.clearInput();

    // After a skipped roll this is the second call, so stopMusic has to accept being repeated.
    if (sound.stopMusic)
        sound.stopMusic(EndingMusicFadeMs);
    if (request.hasEnd)
        showHeld(game, request.end, clock);
    showHeld(game, request.logo, clock);
}

} // namespace graphics
