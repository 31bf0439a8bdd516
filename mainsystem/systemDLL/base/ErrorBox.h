#pragma once
// The error box: how an OCErrorException reaches the player.
#include "base/OCException.h"

// "エラーが発生しました。\nCode 0x%x :%s", no caption, topmost, owned by the main window.
void showErrorBox(const OCErrorException& error);
// The box's text in code-page bytes (for tests and reports).
ScanString errorBoxText(const OCErrorException& error);
