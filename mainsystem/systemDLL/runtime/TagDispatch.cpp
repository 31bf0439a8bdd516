/*
 * Keeps one handler per tag code, a later set replacing the earlier one, and routes entries to it.
 * An empty function counts as no handler, so dispatch answers false instead of calling it.
 */
#include "runtime/TagDispatch.h"

namespace runtime {

void TagDispatch::set(uint16_t code, TagHandler handler) { m_handlers[code] = std::move(handler); }

const TagHandler* TagDispatch::find(uint16_t code) const {
    auto it = m_handlers.find(code);
    return it == m_handlers.end() ? nullptr : &it->second;
}

bool TagDispatch::handles(uint16_t code) const {
    const TagHandler* handler = find(code);
    return handler && *handler;
}

bool TagDispatch::dispatch(OCGame& game, uint16_t code, const ScanString& entryText) const {
    if (!handles(code))
        return false;
    (*find(code))(game, entryText);
    return true;
}

} // namespace runtime
