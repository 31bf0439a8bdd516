/*
 * Turns an engine exception into error-box text and shows it.
 */
#include "base/ErrorBox.h"

#include "platform/CodePage.h"
#include "platform/MessageBox.h"

ScanString errorBoxText(const OCException& error) {
    // The static keeps the first call's conversion for all later boxes.
    static const std::string format = platform::fromUtf8("エラーが発生しました。\nCode 0x%x :%s");
    // The cast gives null for a plain OCException, whose text then ends after the colon.
    const auto* withMessage = dynamic_cast<const OCErrorException*>(&error);
    return ScanString::format(format.c_str(), error.code(), withMessage ? withMessage->message().c_str() : "");
}

void showErrorBox(const OCException& error) {
    platform::messageBox(errorBoxText(error), {}, platform::mb::Ok | platform::mb::Topmost);
}
