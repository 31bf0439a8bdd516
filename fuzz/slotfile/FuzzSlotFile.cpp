#include "runtime/SlotFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    runtime::SlotFile slot;
    const runtime::ReadResult r = runtime::readSlotFile(file, slot);
    check(r.offset <= size);
    check(slot.choices.size() <= static_cast<size_t>(text::MaxChoices));

    runtime::SlotFile header;
    const runtime::ReadResult h = runtime::readSlotHeader(file, header);
    check(h.offset <= size);
    (void)runtime::slotDateLine(file);
    if (!r.complete)
        return 0;
    check(h.complete && h.offset <= r.offset);
    check(header.choices == slot.choices && header.workVariables.size() == slot.workVariables.size());

    // The reader brings damaged values into range, so the first writing may differ from the
    // input; from then on a file must write and read back unchanged.
    const std::vector<uint8_t> once = runtime::writeSlotFile(slot);
    runtime::SlotFile back;
    const runtime::ReadResult again = runtime::readSlotFile(once, back);
    check(again.complete && again.offset == once.size());
    check(runtime::writeSlotFile(back) == once);
    return 0;
}
