#pragma once
// The picture gallery (SYSTEM "cgmode") and the completion screen (SYSTEM "exmode").
//
// The gallery lists the event pictures of a list file as thumbnails, twenty to a page, with
// the completion percentage (layer 10) and the page number (layer 11); a thumbnail shows its
// picture full screen on picture record 2 (screen id 9), scrolling over it when the list
// says so. It has no exit of its own: the script prepares jump choices before the SYSTEM
// tag, and picking one of them closes the gallery and jumps. Everything runs on the script
// thread with the presentation thread paused and the menu-mask bits 0xA2 set.
//
// Each page shown is reported as "gallery<TAB>PAGE<TAB>SHOWN<TAB>TOTAL": the page counted
// from 1, the pictures the gallery shows (all pages) and the entries of the list.
#include "base/ScanString.h"

#include <cstdint>
#include <string_view>
#include <vector>

class OCGame;

namespace runtime {
struct GalleryRequest;
}

namespace text {

inline constexpr uint32_t GalleryMenuMask = 0xA2; // save, skip, recollection
inline constexpr int32_t GalleryPageSize = 20;
inline constexpr int32_t CompletionLayer = 10;
inline constexpr int32_t PageNumberLayer = 11;
inline constexpr int32_t FullPictureRecord = 2; // picture record 2: screen id 9
// Where the gallery's items sit among the choice values (the script's choices take 1-5):
// thumbnails 10-29, next 30, back 31, each on layer 500 + 2 x value.
inline constexpr int32_t FirstThumbnailValue = 10;
inline constexpr int32_t NextPageValue = 30;
inline constexpr int32_t PreviousPageValue = 31;

// One line of a list file: a picture base name and its scroll code.
struct GalleryEntry {
    ScanString name;
    int32_t scroll = 0;
    friend bool operator==(const GalleryEntry&, const GalleryEntry&) = default;
};

// A list file's entries in the order of their names with letters folded to one case (the
// order of the thumbnails in debug mode), each name once without regard to case (its first
// line wins). Lines end in CR LF (a lone LF ends one too); a line is a name,
// optionally followed by "," and the scroll code (0 when missing or not a number); further
// fields are ignored, and so are lines without a name.
std::vector<GalleryEntry> readGalleryList(std::string_view text);

// The gallery's positions in order: the entries to show (every entry in name order when
// showAll, else those among seen in the order they were first seen), then placeholders
// (empty names) until there are as many positions as entries.
std::vector<GalleryEntry> shownList(const std::vector<GalleryEntry>& entries,
                                    const std::vector<ScanString>& seen, bool showAll);
// How many positions of a shown list hold a picture.
int32_t shownPictures(const std::vector<GalleryEntry>& shown);

// shown x 100 / total, 0 for an empty list.
int32_t completionPercent(int32_t shown, int32_t total);

struct GalleryPlace {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const GalleryPlace&, const GalleryPlace&) = default;
};
// Thumbnail slot i (0-19) of a page: five columns of 110, four rows of 85.
GalleryPlace thumbnailPlace(int32_t slot);
// Whether page p (from 0) of a list of `positions` positions is its last page.
bool lastGalleryPage(int32_t page, int32_t positions);

// How a full picture of w x h is shown on a screen of screenW x screenH: where its layer
// starts, where a scroll takes it, in how many one-pixel steps and over how many tenths
// of a second (the SCROLL tag's time). Codes other than 1-4, and a picture that is not
// larger than the screen in the scroll's direction, do not scroll.
struct ScrollPlan {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t steps = 0; // 0: no scrolling
    int32_t timeTenths = 0;
    friend bool operator==(const ScrollPlan&, const ScrollPlan&) = default;
};
ScrollPlan scrollPlan(int32_t code, int32_t w, int32_t h, int32_t screenW, int32_t screenH);

// The decimal digits of a percentage as they go into the three-digit strip, right-aligned:
// the digit of each slot 0-2 from the left, -1 for an empty slot. Values outside 0-999
// are clamped.
std::vector<int32_t> completionDigits(int32_t percent);

// SYSTEM "cgmode" and "exmode": the whole screen, returning after the jump choice the
// player picked has been carried out. Throw exitException and loadException out of their
// waits, leaving no gallery layer or item behind.
void openGallery(OCGame& game, const runtime::GalleryRequest& request);
void showCompletion(OCGame& game, int32_t count, int32_t total);

// Fills the runtime's SYSTEM seams openGallery and showCompletion.
void attachGallery(OCGame& game);

} // namespace text
