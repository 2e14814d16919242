#include "app/shapes/region_table.h"

#include "platform/pace.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Whether a row of the table covers the pixel, right and bottom exclusive.
bool covered(const std::vector<RectRow>& rows, int x, int y) {
    for (const RectRow& r : rows)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

struct TableCase {
    const char* name;
    std::vector<RectRow> rows;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }


class RegionTableTest : public ::testing::TestWithParam<TableCase> {};

// A pixel lies inside the window's mask exactly when a row covers it.
TEST_P(RegionTableTest, MaskIsExactlyTheRows) {
    const auto& rows = GetParam().rows;
    QWidget window;
    window.resize(170, 170);
    RgnCall::ApplyShape(&window, rows, "Test");
    const QRegion mask = window.mask();
    for (int y = 0; y < 172; ++y)
        for (int x = 0; x < 172; ++x)
            ASSERT_EQ(mask.contains(QPoint(x, y)), covered(rows, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RegionTableTest,
    ::testing::Values(
        TableCase{"one_row", {{10, 20, 30, 25}}},
        TableCase{"one_pixel", {{0, 0, 1, 1}}},
        TableCase{"rows_out_of_order", {{5, 50, 9, 52}, {1, 1, 4, 3}, {60, 0, 170, 170}}},
        TableCase{"two_runs_one_line", {{2, 7, 5, 8}, {8, 7, 12, 8}, {2, 8, 12, 9}}},
        TableCase{"touching_at_the_edge", {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 20, 11}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionTable, ApplyingTwiceKeepsTheSameOutline) {
    const std::vector<RectRow> rows{{3, 3, 40, 9}, {10, 9, 20, 60}};
    QWidget window;
    window.resize(170, 170);
    RgnCall::ApplyShape(&window, rows, "Test");
    const QRegion first = window.mask();
    RgnCall::ApplyShape(&window, rows, "Test");
    EXPECT_EQ(window.mask(), first);
    EXPECT_EQ(first, RgnCall::BuildRegion(rows));
}

// The window's paint events: how many, and the region they painted.
struct Paints : QObject {
    int count = 0;
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        ++count;
        region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A window shown with an outline and painted; then its paints are counted.
struct Shown {
    QWidget window;
    Paints paints;
    explicit Shown(const std::vector<RectRow>& rows) {
        window.resize(170, 170);
        RgnCall::ApplyShape(&window, rows, "Shown");
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        window.installEventFilter(&paints);
    }
    // Applies another outline and lets the window paint: the region painted meanwhile.
    QRegion apply(const std::vector<RectRow>& rows, const char* name) {
        paints.region = {};
        RgnCall::ApplyShape(&window, rows, name);
        QApplication::processEvents();
        return paints.region;
    }
};

// Her blink applies her standing outline again every few seconds: the same outline (even from
// another copy of the table) is neither sent nor painted again; another one is.
TEST(RegionTable, TheOutlineSheHasIsNotPaintedAgain) {
    const std::vector<RectRow> rows{{3, 3, 40, 9}, {10, 9, 20, 60}}, copy = rows, other{{0, 0, 30, 30}};
    Shown shown(rows);
    shown.apply(copy, "Test");
    EXPECT_EQ(shown.paints.count, 0);
    EXPECT_EQ(shown.window.mask(), RgnCall::BuildRegion(rows));
    shown.apply(other, "Other");
    EXPECT_GT(shown.paints.count, 0);
    EXPECT_EQ(shown.window.mask(), RgnCall::BuildRegion(other));
}

// A window is painted within its outline alone, so what a new outline uncovers holds nothing of the
// picture (or an earlier one's pixels) until it is painted: that is painted, and nothing else. Her
// sleeping poses uncover and cover only the marks over her head, every 3 s.
TEST(RegionTable, WhatTheNewOutlineUncoversIsPaintedAndNothingElse) {
    const std::vector<RectRow> body{{10, 40, 60, 160}}, marks{{10, 40, 60, 160}, {20, 5, 50, 15}},
        moved{{30, 40, 80, 160}};
    Shown shown(body);
    EXPECT_EQ(shown.apply(marks, "Marks"), QRegion(20, 5, 30, 10));
    EXPECT_TRUE(shown.apply(body, "Body").isEmpty());
    EXPECT_EQ(shown.apply(moved, "Moved"), QRegion(60, 40, 20, 120));
}

TEST(RegionTable, ANewTableReplacesTheOldOutline) {
    QWidget window;
    window.resize(170, 170);
    const std::vector<RectRow> big{{0, 0, 100, 100}}, small{{50, 50, 60, 60}};
    RgnCall::ApplyShape(&window, big, "Big");
    RgnCall::ApplyShape(&window, small, "Small");
    EXPECT_FALSE(window.mask().contains(QPoint(10, 10)));
    EXPECT_TRUE(window.mask().contains(QPoint(55, 55)));
}

TEST(RegionTable, EmptyRectangleAddsNothing) {
    QRegion region;
    RgnCall::AddRectRgn(region, 5, 5, 5, 10);
    RgnCall::AddRectRgn(region, 5, 5, 10, 4);
    EXPECT_TRUE(region.isEmpty());
}

TEST(RegionTable, ApplyingIsRecordedByName) {
    platform::pace::Recorder recorder;
    QWidget window;
    const std::vector<RectRow> rows{{0, 0, 1, 1}};
    RgnCall::ApplyShape(&window, rows, "ShapePose01");
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("shape ShapePose01")});
}

} // namespace
