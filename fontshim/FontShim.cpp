#include "fontshim/FontShim.h"

#include <QWidget>

// Font creation arrives with the platform fonts; until then no font is made.
extern "C" VnFontHandle CreateFontIndirect(const VnLogFont*) { return nullptr; }

namespace {

// ShowWindow's numbers: 0 hide, 2/6/7 minimised, 3 maximised, others show.
bool showWindow(QWidget* w, int showCommand) {
    const bool wasVisible = w->isVisible();
    switch (showCommand) {
    case 0:
        w->hide();
        break;
    case 2:
    case 6:
    case 7:
        w->showMinimized();
        break;
    case 3:
        w->showMaximized();
        break;
    default:
        w->show();
        break;
    }
    return wasVisible;
}

} // namespace

extern "C" int TrackPopupMenuA(VnWindowHandle window, int showCommand) {
    auto* w = static_cast<QWidget*>(window);
    if (!w)
        return 0;
    return showWindow(w, showCommand) ? 1 : 0;
}
