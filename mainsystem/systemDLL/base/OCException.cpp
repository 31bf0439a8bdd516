/*
 * Wraps a code and a converted UTF-8 message in an exception.
 */
#include "base/OCException.h"

#include "platform/CodePage.h"

OCErrorException errorFromUtf8(uint32_t code, std::string_view utf8Message) {
    return OCErrorException(code, ScanString(platform::fromUtf8(utf8Message)));
}
