#pragma once
// The dispatch table of the interpreter: tag code to handler. Every subsystem registers the
// handlers of its tags when it attaches to the game; the interpreter only routes to them.
// A code with no handler does nothing.
#include "base/ScanString.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

class OCGame;

namespace runtime {

// A handler reads its attributes from the entry's text with the runtime attribute rule and
// returns nothing; to leave the current flow it throws loadException or exitException.
using TagHandler = std::function<void(OCGame& game, const ScanString& entryText)>;

class TagDispatch {
public:
    void set(uint16_t code, TagHandler handler);
    // Null when the code has no handler.
    const TagHandler* find(uint16_t code) const;
    // Whether an entry of the code does something: a handler is set for it.
    bool handles(uint16_t code) const;
    // Calls the handler of the code; answers whether there was one.
    bool dispatch(OCGame& game, uint16_t code, const ScanString& entryText) const;

private:
    std::unordered_map<uint16_t, TagHandler> m_handlers;
};

} // namespace runtime
