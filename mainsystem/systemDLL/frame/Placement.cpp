#include "frame/Placement.h"

#include "platform/FrameScaler.h"

#include <algorithm>

namespace frame {

int32_t outerWidth(int32_t clientWidth, const platform::FrameMetrics& frame) {
    return clientWidth + 2 * frame.frameWidth;
}

int32_t outerHeight(int32_t clientHeight, const platform::FrameMetrics& frame) {
    return clientHeight + 2 * frame.frameHeight + frame.captionHeight;
}

platform::Size fitClientSize(platform::Size wanted, platform::Size picture,
                             const platform::Rect& workArea, const platform::FrameMetrics& frame) {
    const int32_t roomW = workArea.width() - 2 * frame.frameWidth;
    const int32_t roomH = workArea.height() - 2 * frame.frameHeight - frame.captionHeight;
    wanted.width = std::max(wanted.width, 1);
    wanted.height = std::max(wanted.height, 1);
    if (wanted.width <= roomW && wanted.height <= roomH)
        return wanted;
    const platform::Rect box = platform::pictureBox(std::max(picture.width, 1), std::max(picture.height, 1),
                                                    std::max(roomW, 1), std::max(roomH, 1),
                                                    platform::ScaleQuality::Smooth);
    return platform::Size{std::max(box.width(), 1), std::max(box.height(), 1)};
}

bool needsSmallScreenQuestion(const PlacementInput& in) {
    return in.fullScreenSetting == 0 &&
           (in.workArea.width() < outerWidth(in.clientWidth, in.frame) ||
            in.workArea.height() < outerHeight(in.clientHeight, in.frame));
}

Placement placeWindow(const PlacementInput& in, platform::Answer answer) {
    Placement p;
    const platform::Size picture{in.clientWidth, in.clientHeight};
    // The window's size when it is a window (also the size full screen comes back to).
    const platform::Size fitted = fitClientSize(in.savedSize.value_or(picture), picture, in.workArea, in.frame);
    p.client = fitted;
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
            break; // a window after all: scaled down to fit
        default:
            p.cancelled = true;
            return p;
        }
    }
    if (!p.fullScreen) {
        p.outerWidth = outerWidth(p.client.width, in.frame);
        p.outerHeight = outerHeight(p.client.height, in.frame);
        // Centred for the size the window really has.
        if (!in.savedX)
            p.x = wa.left + (wa.width() - p.outerWidth) / 2;
        if (!in.savedY)
            p.y = wa.top + (wa.height() - p.outerHeight) / 2;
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
