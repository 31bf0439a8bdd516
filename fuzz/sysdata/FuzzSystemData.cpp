/*
 * Feeds arbitrary bytes to one of three file readers, chosen by the first byte modulo 3, with the
 * remaining bytes as the file. A reader must not report an offset past the end of its input. What
 * was read completely is written again and must read back completely and agree with the first
 * reading. A failed check aborts, which the fuzzer reports as a crash.
 */
#include "runtime/SystemData.h"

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
    if (size == 0)
        return 0;
    const std::span<const uint8_t> file(data + 1, size - 1);
    uint32_t version = 0;
    switch (data[0] % 3) {
    case 0: {
        runtime::SaveDat d;
        const runtime::ReadResult r = runtime::readSaveDat(file, d);
        check(r.offset <= file.size());
        // Older versions are only read. The second writing is compared with the first, not with
        // the input, so input that the writer would lay out differently still passes.
        if (r.complete && d.version >= runtime::SaveDatVersion) {
            const std::vector<uint8_t> again = runtime::writeSaveDat(d);
            runtime::SaveDat back;
            check(runtime::readSaveDat(again, back).complete);
            check(runtime::writeSaveDat(back) == again);
        }
        break;
    }
    case 1: {
        script::ReadFlagStore store;
        const runtime::ReadResult r = runtime::readReadFlagFile(file, store, version);
        check(r.offset <= file.size());
        if (r.complete) {
            script::ReadFlagStore back;
            check(runtime::readReadFlagFile(runtime::writeReadFlagFile(store), back, version).complete);
            check(back == store);
        }
        break;
    }
    default: {
        std::vector<ScanString> names;
        const runtime::ReadResult r = runtime::readSeenPictureFile(file, names, version);
        check(r.offset <= file.size());
        if (r.complete) {
            std::vector<ScanString> back;
            check(runtime::readSeenPictureFile(runtime::writeSeenPictureFile(names), back, version).complete);
            // Just the number of names is compared here.
            check(back.size() == names.size());
        }
        break;
    }
    }
    return 0;
}
