// The MOVIE tag: the request to the window thread, which plays the movie while the script
// thread waits in its idle wait.
#include "sound/MoviePlayer.h"
#include "sound/SoundCommands.h"
#include "sound/SoundState.h"
#include "sound/TagAttributes.h"

#include "frame/OCGame.h"
#include "frame/Settings.h"
#include "graphics/Scene.h"
#include "graphics/Transition.h"
#include "runtime/RuntimeState.h"
#include "script/Expression.h"

namespace sound {

ScanString movieName(std::string_view movieFolder, std::string_view src) {
    ScanString name;
    if (src.find('\\') != std::string_view::npos) {
        name.assign(src);
    } else {
        name.assign(movieFolder);
        name.append("\\");
        name.append(src);
    }
    if (name.view().find('.') == std::string_view::npos)
        name.append(".*");
    return name;
}

void movieTag(OCGame& game, std::string_view entryText) {
    SoundState* state = soundState(game);
    if (!state || !state->movie)
        return;
    const TagAttributes attributes(*state, entryText);
    const ScanString src = attributes.get("src");
    const ScanString senterx = attributes.get("senterx");
    const ScanString sentery = attributes.get("sentery");
    const ScanString skip = attributes.get("skip");
    const ScanString opt = attributes.get("opt");
    if (game.skipIndicatorShown)
        return;

    const bool boxesHidden = callHook(game.hooks.text.hideMessageBoxes, false);
    if (graphics::hideFaces(game) || boxesHidden)
        graphics::messageWipe(game, 16);

    MovieRequest request;
    request.offsetX = senterx.empty() ? 0 : textrules::numberFromText(senterx.view());
    request.offsetY = sentery.empty() ? 0 : textrules::numberFromText(sentery.view());
    if (playerSettings().MovieSkip != 0)
        request.maySkip = true;
    else if (!skip.empty())
        request.maySkip = true;
    else if (!opt.empty())
        request.maySkip = script::evaluate(opt.view(), runtime::runtimeState(game).expression) != 0;
    state->movie->setRequest(request);

    // The script waits from here until the window thread lets it continue: the idle wait
    // then serves only the quit and load requests and the player's input for the movie.
    game.runEvent.reset();
    game.postUIRequest(UIRequest{1, 0, movieName(game.movieFolder.view(), src.view())});
}

} // namespace sound
