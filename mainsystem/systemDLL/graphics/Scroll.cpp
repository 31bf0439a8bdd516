/*
 * Moves picture layers along lists of waypoints, as asked for by the attributes of one script
 * entry. Up to three attribute groups are read and matched to layers on the Screen; several groups
 * then move in lockstep, while a single one moves either synchronously, until done or clicked
 * away, or in a ticker that goes round without end. Positions are kept in 1/256 pixel and become
 * whole pixels only when a layer is moved. The synchronous paths finish by putting each layer on
 * its last waypoint and storing that position in the staged record, even when the motion was
 * skipped.
 */
#include "graphics/Scroll.h"

#include "frame/OCGame.h"
#include "graphics/EffectCapture.h"
#include "graphics/GraphicsState.h"
#include "graphics/Motion.h"
#include "graphics/Scene.h"
#include "platform/Clock.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace graphics {

namespace {

constexpr int32_t DefaultScrollCount = 10;
constexpr uint32_t DefaultScrollStepMs = 100;
constexpr uint32_t GroupsStepMs = 100;
constexpr int Groups = 3;


bool isSeparator(char c) {
    return c == '(' || c == ')' || c == ',';
}

// A waypoint names the picture point that comes to the screen's origin, so the layer moves the
// opposite way: a coordinate of 100 gives -25600, which pixelsOf turns into -100. Widening to 64
// bits comes before the negation and the product.
int64_t targetOf(int32_t coordinate) {
    return -int64_t{withinReach(coordinate)} * 256;
}

int32_t pixelsOf(int64_t fixed) {
    return static_cast<int32_t>(fixed >> 8);
}

// What one group's attributes say, read.
struct GroupRequest {
    bool given = false;
    ScanString num;
    ScanString x;
    ScanString y;
    ScanString count;
    ScanString seq;
    ScanString time;
};

// The first group uses the plain names and the others a number from 2 on, such as "num2" and "x3".
// The first counts as given even without "num"; the others exist only when theirs is set.
GroupRequest readGroup(OCGame& game, std::string_view text, int group) {
    script::Variables& variables = runtime::runtimeState(game).variables;
    const std::string suffix = group == 0 ? std::string() : std::to_string(group + 1);
    auto read = [&](const char* name) {
        return script::runtimeAttribute(text, name + suffix, variables);
    };
    GroupRequest r;
    r.num = read("num");
    r.given = group == 0 || !r.num.empty();
    r.x = read("x");
    r.y = read("y");
    r.count = read("count");
    r.seq = read("seq");
    r.time = read("time");
    return r;
}

bool fullScreenOpaque(const ScreenLayer& layer, const platform::Rect& screen) {
    const platform::Rect r = layer.rect();
    const bool covers = r.left <= screen.left && r.top <= screen.top && r.right >= screen.right &&
                        r.bottom >= screen.bottom;
    const bool masked = layer.mask != nullptr && !layer.mask->empty();
    return covers && layer.colourKey.kind == ColourKey::Kind::None && !masked;
}

// The group of a request, when its record has a layer on the Screen.
bool buildGroup(OCGame& game, const GroupRequest& request, ScrollGroup& group) {
    Screen& screen = graphicsState(game).screen;
    const int32_t record = request.num.empty() ? 1 : textrules::numberFromText(request.num.view());
    if (record < 0 || record >= PictureLayers)
        return false;
    const PictureRecord& r = graphicsState(game).scene.staged.layers[static_cast<size_t>(record)];
    std::lock_guard lock(screen.lock());
    const ScreenLayer* layer = r.screenId >= 0 ? screen.findLayer(r.screenId) : nullptr;
    if (!layer)
        return false;
    group.record = record;
    group.layerId = r.screenId;
    group.opaqueFullScreen = fullScreenOpaque(*layer, screen.screenRect());
    if (!request.seq.empty()) {
        group.waypoints = parseScrollSequence(request.seq.view());
    } else {
        // A missing coordinate means no movement on that axis: a layer at left -40 gets x = 40,
        // and targetOf negates it back to -40. A given "seq" replaces x, y and count altogether,
        // and may yield no waypoints at all.
        Waypoint w;
        w.x = request.x.empty() ? -layer->left : textrules::numberFromText(request.x.view());
        w.y = request.y.empty() ? -layer->top : textrules::numberFromText(request.y.view());
        w.n = request.count.empty() ? DefaultScrollCount
                                    : textrules::numberFromText(request.count.view());
        group.waypoints.push_back(w);
    }
    return true;
}

int64_t stepsOf(const Waypoint& w) {
    return std::max(w.n, 0);
}

// Where the group leaves its layer: the last waypoint's target, also into its record.
void finishGroup(OCGame& game, const ScrollGroup& group) {
    if (group.waypoints.empty())
        return;
    // This runs after a click or a skip too, so layer and record agree on the final place however
    // the motion ended.
    const Waypoint& last = group.waypoints.back();
    const int32_t left = pixelsOf(targetOf(last.x));
    const int32_t top = pixelsOf(targetOf(last.y));
    graphicsState(game).screen.moveLayer(group.layerId, left, top);
    PictureRecord& r = graphicsState(game).scene.staged.layers[static_cast<size_t>(group.record)];
    r.x = left;
    r.y = top;
}

// The Screen inactive, the presentation thread paused and (for a full-screen opaque layer)
// the layers under it hidden while a synchronous scroll runs; all back however it ends.
class ScrollHold {
public:
    explicit ScrollHold(Screen& screen) : m_screen(screen) {
        m_screen.setActive(false);
        m_screen.pausePresentation();
    }
    // The hidden layers come back before the presentation thread resumes, so that it cannot show a
    // frame without them.
    ~ScrollHold() {
        for (const int32_t id : m_hidden)
            m_screen.showLayer(id);
        m_screen.resumePresentation();
        m_screen.setActive(true);
    }
    ScrollHold(const ScrollHold&) = delete;
    ScrollHold& operator=(const ScrollHold&) = delete;

    void hideBelow(int32_t id) {
        std::lock_guard lock(m_screen.lock());
        for (int32_t below = 0; below < id; ++below) {
            const ScreenLayer* l = m_screen.findLayer(below);
            // Only layers that were visible are noted, so one that was already hidden stays hidden
            // afterwards.
            if (l && l->visible) {
                m_screen.hideLayer(below);
                m_hidden.push_back(below);
            }
        }
    }
    void hide(int32_t id) {
        const ScreenLayer* l = m_screen.findLayer(id);
        if (l && l->visible) {
            m_screen.hideLayer(id);
            m_hidden.push_back(id);
        }
    }
    // The hidden layers shown again now, before the final present.
    void showAgain() {
        for (const int32_t id : m_hidden)
            m_screen.showLayer(id);
        m_hidden.clear();
    }

private:
    Screen& m_screen;
    std::vector<int32_t> m_hidden;
};

int32_t capped(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

// Each step shows the position first and then adds the increment, so a waypoint's first step shows
// its start and its last stops one increment short. From 0 to x = 100 in 3 steps the layer stands
// at 0, -34 and -67; the target -100 comes with the next waypoint's first step or from
// finishGroup.
void scrollAlone(OCGame& game, ScrollGroup& group, const ScanString& time) {
    const uint32_t start = platform::tickMs();
    Screen& screen = graphicsState(game).screen;
    ScrollHold hold(screen);
    if (group.opaqueFullScreen)
        hold.hideBelow(group.layerId);
    int64_t rendered = 0;
    int64_t dropped = 0;
    if (!skipping(game)) {
        int64_t planned = 0;
        for (const Waypoint& w : group.waypoints)
            planned += stepsOf(w);
        EffectCapture capture(screen, frame::CaptureKind::Scroll, "scroll", capped(planned));
        const ForcedSteps forced = capture.loop(0, capped(planned));
        int64_t px = 0;
        int64_t py = 0;
        if (const ScreenLayer* l = screen.findLayer(group.layerId)) {
            px = int64_t{l->left} * 256;
            py = int64_t{l->top} * 256;
        }
        game.clearInput();
        game.inputEvent.reset();
        game.advanceEvent.reset();
        MotionPacer pacer(game);
        int64_t step = 0;
        bool clicked = false;
        for (const Waypoint& w : group.waypoints) {
            const int64_t tx = targetOf(w.x);
            const int64_t ty = targetOf(w.y);
            if (w.n > 0) {
                const int64_t dx = (tx - px) / w.n;
                const int64_t dy = (ty - py) / w.n;
                // "time" covers one waypoint in units of 100 ms, shared out over its steps: 20
                // with 10 steps gives 200 ms each. The clamp keeps negative or huge values within
                // the unsigned range.
                const uint32_t stepMs =
                    time.empty() ? DefaultScrollStepMs
                                 : static_cast<uint32_t>(std::clamp<int64_t>(
                                       int64_t{textrules::numberFromText(time.view())} * 100 / w.n,
                                       0, UINT32_MAX));
                for (int32_t i = 0; i < w.n && !clicked; ++i, ++step) {
                    screen.moveLayer(group.layerId, pixelsOf(px), pixelsOf(py));
                    px += dx;
                    py += dy;
                    presentMotionStep(screen, pacer, forced, step, rendered, dropped);
                    clicked = pacer.waitStep(stepMs);
                }
            }
            if (clicked)
                break;
            // Starting the next leg from the exact target drops the remainder lost in the
            // division. A waypoint with no steps has only this effect: the next leg begins there
            // without a frame of its own.
            px = tx;
            py = ty;
        }
        game.inputEvent.reset();
        game.advanceEvent.reset();
    }
    finishGroup(game, group);
    hold.showAgain();
    if (!skippingWithoutDrawing(game))
        screen.present();
    reportMotion("scroll", rendered, dropped, start);
}

void scrollTogether(OCGame& game, std::vector<ScrollGroup>& groups) {
    const uint32_t start = platform::tickMs();
    Screen& screen = graphicsState(game).screen;
    int64_t rendered = 0;
    int64_t dropped = 0;
    if (!skipping(game)) {
        ScrollHold hold(screen);
        if (std::any_of(groups.begin(), groups.end(),
                        [](const ScrollGroup& g) { return g.opaqueFullScreen; }))
            hold.hide(0);
        // A step of every group that is not done, until each has been round once.
        int64_t planned = 0;
        for (ScrollGroup& g : groups) {
            int64_t steps = 0;
            // A waypoint without steps still takes one here, as prepareWaypoint gives it, unlike
            // in stepsOf. Groups of 10 + 0 and 8 steps plan 11, the longest group, since all
            // advance in the same frame.
            for (const Waypoint& w : g.waypoints)
                steps += std::max<int64_t>(w.n, 1);
            planned = std::max(planned, steps);
            g.marksCompletion = true;
            g.done = g.waypoints.empty();
            if (!g.done)
                prepareWaypoint(screen, g);
        }
        EffectCapture capture(screen, frame::CaptureKind::Scroll, "scroll", capped(planned));
        const ForcedSteps forced = capture.loop(0, capped(planned));
        game.advanceEvent.reset();
        MotionPacer pacer(game);
        for (int64_t step = 0;; ++step) {
            if (std::all_of(groups.begin(), groups.end(),
                            [](const ScrollGroup& g) { return g.done; }))
                break;
            {
                // One hold of the lock covers the whole round, so other users of it never meet
                // some groups moved and others not.
                std::lock_guard lock(screen.lock());
                for (ScrollGroup& g : groups)
                    if (!g.done)
                        advanceGroup(screen, g);
            }
            presentMotionStep(screen, pacer, forced, step, rendered, dropped);
            if (pacer.waitStep(GroupsStepMs))
                break;
        }
        game.advanceEvent.reset();
    }
    for (const ScrollGroup& g : groups)
        finishGroup(game, g);
    if (!skippingWithoutDrawing(game))
        screen.present();
    reportMotion("scroll", rendered, dropped, start);
}

// The asynchronous scroll: its group lives with the ticker, which the next SCROLL clears.
// The captures armed for "scroll" are served by its ticks.
struct AsyncScroll {
    ScrollGroup group;
    std::unique_ptr<EffectCapture> capture;
    ForcedSteps forced;
    int64_t tick = 0;
};

void scrollForEver(OCGame& game, ScrollGroup& group) {
    Screen& screen = graphicsState(game).screen;
    if (group.waypoints.empty())
        return;
    // The ticker's function must be copyable, which AsyncScroll with its unique_ptr is not, so the
    // lambda shares it. Clearing the slot releases it. The caller's group is moved from and must
    // not be used afterwards.
    auto state = std::make_shared<AsyncScroll>();
    state->group = std::move(group);
    state->capture =
        std::make_unique<EffectCapture>(screen, frame::CaptureKind::Scroll, "scroll", INT32_MAX);
    state->forced = state->capture->loop(0, INT32_MAX);
    // Held until the ticker is set, so that nobody moves the layer between reading its position
    // and the first tick.
    std::lock_guard lock(screen.lock());
    prepareWaypoint(screen, state->group);
    screen.setTicker(ticker::Scroll, [state, &screen](uint32_t&) {
        advanceGroup(screen, state->group);
        screen.presentDirect();
        const int64_t tick = state->tick++;
        if (tick <= INT32_MAX && state->forced.contains(static_cast<int32_t>(tick)))
            state->forced.shown(static_cast<int32_t>(tick));
        return false; // presented already
    });
}

} // namespace

// Brackets and commas are equal separators, and numbers are simply taken in threes:
// "(10,20,5)(30,40,0)" gives two waypoints, the second without steps. Empty pieces are passed over
// rather than read as 0, and an incomplete last triple is dropped.
std::vector<Waypoint> parseScrollSequence(std::string_view seq) {
    std::vector<Waypoint> out;
    int32_t values[3] = {};
    int have = 0;
    size_t i = 0;
    while (i < seq.size()) {
        while (i < seq.size() && isSeparator(seq[i]))
            ++i;
        const size_t begin = i;
        while (i < seq.size() && !isSeparator(seq[i]))
            ++i;
        // A piece of nothing but blanks (the space after a comma) is as empty as none.
        const std::string_view piece = seq.substr(begin, i - begin);
        if (piece.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        values[have++] = textrules::numberFromText(piece);
        if (have == 3) {
            out.push_back(Waypoint{withinReach(values[0]), withinReach(values[1]), values[2]});
            have = 0;
        }
    }
    return out;
}

// Starts from where the layer really stands, so rounding does not build up from one leg to the
// next; without a layer the former position is kept. The remaining count is at least 1 in every
// case, and a waypoint without steps goes the whole way in a single one.
void prepareWaypoint(Screen& screen, ScrollGroup& group) {
    if (group.waypoints.empty())
        return;
    if (group.index >= group.waypoints.size())
        group.index = 0;
    if (const ScreenLayer* l = screen.findLayer(group.layerId)) {
        group.px = int64_t{l->left} * 256;
        group.py = int64_t{l->top} * 256;
    }
    const Waypoint& w = group.waypoints[group.index];
    const int64_t tx = targetOf(w.x);
    const int64_t ty = targetOf(w.y);
    if (w.n > 0) {
        group.remaining = w.n;
        group.dx = (tx - group.px) / w.n;
        group.dy = (ty - group.py) / w.n;
    } else {
        group.remaining = 1;
        group.dx = tx - group.px;
        group.dy = ty - group.py;
    }
}

// The last call of a leg overrides its own step with the exact target. From 0 to x = 100 in 4
// steps the calls leave the layer at 0, -25, -50 and -100. The index then wraps to 0, which makes
// the asynchronous scroll go round; a group with marksCompletion is also flagged done, and its
// caller stops advancing it.
void advanceGroup(Screen& screen, ScrollGroup& group) {
    if (group.waypoints.empty())
        return;
    screen.moveLayer(group.layerId, pixelsOf(group.px), pixelsOf(group.py));
    group.px += group.dx;
    group.py += group.dy;
    if (--group.remaining > 0)
        return;
    const Waypoint& w = group.waypoints[group.index];
    screen.moveLayer(group.layerId, pixelsOf(targetOf(w.x)), pixelsOf(targetOf(w.y)));
    if (++group.index >= group.waypoints.size()) {
        if (group.marksCompletion)
            group.done = true;
        group.index = 0;
    }
    prepareWaypoint(screen, group);
}

void scrollTag(OCGame& game, std::string_view entryText) {
    GroupRequest requests[Groups];
    for (int g = 0; g < Groups; ++g)
        requests[g] = readGroup(game, entryText, g);
    const ScanString async =
        script::runtimeAttribute(entryText, "async", runtime::runtimeState(game).variables);
    Screen& screen = graphicsState(game).screen;
    // The old ticker has to go before buildGroup reads the layers' positions, or it could still
    // move them. This holds even when no group turns out to be usable: a running scroll is stopped
    // all the same.
    screen.clearTicker(ticker::Scroll);
    hideBoxesForMotion(game);

    std::vector<ScrollGroup> groups;
    const GroupRequest* alone = nullptr;
    for (const GroupRequest& r : requests) {
        if (!r.given)
            continue;
        ScrollGroup g;
        if (buildGroup(game, r, g)) {
            groups.push_back(std::move(g));
            alone = &r;
        }
    }
    if (groups.empty())
        return;
    // The choice rests on the groups that found a layer, not on those given: two requests of which
    // one has no layer scroll as a single group. "async" and "time" count only in that case, as
    // groups moving together use the fixed step.
    if (groups.size() >= 2) {
        scrollTogether(game, groups);
        return;
    }
    if (textrules::equalsNoCase(async.view(), "TRUE"))
        scrollForEver(game, groups.front());
    else
        scrollAlone(game, groups.front(), alone->time);
}

} // namespace graphics
