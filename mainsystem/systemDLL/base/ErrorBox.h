#pragma once
// The error box: how an OCErrorException reaches the player.
#include "base/OCException.h"

// "エラーが発生しました。\nCode 0x%x :%s", no caption, topmost, owned by the main window.
// A plain OCException (a refused allocation, a failed wait) has a code and no message.
void showErrorBox(const OCException& error);
// The box's text in code-page bytes (for tests and reports).
ScanString errorBoxText(const OCException& error);
