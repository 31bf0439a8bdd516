#include "runtime/DiscCheck.h"

#include "base/OCException.h"
#include "frame/OCGame.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "resource/ResourceStream.h"
#include "runtime/RuntimeState.h"
#include "script/Attributes.h"

namespace runtime {

namespace {

// A disc name is a plain word of the marker's file name: one with a path separator or
// ".." could make the lookup leave the game's folders, so it never names a marker.
bool plainName(std::string_view disc) {
    for (size_t i = 0; i < disc.size();) {
        const size_t n = platform::charLength(disc, i);
        if (n == 1 && (disc[i] == '\\' || disc[i] == '/' || disc[i] == ':'))
            return false;
        i += n;
    }
    return disc.find("..") == std::string_view::npos;
}

bool markerOpens(const OCGame& game, std::string_view disc) {
    if (!plainName(disc))
        return false;
    ScanString marker(game.name.view());
    marker.append('_');
    marker.append(disc);
    marker.append(".INI");
    // Quietly: a missing marker is answered by the box below, not by the missing-file prompt.
    const bool prompt = resource::missingFilePrompt();
    resource::setMissingFilePrompt(false);
    resource::ResourceStream stream;
    const bool found = stream.open(marker.view(), resource::OpenRead);
    resource::setMissingFilePrompt(prompt);
    return found;
}

} // namespace

void discCheck(OCGame& game, std::string_view disc) {
    const ScanString current = runtimeState(game).discName;
    if (disc.empty())
        disc = current.view();
    if (disc.empty())
        return;
    while (!markerOpens(game, disc)) {
        ScanString text(platform::fromUtf8("「"));
        text.append(game.title.view());
        text.append(platform::fromUtf8("」の「"));
        text.append(disc);
        text.append(platform::fromUtf8("」をいれてください。"));
        const platform::Answer answer = platform::messageBox(
            text.view(), platform::fromUtf8("Discを入れ替えてください"), platform::mb::RetryCancel | platform::mb::Topmost);
        if (answer != platform::Answer::Retry)
            throw exitException();
        if (game.quitEvent.isSet())
            throw exitException();
    }
}

void discTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString name = script::runtimeAttribute(text.view(), "name", rs.variables);
    if (name.empty())
        return;
    discCheck(game, name.view());
    rs.discName = name;
}

} // namespace runtime
