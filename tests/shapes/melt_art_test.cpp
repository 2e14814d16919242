// The melting frames as she is drawn in them: the same girl through all five, her looped lock on
// top of every frame and the eye of that loop where the outline leaves a hole, and in her hands
// what each frame gives her. Read from the pictures as stored, each pixel by the colour it is
// drawn in.
#include "app/shapes/outlines.h"
#include "assets/art/figure.h"
#include "assets/art/pictures.h"

#include <QImage>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace palette = art::palette;

QImage picture(int index) {
    return QImage(QStringLiteral(MORVIK_ART_PICTURES "/gra4.Image1.%1.png").arg(index))
        .convertToFormat(QImage::Format_RGB32);
}

// What a pixel is drawn as: her contour (anything dark), one of her parts' fills or shades, the
// block of ice or the yellow sheet.
enum class Drawn { Contour, Hair, Skin, Glove, Ice, Sheet, Other };

const char* nameOf(Drawn d) {
    static const char* const names[] = {"contour", "hair", "skin", "glove", "ice", "sheet", "other"};
    return names[int(d)];
}

// A pixel is of a part when its colour is the part's fill, its shade, or a blend of them with each
// other or with the contour (the drawing's edges are smoothed).
Drawn drawnAs(QRgb c) {
    if (std::max({qRed(c), qGreen(c), qBlue(c)}) < 0x60)
        return Drawn::Contour;
    struct Part {
        Drawn as;
        std::vector<QColor> colours;
    };
    static const Part parts[] = {
        {Drawn::Hair, {palette::hair, palette::hairShade}},
        {Drawn::Skin, {palette::skin, palette::skinShade, palette::blush}},
        {Drawn::Glove, {palette::white, palette::whiteShade}},
        {Drawn::Ice, {QColor(0xB8, 0xEC, 0xFA), QColor(0x7C, 0xD0, 0xEA), QColor(0xE4, 0xF8, 0xFE)}},
        {Drawn::Sheet, {QColor(0xF6, 0xE0, 0x5A), QColor(0xD9, 0xBC, 0x2E)}},
    };
    // The distance from the colour to the blends of a and b.
    auto fromBlend = [&](const QColor& a, const QColor& b) {
        const double v[3] = {double(b.red() - a.red()), double(b.green() - a.green()),
                             double(b.blue() - a.blue())};
        const double w[3] = {double(qRed(c) - a.red()), double(qGreen(c) - a.green()),
                             double(qBlue(c) - a.blue())};
        const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        const double t = vv > 0 ? std::clamp((v[0] * w[0] + v[1] * w[1] + v[2] * w[2]) / vv, 0.0, 1.0) : 0.0;
        double d = 0;
        for (int i = 0; i < 3; ++i)
            d += (w[i] - t * v[i]) * (w[i] - t * v[i]);
        return d;
    };
    double best = 1e18;
    Drawn as = Drawn::Other;
    for (const Part& part : parts)
        for (std::size_t i = 0; i < part.colours.size(); ++i) {
            double d = fromBlend(palette::outline, part.colours[i]);
            for (std::size_t j = i; j < part.colours.size(); ++j)
                d = std::min(d, fromBlend(part.colours[i], part.colours[j]));
            if (d < best) {
                best = d;
                as = part.as;
            }
        }
    return best < 10 * 10 ? as : Drawn::Other;
}

bool isColour(QRgb c, const QColor& colour) {
    const int dr = qRed(c) - colour.red(), dg = qGreen(c) - colour.green(), db = qBlue(c) - colour.blue();
    return dr * dr + dg * dg + db * db < 12 * 12;
}

struct Frame {
    int picture;
    RegionTable (*table)();
};

const Frame kFrames[] = {{20, gra4::TableMelt01},
                         {21, gra4::TableMelt02},
                         {22, gra4::TableMelt03},
                         {17, gra4::TableMelt04},
                         {18, gra4::TableMelt05}};

std::string framePrint(int picture) {
    return "gra4.Image1(" + std::to_string(picture) + ")";
}

// What she holds: the largest piece drawn in the prop's colours above the puddle (which is ice
// too).
constexpr int kPuddle = 140;

std::vector<QPoint> heldProp(const QImage& p, Drawn prop) {
    std::vector<char> seen(170 * 170, 0);
    std::vector<QPoint> largest;
    for (int y = 0; y < kPuddle; ++y)
        for (int x = 0; x < 170; ++x) {
            std::vector<QPoint> piece, stack = {QPoint(x, y)};
            while (!stack.empty()) {
                const QPoint q = stack.back();
                stack.pop_back();
                if (q.x() < 0 || q.y() < 0 || q.x() >= 170 || q.y() >= kPuddle || seen[q.y() * 170 + q.x()] ||
                    drawnAs(p.pixel(q)) != prop)
                    continue;
                seen[q.y() * 170 + q.x()] = 1;
                piece.push_back(q);
                stack.insert(stack.end(),
                             {q + QPoint(1, 0), q - QPoint(1, 0), q + QPoint(0, 1), q - QPoint(0, 1)});
            }
            if (piece.size() > largest.size())
                largest = std::move(piece);
        }
    return largest;
}

QRect boxOf(const std::vector<QPoint>& points) {
    QRect box;
    for (const QPoint& q : points)
        box |= QRect(q, QSize(1, 1));
    return box;
}

// Her top is her looped lock in every frame: what is drawn on the outline's first line and the three
// under it, across its first run, is her hair and its contour, not a prop over her head.
TEST(MeltArt, HerTopIsHerLockInEveryFrame) {
    for (const Frame& f : kFrames) {
        SCOPED_TRACE(framePrint(f.picture));
        const QImage p = picture(f.picture);
        ASSERT_FALSE(p.isNull());
        const RectRow top = f.table().front();
        int hair = 0, other = 0;
        for (int y = top.top; y < top.top + 4; ++y)
            for (int x = top.left; x < top.right; ++x) {
                const Drawn d = drawnAs(p.pixel(x, y));
                if (d == Drawn::Hair)
                    ++hair;
                else if (d != Drawn::Contour) {
                    if (++other <= 3)
                        ADD_FAILURE() << nameOf(d) << " at " << x << "," << y;
                }
            }
        EXPECT_GT(hair, 0);
        EXPECT_EQ(other, 0);
    }
}

// The hole each of the first and third outlines encloses is the eye of her looped lock, the same in
// both frames: what is drawn within three pixels of it is her hair, with its shade, and its contour,
// not a block or a plate.
TEST(MeltArt, TheHolesAreTheEyeOfHerLock) {
    for (const Frame& f : {kFrames[0], kFrames[2]}) {
        SCOPED_TRACE(framePrint(f.picture));
        const QImage p = picture(f.picture);
        ASSERT_FALSE(p.isNull());
        const QRegion region = RgnCall::BuildRegion(f.table());
        // The enclosed background: outside the outline and not reached from its box's border.
        std::vector<char> open(170 * 170, 0);
        std::vector<QPoint> stack = {QPoint(0, 0)};
        while (!stack.empty()) {
            const QPoint q = stack.back();
            stack.pop_back();
            if (q.x() < 0 || q.y() < 0 || q.x() >= 170 || q.y() >= 170 || region.contains(q) ||
                open[q.y() * 170 + q.x()])
                continue;
            open[q.y() * 170 + q.x()] = 1;
            stack.insert(stack.end(),
                         {q + QPoint(1, 0), q - QPoint(1, 0), q + QPoint(0, 1), q - QPoint(0, 1)});
        }
        std::vector<QPoint> hole;
        for (int y = 0; y < 170; ++y)
            for (int x = 0; x < 170; ++x)
                if (!region.contains(QPoint(x, y)) && !open[y * 170 + x])
                    hole.push_back(QPoint(x, y));
        ASSERT_FALSE(hole.empty());
        int hair = 0, shade = 0, other = 0;
        for (int y = 0; y < 170; ++y)
            for (int x = 0; x < 170; ++x) {
                if (!region.contains(QPoint(x, y)))
                    continue;
                const bool near = std::any_of(hole.begin(), hole.end(), [&](const QPoint& h) {
                    return std::abs(h.x() - x) <= 3 && std::abs(h.y() - y) <= 3;
                });
                if (!near)
                    continue;
                const Drawn d = drawnAs(p.pixel(x, y));
                if (d == Drawn::Hair) {
                    ++hair;
                    shade += isColour(p.pixel(x, y), palette::hairShade);
                } else if (d != Drawn::Contour && ++other <= 3) {
                    ADD_FAILURE() << nameOf(d) << " beside the hole at " << x << "," << y;
                }
            }
        EXPECT_EQ(other, 0);
        EXPECT_GE(hair, 20);
        EXPECT_GE(shade, 3) << "the hair round the hole is flat, unshaded";
    }
}

// What she holds she holds in both hands: her gloves touch the block (first and second frames) and
// the sheet (fifth) on their left and on their right, below her eyes.
TEST(MeltArt, SheHoldsTheBlockAndTheSheetInHerHands) {
    struct Held {
        int picture;
        Drawn prop;
    };
    for (const Held& held : {Held{20, Drawn::Ice}, Held{21, Drawn::Ice}, Held{18, Drawn::Sheet}}) {
        SCOPED_TRACE(framePrint(held.picture));
        const QImage p = picture(held.picture);
        ASSERT_FALSE(p.isNull());
        const std::vector<QPoint> prop = heldProp(p, held.prop);
        ASSERT_FALSE(prop.empty()) << "no " << nameOf(held.prop);
        const QRect box = boxOf(prop);
        int eyes = -1;
        for (int y = 0; y < kPuddle; ++y)
            for (int x = 0; x < 170; ++x)
                if (isColour(p.pixel(x, y), palette::iris))
                    eyes = y;
        EXPECT_GT(box.top(), eyes) << "the " << nameOf(held.prop) << " reaches up to her eyes";
        // Glove pixels within three pixels of the prop, either side of its middle.
        int left = 0, right = 0;
        for (int y = std::max(0, box.top() - 3); y <= std::min(169, box.bottom() + 3); ++y)
            for (int x = std::max(0, box.left() - 3); x <= std::min(169, box.right() + 3); ++x) {
                if (drawnAs(p.pixel(x, y)) != Drawn::Glove)
                    continue;
                const bool near = std::any_of(prop.begin(), prop.end(), [&](const QPoint& q) {
                    return std::abs(q.x() - x) <= 3 && std::abs(q.y() - y) <= 3;
                });
                if (near)
                    (2 * x < box.left() + box.right() ? left : right) += 1;
            }
        EXPECT_GE(left, 6) << "no hand holds the " << nameOf(held.prop) << " on its left";
        EXPECT_GE(right, 6) << "no hand holds the " << nameOf(held.prop) << " on its right";
    }
}

// The block she puts to her mouth is the block she held: as large, within a few pixels, and cut the
// same way, its lit face showing.
TEST(MeltArt, TheBlockAtHerMouthIsTheBlockSheHeld) {
    QRect boxes[2];
    for (int i = 0; i < 2; ++i) {
        const int index = 20 + i;
        SCOPED_TRACE(framePrint(index));
        const QImage p = picture(index);
        ASSERT_FALSE(p.isNull());
        const std::vector<QPoint> block = heldProp(p, Drawn::Ice);
        ASSERT_FALSE(block.empty());
        boxes[i] = boxOf(block);
        // Lit: lighter than the block's fill (its top face's edge and the gleam down its side).
        const auto litPixels = std::count_if(block.begin(), block.end(),
                                             [&](const QPoint& q) { return qRed(p.pixel(q)) >= 0xC8; });
        EXPECT_GE(litPixels, 8) << "the block's lit face does not show";
    }
    EXPECT_LE(std::abs(boxes[0].width() - boxes[1].width()), 4)
        << boxes[0].width() << " and " << boxes[1].width() << " wide";
    EXPECT_LE(std::abs(boxes[0].height() - boxes[1].height()), 4)
        << boxes[0].height() << " and " << boxes[1].height() << " high";
}

// She stands whole inside each frame's outline: her body drawn again from the frame's own figure,
// before any box or fit, has no pixel the outline leaves out (the antenna bead under the first
// frame's two short runs over it, the ear units under the second's thirteen-line row).
TEST(MeltArt, HerBodyLiesInsideEachOutline) {
    for (const Frame& f : kFrames) {
        SCOPED_TRACE(framePrint(f.picture));
        const QImage body = art::unclippedBody(QStringLiteral("gra4.Image1(%1)").arg(f.picture));
        ASSERT_EQ(body.size(), QSize(170, 170));
        const QRegion region = RgnCall::BuildRegion(f.table());
        int outside = 0;
        for (int y = 0; y < body.height(); ++y)
            for (int x = 0; x < body.width(); ++x)
                if (body.constScanLine(y)[x] && !region.contains(QPoint(x, y)) && ++outside <= 3)
                    ADD_FAILURE() << "her body at " << x << "," << y << " outside the outline";
        EXPECT_EQ(outside, 0);
    }
}

} // namespace
