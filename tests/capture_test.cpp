/*
 * Checks that a captured window becomes a picture whose pixels match the window, and that nothing
 * stays behind once the picture is gone. The tests put fake windows on an in-memory screen,
 * capture them, and then read pixels back through pixelOf or look at the screen's record of calls
 * and live objects. The image lives in an inner block, so its destructor has run by the time
 * allReleased looks at the same screen.
 */
#include "capture/module_capture_visual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/memory_screen.h"
#include "support/screen_assertions.h"

namespace tarnwick::testing {
namespace {

using ModuleCaptureVisual::CaptureClientArea;
using ModuleCaptureVisual::Image;
using platform::HBITMAP;
using platform::HDC;
using platform::RGB;

// The colour spells out the pixel's own position, so a copy shifted by even one pixel shows up as
// a wrong value. The fixed 7 keeps position (0, 0) apart from black.
COLORREF pattern(std::int32_t x, std::int32_t y) {
    return RGB(x, y, 7);
}

// Reads pixel (x, y) of the image's bitmap through a context of the test's own.
COLORREF pixelOf(MemoryScreen& screen, const Image& image, std::int32_t x, std::int32_t y) {
    // A bitmap can be selected into only one device context at a time, so this relies on the
    // capture having let go of it. The earlier bitmap goes back before the context is deleted,
    // which leaves the image's bitmap free for the next read.
    const HDC dc = screen.CreateCompatibleDC({});
    const HBITMAP previous = screen.SelectObject(dc, HBITMAP{image.Handle()});
    const COLORREF colour = screen.GetPixel(dc, x, y);
    screen.SelectObject(dc, previous);
    screen.DeleteDC(dc);
    return colour;
}

int count(const std::vector<std::string>& calls, const std::string& name) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

TEST(CaptureClientArea, CopiesTheClientAreaIntoAnUnselectedBitmap) {
    MemoryScreen screen;
    FakeWindow window = FakeWindow::painted(40, 30, pattern);
    window.frame = 4;
    const auto handle = screen.addWindow(window);
    {
        // Here -1 asks for the client area, as 1 does in the next test; 0 takes the whole window
        // with its frame.
        const Image image = CaptureClientArea(screen, handle, -1, 0, 0, 40, 30);
        ASSERT_NE(image.Handle(), 0u);
        EXPECT_FALSE(screen.isSelectedAnywhere(HBITMAP{image.Handle()}));
        EXPECT_EQ(screen.liveDCs(), 0) << "source and memory contexts are gone";
        EXPECT_EQ(screen.livePictures(), 1);
        EXPECT_EQ(pixelOf(screen, image, 0, 0), pattern(0, 0)) << "client (0, 0), not the frame";
        EXPECT_EQ(pixelOf(screen, image, 39, 29), pattern(39, 29));
        // Columns run from 0 to 39, so 40 is the first one outside: the bitmap is no wider than
        // asked.
        EXPECT_EQ(pixelOf(screen, image, 40, 0), platform::CLR_INVALID);
    }
    EXPECT_TRUE(allReleased(screen));
}

TEST(CaptureClientArea, SourceOffsetAndWholeWindow) {
    MemoryScreen screen;
    FakeWindow window = FakeWindow::painted(40, 30, pattern);
    window.frame = 4;
    const auto handle = screen.addWindow(window);
    {
        const Image client = CaptureClientArea(screen, handle, 1, 5, 6, 10, 10);
        EXPECT_EQ(pixelOf(screen, client, 0, 0), pattern(5, 6));
        // The 4-pixel frame lies on every side, so the window measures 40 + 2 * 4 = 48 by 30 + 2 *
        // 4 = 38, and client (0, 0) moves to (4, 4).
        const Image whole = CaptureClientArea(screen, handle, 0, 0, 0, 48, 38);
        EXPECT_EQ(pixelOf(screen, whole, 0, 0), window.frameColour);
        EXPECT_EQ(pixelOf(screen, whole, 4, 4), pattern(0, 0));
        // Both captures are in the log, and only the whole-window one needs GetWindowDC.
        EXPECT_EQ(count(screen.calls(), "GetWindowDC"), 1);
    }
    EXPECT_TRUE(allReleased(screen));
}

TEST(MakeImageFromBitmap, PictureOwnsTheBitmapAndIsReachedAsPictureDisp) {
    MemoryScreen screen;
    const auto handle = screen.addWindow(FakeWindow::filled(8, 8, 0));
    {
        const Image image = CaptureClientArea(screen, handle, -1, 0, 0, 8, 8);
        ASSERT_EQ(screen.pictureRecords().size(), 1u);
        const auto& record = screen.pictureRecords().front();
        EXPECT_EQ(record.description.cbSizeofstruct, 20u);
        EXPECT_EQ(record.description.picType, platform::PICTYPE_BITMAP);
        EXPECT_EQ(record.description.hbitmap, image.Handle());
        EXPECT_EQ(record.description.reserved, 0u);
        EXPECT_TRUE(record.riid == platform::IID_IDispatch);
        EXPECT_TRUE(record.own);
        // The query adds a second reference to the one from creation; releasing the latter leaves
        // the image holding exactly one.
        EXPECT_EQ(count(screen.calls(), "QueryInterface"), 1);
        EXPECT_EQ(count(screen.calls(), "Release"), 1) << "the creation's reference";
        EXPECT_EQ(screen.liveBitmaps(), 1);
    }
    // One release by the image destroys picture and bitmap: it held the only reference.
    EXPECT_EQ(count(screen.calls(), "Release"), 2);
    EXPECT_TRUE(allReleased(screen));
}

TEST(CaptureClientArea, PaletteBranchOnlyOnA256EntryPaletteDisplay) {
    struct Case {
        const char* name;
        bool paletteBit;
        std::int32_t size;
        bool palette;
    };
    // Both conditions must hold: the palette bit is set and the size is exactly 256. The rows with
    // 16 and 257 catch a test for the bit alone or for at least 256 entries.
    const Case cases[] = {{"true colour", false, 0, false},
                          {"palette bit, 256 entries", true, 256, true},
                          {"256 entries without the palette bit", false, 256, false},
                          {"palette bit, 16 entries", true, 16, false},
                          {"palette bit, 257 entries", true, 257, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryScreen screen;
        if (c.paletteBit || c.size != 0) {
            screen.usePaletteDisplay(c.size, c.paletteBit);
        }
        const auto handle = screen.addWindow(FakeWindow::painted(8, 8, pattern));
        {
            const Image image = CaptureClientArea(screen, handle, -1, 0, 0, 8, 8);
            const auto& calls = screen.calls();
            EXPECT_EQ(count(calls, "CreatePalette"), c.palette ? 1 : 0);
            EXPECT_EQ(count(calls, "RealizePalette"), c.palette ? 1 : 0);
            // Selected into the memory context, then the previous one put back.
            EXPECT_EQ(count(calls, "SelectPalette"), c.palette ? 2 : 0);
            EXPECT_EQ(bool(image.palette()), c.palette);
            EXPECT_EQ(screen.pictureRecords().front().description.hpal, image.palette().value);
            if (c.palette) {
                const auto realize = std::find(calls.begin(), calls.end(), "RealizePalette");
                const auto copy = std::find(calls.begin(), calls.end(), "BitBlt");
                EXPECT_LT(realize, copy) << "the palette is realised before the copy";
            }
            EXPECT_EQ(pixelOf(screen, image, 3, 2), pattern(3, 2));
        }
        EXPECT_TRUE(allReleased(screen)) << "the palette goes with the image";
    }
}

TEST(CaptureClientArea, ZeroSizedAndVanishedWindows) {
    MemoryScreen screen;
    const auto empty = screen.addWindow(FakeWindow::filled(0, 0, 0));
    {
        const Image image = CaptureClientArea(screen, empty, -1, 0, 0, 0, 0);
        EXPECT_EQ(pixelOf(screen, image, 0, 0), platform::CLR_INVALID);
    }
    {
        // No window was added under this handle, so it stands for one that closed before the
        // capture. The result is an image with handle 0, not an exception, and reading a pixel of
        // it gives CLR_INVALID.
        const Image image = CaptureClientArea(screen, platform::HWND{12345}, -1, 0, 0, 10, 10);
        EXPECT_EQ(image.Handle(), 0u);
        EXPECT_EQ(pixelOf(screen, image, 0, 0), platform::CLR_INVALID);
    }
    EXPECT_TRUE(allReleased(screen));
}

}  // namespace
}  // namespace tarnwick::testing
