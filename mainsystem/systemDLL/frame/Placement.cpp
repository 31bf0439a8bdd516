#include "frame/Placement.h"

namespace frame {

int32_t outerWidth(int32_t clientWidth, const platform::FrameMetrics& frame) {
    return clientWidth + 2 * frame.frameWidth;
}

int32_t outerHeight(int32_t clientHeight, const platform::FrameMetrics& frame) {
    return clientHeight + 2 * frame.frameHeight + frame.captionHeight;
}

bool needsSmallScreenQuestion(const PlacementInput& in) {
    return in.fullScreenSetting == 0 &&
           (in.workArea.width() < outerWidth(in.clientWidth, in.frame) ||
            in.workArea.height() < outerHeight(in.clientHeight, in.frame));
}

Placement placeWindow(const PlacementInput& in, platform::Answer answer) {
    Placement p;
    p.outerWidth = outerWidth(in.clientWidth, in.frame);
    p.outerHeight = outerHeight(in.clientHeight, in.frame);
    const platform::Rect& wa = in.workArea;
    // Centred in the work area. The halved difference is signed: a window larger than the
    // work area sits a little left of and above it, never far off the screen.
    p.x = in.savedX ? *in.savedX : wa.left + (wa.width() - p.outerWidth) / 2;
    p.y = in.savedY ? *in.savedY : wa.top + (wa.height() - p.outerHeight) / 2;
    p.fullScreen = in.fullScreenSetting != 0;

    if (needsSmallScreenQuestion(in)) {
        switch (answer) {
        case platform::Answer::Yes:
            p.fullScreen = true;
            p.x = wa.left + wa.width() - p.outerWidth + in.frame.frameWidth;
            p.y = wa.top + wa.height() - p.outerHeight + in.frame.frameHeight;
            return p;
        case platform::Answer::No:
            return p; // where it was, unclamped
        default:
            p.cancelled = true;
            return p;
        }
    }
    if (p.x < wa.left)
        p.x = wa.left;
    if (p.y < wa.top)
        p.y = wa.top;
    if (p.x + p.outerWidth > wa.right)
        p.x = wa.right - p.outerWidth;
    if (p.y + p.outerHeight > wa.bottom)
        p.y = wa.bottom - p.outerHeight;
    return p;
}

} // namespace frame
