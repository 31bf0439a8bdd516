/*
 * Resizes pictures by a percentage and blurs them in place. resample checks the two pictures,
 * turns the zoom into the 8.8 scale u and passes both to one of three helpers, which walk the
 * target and fetch source pixels for each target pixel. The helpers work out horizontal positions
 * once, before the row loop, since these are the same for every row, and they skip target pixels
 * beyond the source. The blur stands apart: boxBlur limits the radius, then blurPlane slides
 * running sums over the picture, so a larger radius does not mean adding up whole squares.
 */
#include "graphics/Resample.h"

#include <algorithm>
#include <vector>

namespace graphics {

namespace {

// Which source pixels one target column (or row) takes, and with what weight.
struct Tap {
    int32_t first = -1; // -1: outside the source
    int32_t count = 0;
    // An index stays valid while areaTaps keeps appending; a pointer would dangle once the vector
    // grows.
    size_t weights = 0; // index of the first weight
};

// Area taps: target index i covers the 8.8 source interval [i * 65536 / u, (i + 1) * 65536 / u).
std::vector<Tap> areaTaps(int64_t from, int32_t count, int32_t sourceSide, int64_t u,
                          std::vector<uint32_t>& weights) {
    std::vector<Tap> taps(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const int64_t index = from + i;
        // A negative rowOffset puts the first target rows before the source; they keep first = -1
        // and are skipped by area.
        if (index < 0)
            continue;
        // At zoom 75, u is 192 and index 1 covers 341..682: 171 parts of source pixel 1 and 170
        // parts of pixel 2.
        const int64_t start = index * 65536 / u;
        int64_t end = (index + 1) * 65536 / u;
        if (end <= start)
            end = start + 1; // enlarged beyond 256 times: one source pixel
        const int64_t first = start >> 8;
        if (first >= sourceSide)
            continue;
        // end is exclusive, so end - 1 keeps an interval that stops on a pixel border from taking
        // the next pixel with weight 0.
        const int64_t last = std::min<int64_t>((end - 1) >> 8, sourceSide - 1);
        Tap& t = taps[static_cast<size_t>(i)];
        t.first = static_cast<int32_t>(first);
        t.count = static_cast<int32_t>(last - first + 1);
        t.weights = weights.size();
        // Each weight is the overlap of the interval with source pixel c, which spans c * 256 to
        // (c + 1) * 256, so it lies in 1..256.
        for (int64_t c = first; c <= last; ++c)
            weights.push_back(
                static_cast<uint32_t>(std::min(end, (c + 1) * 256) - std::max(start, c * 256)));
    }
    return taps;
}

// Copies whole pixels of ch bytes; the column table spares a division per pixel, with -1 marking
// columns beyond the source.
void nearest(const Picture& source, Picture& target, int64_t u, int32_t rowOffset, int ch) {
    std::vector<int32_t> columns(static_cast<size_t>(target.width()));
    for (int32_t x = 0; x < target.width(); ++x) {
        const int64_t sx = int64_t{x} * 256 / u;
        columns[static_cast<size_t>(x)] = sx < source.width() ? static_cast<int32_t>(sx) : -1;
    }
    for (int32_t y = 0; y < target.height(); ++y) {
        const int64_t zy = int64_t{y} + rowOffset;
        const int64_t sy = zy * 256 / u;
        // The test on zy is needed besides the one on sy: division rounds towards zero, so with u
        // = 512 row -1 would give sy = 0 and repeat the top row.
        if (zy < 0 || sy >= source.height())
            continue;
        const uint8_t* in = source.row(static_cast<int32_t>(sy));
        uint8_t* out = target.row(y);
        for (int32_t x = 0; x < target.width(); ++x) {
            const int32_t sx = columns[static_cast<size_t>(x)];
            if (sx < 0)
                continue;
            for (int k = 0; k < ch; ++k)
                out[x * ch + k] = in[sx * ch + k];
        }
    }
}

void bilinear(const Picture& source, Picture& target, int64_t u, int32_t rowOffset, int ch) {
    struct Column {
        int32_t left = -1, right = 0;
        uint32_t fraction = 0;
    };
    std::vector<Column> columns(static_cast<size_t>(target.width()));
    for (int32_t x = 0; x < target.width(); ++x) {
        // At zoom 200, u is 512 and x = 1 gives position 128: left column 0, fraction 128, halfway
        // to column 1.
        const int64_t position = int64_t{x} * 65536 / u;
        const int64_t left = position >> 8;
        if (left >= source.width())
            continue;
        Column& c = columns[static_cast<size_t>(x)];
        c.left = static_cast<int32_t>(left);
        // The last column has no right neighbour and blends with itself; the bottom row is treated
        // the same way below.
        c.right = std::min(c.left + 1, source.width() - 1);
        c.fraction = static_cast<uint32_t>(position & 255);
    }
    for (int32_t y = 0; y < target.height(); ++y) {
        const int64_t zy = int64_t{y} + rowOffset;
        if (zy < 0)
            continue;
        const int64_t position = zy * 65536 / u;
        const int64_t top = position >> 8;
        if (top >= source.height())
            continue;
        const uint32_t fy = static_cast<uint32_t>(position & 255);
        const uint8_t* upper = source.row(static_cast<int32_t>(top));
        const uint8_t* lower = source.row(static_cast<int32_t>(std::min<int64_t>(top + 1, source.height() - 1)));
        uint8_t* out = target.row(y);
        for (int32_t x = 0; x < target.width(); ++x) {
            const Column& c = columns[static_cast<size_t>(x)];
            if (c.left < 0)
                continue;
            const uint32_t fx = c.fraction;
            for (int k = 0; k < ch; ++k) {
                // The two weights add up to 256, so a and b are at most 65280 and the vertical
                // step stays within 255 * 65536, which fits 32 bits. The shift by 16 removes both
                // factors of 256 and rounds down.
                const uint32_t a = upper[c.left * ch + k] * (256 - fx) + upper[c.right * ch + k] * fx;
                const uint32_t b = lower[c.left * ch + k] * (256 - fx) + lower[c.right * ch + k] * fx;
                out[x * ch + k] = static_cast<uint8_t>((a * (256 - fy) + b * fy) >> 16);
            }
        }
    }
}

// A source pixel's weight is its row weight times its column weight, so two short lists serve the
// whole target.
void area(const Picture& source, Picture& target, int64_t u, int32_t rowOffset, int ch) {
    std::vector<uint32_t> columnWeights, rowWeights;
    const std::vector<Tap> columns = areaTaps(0, target.width(), source.width(), u, columnWeights);
    const std::vector<Tap> rows = areaTaps(rowOffset, target.height(), source.height(), u, rowWeights);
    for (int32_t y = 0; y < target.height(); ++y) {
        const Tap& row = rows[static_cast<size_t>(y)];
        if (row.first < 0)
            continue;
        uint8_t* out = target.row(y);
        for (int32_t x = 0; x < target.width(); ++x) {
            const Tap& column = columns[static_cast<size_t>(x)];
            if (column.first < 0)
                continue;
            // A full source pixel of value 255 adds 255 * 65536, so 258 of them would already
            // overflow 32 bits.
            uint64_t sum[3] = {0, 0, 0};
            uint64_t total = 0;
            for (int32_t r = 0; r < row.count; ++r) {
                const uint64_t rw = rowWeights[row.weights + static_cast<size_t>(r)];
                const uint8_t* in = source.pixel(column.first, row.first + r);
                for (int32_t c = 0; c < column.count; ++c, in += ch) {
                    const uint64_t w = rw * columnWeights[column.weights + static_cast<size_t>(c)];
                    for (int k = 0; k < ch; ++k)
                        sum[k] += in[k] * w;
                    total += w;
                }
            }
            // total counts just the weights really taken, so a target pixel partly beyond the
            // source is not darkened. It cannot be 0, as each tap that gets here has at least one
            // weight of 1 or more.
            for (int k = 0; k < ch; ++k)
                out[x * ch + k] = static_cast<uint8_t>(sum[k] / total);
        }
    }
}

// One plane of interleaved channels, blurred in place. The column sums hold, for every
// column, the current values of the window's rows other than the row being blurred: the
// rows above are final, the rows below still original, and neither changes while the row
// is worked on. The row's own window sum follows each pixel as it changes.
void blurPlane(Picture& p, int32_t r, int ch) {
    // Needs r >= 1, since the row hand-over at the end takes row y + 1 out of the sums and so
    // relies on it being there, and ch of at most 3 for the window arrays.
    const int32_t w = p.width();
    const int32_t h = p.height();
    std::vector<int64_t> columnSums(static_cast<size_t>(w) * ch, 0);
    auto addRow = [&](int32_t y, int64_t sign) {
        const uint8_t* row = p.row(y);
        for (size_t i = 0; i < columnSums.size(); ++i)
            columnSums[i] += sign * row[i];
    };
    // For row 0 the window has no rows above, and row 0 itself is left out as the row being worked
    // on.
    for (int32_t y = 1; y <= std::min(r, h - 1); ++y)
        addRow(y, 1);
    for (int32_t y = 0; y < h; ++y) {
        const int64_t rowCount = std::min(h - 1, y + r) - std::max(0, y - r) + 1;
        uint8_t* row = p.row(y);
        int64_t columnWindow[3] = {0, 0, 0};
        int64_t rowWindow[3] = {0, 0, 0};
        // The window of x = 0 reaches from column 0 to column r, cut at the right edge.
        for (int32_t x = 0; x <= std::min(r, w - 1); ++x) {
            for (int k = 0; k < ch; ++k) {
                columnWindow[k] += columnSums[static_cast<size_t>(x) * ch + k];
                rowWindow[k] += row[x * ch + k];
            }
        }
        for (int32_t x = 0; x < w; ++x) {
            // Near a border fewer pixels count: with r = 1 a corner of a 3 x 3 picture averages 2
            // * 2 = 4 values.
            const int64_t count = rowCount * (std::min(w - 1, x + r) - std::max(0, x - r) + 1);
            for (int k = 0; k < ch; ++k) {
                uint8_t& v = row[x * ch + k];
                const auto blurred = static_cast<uint8_t>((columnWindow[k] + rowWindow[k]) / count);
                // Swapping the old value for the new one makes later pixels see the blurred
                // neighbour. A single row 90, 0, 0 with r = 1 becomes 45, then (45 + 0 + 0) / 3 =
                // 15, then (15 + 0) / 2 = 7.
                rowWindow[k] += int64_t{blurred} - v;
                v = blurred;
            }
            // The leaving pixel lies to the left and is already blurred, which is the value
            // rowWindow holds for it; the entering one is still original.
            const int32_t leaving = x - r;
            const int32_t entering = x + r + 1;
            for (int k = 0; k < ch; ++k) {
                if (leaving >= 0) {
                    columnWindow[k] -= columnSums[static_cast<size_t>(leaving) * ch + k];
                    rowWindow[k] -= row[leaving * ch + k];
                }
                if (entering < w) {
                    columnWindow[k] += columnSums[static_cast<size_t>(entering) * ch + k];
                    rowWindow[k] += row[entering * ch + k];
                }
            }
        }
        // The window of row y + 1: row y joins as a finished row above, row y + 1 leaves
        // the sums to be the row worked on, row y - r falls out, row y + 1 + r comes in.
        addRow(y, 1);
        // Rows must be subtracted with the same bytes they were added with: row y - r joined after
        // its blur, and row y + 1 leaves before its own blur starts.
        if (y - r >= 0)
            addRow(y - r, -1);
        if (y + 1 < h)
            addRow(y + 1, -1);
        if (y + 1 + r < h)
            addRow(y + 1 + r, 1);
    }
}

} // namespace

int32_t zoomedSide(int32_t side, int32_t zoom, int32_t limit) {
    if (zoom < 1 || side <= 0)
        return 0;
    // The product is taken in 64 bits so that a large zoom cannot overflow before the limit
    // applies; 333 at zoom 50 gives 166.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{side} * zoom / 100, limit));
}

void resample(const Picture& source, Picture& target, int32_t zoom, int32_t zoomType,
              int32_t rowOffset) {
    if (source.empty() || target.empty() || source.bits() != target.bits())
        return;
    if (source.bits() != 24 && source.bits() != 8)
        return;
    // Rounding u down makes the steps through the source slightly long. At zoom 33, u is 84, and
    // of the 330 columns zoomedSide gives for a side of 1000, column 329 maps to source column
    // 1002 and is left as created.
    const int64_t u = int64_t{zoom} * 256 / 100;
    // The helpers divide by u. A zoom of 1 still gives u = 2, so this turns away just zero and
    // negative zooms.
    if (u <= 0)
        return;
    const int ch = source.bits() / 8;
    switch (zoomType) {
    case -1:
        nearest(source, target, u, rowOffset, ch);
        break;
    case 0:
    case 1:
        bilinear(source, target, u, rowOffset, ch);
        break;
    case 2:
        area(source, target, u, rowOffset, ch);
        break;
    default:
        break;
    }
}

void boxBlur(Picture& picture, int32_t radius) {
    if (radius < 1 || picture.empty())
        return;
    // A square wider than the picture covers all of it: the same as one just as wide.
    radius = std::min(radius, std::max(picture.width(), picture.height()));
    if (picture.bits() == 24 || picture.bits() == 8)
        blurPlane(picture, radius, picture.bits() / 8);
}

} // namespace graphics
