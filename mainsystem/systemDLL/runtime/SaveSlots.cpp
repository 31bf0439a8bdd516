#include "runtime/SaveSlots.h"

#include "base/ErrorBox.h"
#include "base/OCException.h"
#include "base/Report.h"
#include "frame/GameHooks.h"
#include "frame/OCGame.h"
#include "graphics/GraphicsState.h"
#include "graphics/Resample.h"
#include "graphics/Scene.h"
#include "platform/DataFiles.h"
#include "resource/image/PictureLoader.h"
#include "runtime/ControlTags.h"
#include "runtime/Interpreter.h"
#include "runtime/PersistentData.h"
#include "runtime/RuntimeState.h"
#include "runtime/SlotFile.h"
#include "script/Attributes.h"
#include "script/TagTable.h"
#include "sound/SoundSave.h"
#include "text/TextState.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>

namespace runtime {

namespace {

std::string slotPath(OCGame& game, const ScanString& name) {
    return saveFilePath(saveFolder(game), name.view());
}

// The screen as the player sees it, scaled to 8000/width percent (80 x 60 for 800 x 600).
std::vector<uint8_t> thumbnailPng(OCGame& game) {
    graphics::GraphicsState& g = graphics::graphicsState(game);
    graphics::Picture shown;
    {
        std::lock_guard lock(g.screen.lock());
        const graphics::Picture& back = g.screen.backBuffer();
        if (back.empty() || !shown.create(back.width(), back.height(), back.bits()) ||
            shown.imageBytes() != back.imageBytes())
            return {};
        std::memcpy(shown.pixels(), back.pixels(), back.imageBytes());
    }
    const int32_t percent = std::max(8000 / shown.width(), 1);
    graphics::Picture thumbnail;
    if (!thumbnail.create(std::max(graphics::zoomedSide(shown.width(), percent, shown.width()), 1),
                          std::max(graphics::zoomedSide(shown.height(), percent, shown.height()), 1),
                          24))
        return {};
    graphics::resample(shown, thumbnail, percent, 2);
    return resource::image::encodePng(thumbnail);
}

void gather(OCGame& game, SlotFile& f) {
    RuntimeState& rs = runtimeState(game);
    text::TextState& t = text::textState(game);
    f.scriptName = rs.reader.fileName();
    f.position = static_cast<uint32_t>(rs.reader.position());
    const int32_t pending = std::clamp<int32_t>(rs.pendingChoices, 0, text::MaxChoices);
    for (int32_t i = 0; i < pending; ++i)
        f.choices.push_back(t.menu.records()[static_cast<size_t>(i)]);
    for (const script::Variable& v : rs.variables.work())
        f.workVariables.push_back(GlobalValue{v.name, v.value});
    graphics::copyStagedScene(graphics::graphicsState(game).scene.staged, f.scene);
    f.messageFont = rs.messageFontName;
    f.messageWindow = t.window.record(t.backlog.entries());
    f.sound = sound::savedSound(game);
    f.menuMask = game.menuMask;
    f.discName = rs.discName;
    f.reserved = rs.reservedWord;
    f.autoAdvance = game.autoAdvance ? 1 : 0;
}

// The text of a message window entry, for the position's re-synchronisation.
bool isTextEntry(uint32_t code) {
    return code == script::tag::K || (code >= script::tag::Font && code <= script::tag::TermEnd) || code == script::tag::Page ||
           code == script::tag::Text;
}

// The restored page is drawn again whole and the game goes on with the entry that was
// running when it was saved (a key wait, the SAVE). When the text before that entry is not
// the text the window showed last, the script has changed since: the position moves to
// the entry after that text (the newest, else the second-newest when the window holds
// more than two), looked for from the position to the end, then from the start. Texts are
// the pieces with something to read: line breaks, page separators and lone tags do not
// count.
void resynchronise(RuntimeState& rs, const std::vector<ScanString>& history) {
    std::vector<const ScanString*> newest;
    for (auto it = history.rbegin(); it != history.rend() && newest.size() < 2; ++it)
        if (!text::plainText(it->view()).empty())
            newest.push_back(&*it);
    if (newest.empty())
        return;
    rs.reader.withScript([&](script::LoadedScript& s) {
        const auto& entries = s.entries();
        const size_t at = std::min(s.position(), entries.size());
        auto isText = [&](size_t i) {
            return isTextEntry(entries[i].code) && !text::plainText(entries[i].text.view()).empty();
        };
        for (size_t i = std::min(at + 1, entries.size()); i-- > 0;) {
            if (!isText(i))
                continue;
            if (textrules::equalsNoCase(entries[i].text.view(), newest[0]->view()))
                return; // the script is as it was
            break;
        }
        const size_t tries = history.size() > 2 ? newest.size() : 1;
        for (size_t k = 0; k < tries; ++k) {
            const std::string_view wanted = newest[k]->view();
            auto matches = [&](size_t i) { return isText(i) && textrules::equalsNoCase(entries[i].text.view(), wanted); };
            for (size_t i = at; i < entries.size(); ++i)
                if (matches(i)) {
                    s.setPosition(i + 1);
                    return;
                }
            for (size_t i = 0; i < at; ++i)
                if (matches(i)) {
                    s.setPosition(i + 1);
                    return;
                }
        }
    });
}

void reportGlobals(RuntimeState& rs) {
    if (!report::active())
        return;
    for (const script::Variable& v : rs.variables.globals())
        report::emit("var", {v.name.view(), v.value.view(), "1"});
}

std::unique_ptr<SlotFile> readSlot(OCGame& game, int32_t slot, std::string* why) {
    std::vector<uint8_t> bytes;
    const std::string path = slotPath(game, stateFileName(slot));
    if (!platform::readWholeFile(path, bytes)) {
        if (why)
            *why = "cannot read " + path;
        return nullptr;
    }
    auto f = std::make_unique<SlotFile>();
    const ReadResult r = readSlotFile(bytes, *f);
    if (!r) {
        if (why) {
            char at[64];
            std::snprintf(at, sizeof at, " (version %u, reading stopped at byte %zu)", f->version, r.offset);
            *why = path + " is damaged or too old" + at;
        }
        return nullptr;
    }
    return f;
}

} // namespace

bool slotExists(OCGame& game, int32_t slot) {
    std::error_code ec;
    return std::filesystem::exists(slotPath(game, thumbnailFileName(slot)), ec);
}

void saveToSlot(OCGame& game, int32_t slot, const ScanString& comment) {
    RuntimeState& rs = runtimeState(game);
    // The read flags cover every entry of the script, read or not.
    rs.reader.withScript([](script::LoadedScript& s) {
        if (s.readFlags().size() < s.entries().size())
            s.readFlags().resize(s.entries().size(), 0);
    });
    const ScanString text = comment.empty() ? text::pageText(game) : comment;
    SlotFile f;
    gather(game, f);
    const std::vector<uint8_t> state = writeSlotFile(f);
    const std::vector<uint8_t> thumbnail = thumbnailPng(game);

    // Every file is written before any is replaced; the state file is replaced last, so a
    // slot with a state file always has the thumbnail and comment written with it.
    struct Piece {
        std::string path;
        const void* bytes;
        size_t size;
        platform::AtomicFile file;
    };
    std::array<Piece, 3> pieces{{
        {slotPath(game, thumbnailFileName(slot)), thumbnail.data(), thumbnail.size(), {}},
        {slotPath(game, commentFileName(slot)), text.data(), text.size(), {}},
        {slotPath(game, stateFileName(slot)), state.data(), state.size(), {}},
    }};
    for (Piece& p : pieces) {
        if (int rc = p.file.open(p.path); rc != 0)
            writeFailed(p.path, rc);
        if (int rc = p.file.write(p.bytes, p.size); rc != 0)
            writeFailed(p.path, rc);
    }
    for (Piece& p : pieces)
        if (int rc = p.file.commit(platform::FolderSync::Later); rc != 0)
            writeFailed(p.path, rc);
    if (int rc = platform::syncFolder(saveFolder(game)); rc != 0)
        writeFailed(saveFolder(game), rc);

    rs.lastSavedSlot = slot;
    if (slot != text::ChoiceSaveSlot)
        rs.lastSavedSlotNot99 = slot;
    writeSystemData(game);
    report::emit("save", {ScanString::format("%d", slot).view(), text.view()});
}

bool saveOrReport(OCGame& game, int32_t slot, const ScanString& comment) {
    try {
        saveToSlot(game, slot, comment);
        return true;
    } catch (const OCErrorException& error) {
        showErrorBox(error);
        return false;
    }
}

bool slotLoadable(OCGame& game, int32_t slot, std::string* why) {
    return readSlot(game, slot, why) != nullptr;
}

void restoreSlot(OCGame& game, int32_t slot) {
    std::string why;
    std::unique_ptr<SlotFile> f = readSlot(game, slot, &why);
    if (!f) {
        // Nothing of the running game has changed: it goes on where it was.
        std::fprintf(stderr, "korvane: cannot load slot %d: %s\n", slot, why.c_str());
        showErrorBox(errorFromUtf8(0, "文件读取失败。"));
        return;
    }
    RuntimeState& rs = runtimeState(game);
    text::TextState& t = text::textState(game);
    graphics::GraphicsState& g = graphics::graphicsState(game);

    // The running game goes.
    rs.saveMode = 0;
    rs.reader.storeReadFlags(rs.readFlags);
    closeChoices(game);
    g.screen.clearTicker(0);
    game.autoAdvance = 0;
    t.window.hideWaitCursor();
    callHook(game.hooks.dialogs.resetDebugger);
    callSeam(rs.seams.sound.stopAllSound);
    rs.variables.clearWork();
    resetGameState(game);

    // The saved one comes: its script at the entry that was running when it was saved.
    const ScanString file = rs.reader.loadFile(f->scriptName.view(), rs.readFlags);
    reportTitle(file, {});
    rs.reader.setPosition(f->position > 0 ? f->position - 1 : 0);
    std::deque<script::Variable> work;
    for (const GlobalValue& v : f->workVariables)
        work.push_back(script::Variable{v.name, v.value, script::Scope::Work});
    rs.variables.restore(script::Scope::Work, std::move(work));
    if (report::active())
        for (const GlobalValue& v : f->workVariables)
            report::emit("var", {v.name.view(), v.value.view(), "0"});

    graphics::restoreStagedScene(game, f->scene);
    rs.messageFontName = f->messageFont;
    t.window.restore(f->messageWindow);
    t.backlog.restore(f->messageWindow.history);
    sound::restoreSound(game, std::move(f->sound));

    for (const text::ChoiceRecord& r : f->choices)
        if (r.kind == text::TextChoiceRecordKind)
            t.menu.restoreTextChoice(r);
    if (f->version >= 11)
        game.menuMask = f->menuMask;
    rs.discName = f->discName;
    if (f->version >= 8) {
        rs.reservedWord = f->reserved;
        game.autoAdvance = f->autoAdvance != 0 ? 1 : 0;
    }
    // The page as it was; nothing of it runs again, so the backlog takes the next piece.
    t.window.redrawCurrentPage();
    if (rs.pendingChoices > 0) {
        // The entry at the position is in the reader; a last entry is passed. The position
        // stays: the text before it would bring its CHOICE tags again, on top of the
        // pending choices just made.
        rs.reader.copyCurrent();
        rs.reader.withScript([](script::LoadedScript& s) {
            if (!s.entries().empty() && s.position() + 1 == s.entries().size())
                s.setPosition(s.entries().size());
        });
    } else {
        resynchronise(rs, f->messageWindow.history);
    }
    reportGlobals(rs);
    report::emit("load", {ScanString::format("%d", slot).view()});
}

namespace {

// What a screen needs: the script and the presentation held still while it is open.
class PausedGame {
public:
    explicit PausedGame(OCGame& game) : m_game(game) {
        m_game.runEvent.reset();
        callHook(m_game.hooks.graphics.pausePresentation);
    }
    ~PausedGame() {
        if (m_resumePresentation)
            callHook(m_game.hooks.graphics.resumePresentation);
        m_game.runEvent.set();
    }
    // The load hand-over resumes the presentation once the saved scene is shown.
    void keepPresentationPaused() { m_resumePresentation = false; }

private:
    OCGame& m_game;
    bool m_resumePresentation = true;
};

} // namespace

bool loadEntry(OCGame& game, int32_t slot) {
    PausedGame paused(game);
    if (slot == -1)
        slot = callHook(game.hooks.dialogs.saveLoadScreen, -1, false, ScanString());
    if (slot < 0)
        return false;
    std::string why;
    if (!slotLoadable(game, slot, &why)) {
        std::fprintf(stderr, "korvane: cannot load slot %d: %s\n", slot, why.c_str());
        showErrorBox(errorFromUtf8(0, "文件读取失败。"));
        return false;
    }
    game.slotToLoad = slot;
    game.loadEvent.set();
    paused.keepPresentationPaused();
    return true;
}

void saveEntry(OCGame& game, const ScanString& comment, int32_t slot) {
    PausedGame paused(game);
    if (slot != -1)
        saveOrReport(game, slot, ScanString());
    else
        callHook(game.hooks.dialogs.saveLoadScreen, -1, true, comment);
}

void saveTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString no = script::runtimeAttribute(text, "no", rs.variables);
    const ScanString comment = script::runtimeAttribute(text, "comment", rs.variables);
    if (!no.empty())
        saveOrReport(game, textrules::numberFromText(no.view()), comment);
    else
        saveEntry(game, comment, -1);
}

void loadTag(OCGame& game, const ScanString& text) {
    RuntimeState& rs = runtimeState(game);
    const ScanString no = script::runtimeAttribute(text, "No", rs.variables);
    if (no.empty()) {
        if (loadEntry(game, -1))
            throw loadException();
        return;
    }
    const int32_t slot = textrules::equalsNoCase(no.view(), "new") ? rs.lastSavedSlot.load()
                                                                   : textrules::numberFromText(no.view());
    if (slot != -1 && loadEntry(game, slot))
        throw loadException();
}

void attachSaveSlots(OCGame& game) {
    RuntimeHooks& hooks = game.hooks.runtime;
    hooks.restoreSlot = [&game](int32_t slot) { restoreSlot(game, slot); };
    hooks.slot99Exists = [&game] { return slotExists(game, text::ChoiceSaveSlot); };
    hooks.loadSlot99 = [&game] { return loadEntry(game, text::ChoiceSaveSlot); };
    hooks.saveGame = [&game](int32_t slot, const ScanString& comment) { saveOrReport(game, slot, comment); };

    // The menu's and the accelerators' save and load (window thread, the script waiting).
    DialogHooks& dialogs = game.hooks.dialogs;
    dialogs.openDialog = [&game, others = dialogs.openDialog](int32_t code) {
        if (code == 40001)
            saveEntry(game, ScanString(), -1);
        else if (code == 40002)
            loadEntry(game, -1);
        else
            callHook(others, code);
    };

    RuntimeState& rs = runtimeState(game);
    rs.dispatch.set(script::tag::Save, saveTag);
    rs.dispatch.set(script::tag::Load, loadTag);
}

} // namespace runtime
