/*
 * Carries the state and services that choice items share: a pause and a random number whose
 * sources can be replaced, a cache of decoded layout pictures, and the base item's place, flags
 * and stream form. The base methods touch no Screen layer; items that own layers extend them and
 * call back into them.
 */
#include "text/ChoiceItem.h"

#include "platform/Clock.h"
#include "resource/ResourceStream.h"
#include "text/MessageHost.h"

#include <algorithm>
#include <random>

namespace text {

void ChoiceEnvironment::pause(int32_t ms) const {
    if (ms <= 0)
        return;
    if (sleep)
        sleep(ms);
    else
        platform::sleepMs(static_cast<uint32_t>(ms));
}

int32_t ChoiceEnvironment::randomBelow(int32_t bound) const {
    if (bound < 2)
        return 0;
    // A supplied source that answers outside the range is pulled back into it: for a bound of 5,
    // an answer of 9 becomes 4.
    if (random)
        return std::clamp(random(bound), 0, bound - 1);
    thread_local std::minstd_rand engine{std::random_device{}()};
    return std::uniform_int_distribution<int32_t>(0, bound - 1)(engine);
}

bool ChoiceEnvironment::loadLayoutPicture(graphics::MaskedPicture& picture, std::string_view name) {
    picture.release();
    if (name.empty())
        return false;
    auto it = m_layoutPictures.find(name);
    if (it == m_layoutPictures.end()) {
        // A picture that fails to load is kept as an empty one, so the host is asked once for each
        // name until the cache is cleared.
        auto loaded = std::make_unique<graphics::MaskedPicture>();
        if (!host.loadPicture(*loaded, name) || loaded->empty())
            loaded->release();
        it = m_layoutPictures.emplace(std::string(name), std::move(loaded)).first;
    }
    return graphics::copyMaskedPicture(*it->second, picture);
}

ChoiceItem::ChoiceItem(ChoiceEnvironment& env) : m_env(env) { visible = false; }

ChoiceItem::~ChoiceItem() = default;

// The call is virtual: a derived item's own detach runs and takes its layers away.
void ChoiceItem::release() { detach(); }

void ChoiceItem::moveBy(int32_t dx, int32_t dy) {
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

void ChoiceItem::moveTo(int32_t x, int32_t y) { moveBy(x - rect.left, y - rect.top); }

void ChoiceItem::attach(SelectionObject* selection, int32_t itemValue, int32_t position,
                        int32_t layerId) {
    m_selection = selection;
    value = itemValue;
    index = position;
    // Value 3 gives layer 506 and value 4 gives 508. The step of two leaves room for items that
    // occupy two layers.
    m_layer = layerId == -1 ? defaultItemLayer(itemValue) : layerId;
}

void ChoiceItem::detach() {
    // Also virtual, so a derived hide still finds its layers in place here.
    hide();
    m_selection = nullptr;
}

void ChoiceItem::show() { visible = true; }

void ChoiceItem::hide() { visible = false; }

void ChoiceItem::enable() { enabled = true; }

void ChoiceItem::disable() { enabled = false; }

namespace {

void writeI32(resource::ResourceStream& stream, int32_t v) { stream.writeU32(static_cast<uint32_t>(v)); }
int32_t readI32(resource::ResourceStream& stream) { return static_cast<int32_t>(stream.readU32()); }

} // namespace

void ChoiceItem::write(resource::ResourceStream& stream) const {
    stream.writeCountedString(href.view());
    // The kind goes out low byte first, and read puts it together the same way. The fields carry
    // no tags, so both methods must keep the same order.
    const uint8_t kind[2] = {static_cast<uint8_t>(targetKind & 0xFF),
                             static_cast<uint8_t>((targetKind >> 8) & 0xFF)};
    stream.write(kind, sizeof kind);
    writeI32(stream, value);
    writeI32(stream, visible ? 1 : 0);
    writeI32(stream, index);
    writeI32(stream, rect.left);
    writeI32(stream, rect.top);
    writeI32(stream, rect.right);
    writeI32(stream, rect.bottom);
}

void ChoiceItem::read(resource::ResourceStream& stream) {
    href = stream.readCountedString();
    uint8_t kind[2] = {0, 0};
    stream.read(kind, sizeof kind);
    targetKind = static_cast<int16_t>(kind[0] | (kind[1] << 8));
    value = readI32(stream);
    visible = readI32(stream) != 0;
    index = readI32(stream);
    rect.left = readI32(stream);
    rect.top = readI32(stream);
    rect.right = readI32(stream);
    rect.bottom = readI32(stream);
}

} // namespace text
