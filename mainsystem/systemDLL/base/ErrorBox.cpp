#include "base/ErrorBox.h"

#include "platform/CodePage.h"
#include "platform/MessageBox.h"

ScanString errorBoxText(const OCErrorException& error) {
    static const std::string format = platform::fromUtf8("エラーが発生しました。\nCode 0x%x :%s");
    return ScanString::format(format.c_str(), error.code(), error.message().c_str());
}

void showErrorBox(const OCErrorException& error) {
    platform::messageBox(errorBoxText(error), {}, platform::mb::Ok | platform::mb::Topmost);
}
