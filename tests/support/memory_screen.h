#pragma once

// An in-memory Screen for tests of the reading logic: windows with client sizes, screen origins and
// pixels, a cursor and a foreground window. It keeps Windows' rules through the same GDI object
// model as the X11 screen (a bitmap is selected into one context at a time, a selected bitmap
// cannot be deleted, window contexts are released and memory contexts deleted) and records every
// breach in errors(), and it counts what is alive so a test can prove that a reading gave
// everything back. Any operation can be made to fail as Windows fails it, on its Nth call.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi_objects.h"
#include "platform/screen.h"
#include "platform/told_place.h"

namespace tarnwick::testing {

using platform::COLORREF;

// The screen's operations, as the fault seam and calls() name them.
enum class Operation {
    GetForegroundWindow,
    GetClientRect,
    ClientToScreen,
    GetCursorPos,
    GetDC,
    GetWindowDC,
    ReleaseDC,
    CreateCompatibleDC,
    DeleteDC,
    CreateCompatibleBitmap,
    SelectObject,
    DeleteBitmap,
    BitBlt,
    GetPixel,
    GetDIBits,
    GetDeviceCaps,
    GetSystemPaletteEntries,
    CreatePalette,
    SelectPalette,
    RealizePalette,
    DeletePalette,
    OleCreatePictureIndirect,
    QueryInterface,
    Release,
    GetPictureHandle,
    GetWindowsAbove,
};
// As calls() records it: the Windows name, with the kind of object for DeleteObject.
std::string_view nameOf(Operation operation);

struct FakeWindow {
    std::int32_t width = 0;
    std::int32_t height = 0;
    platform::POINT origin;  // screen position of the client area's top-left pixel
    std::int32_t frame = 0;  // border width that GetWindowDC adds on each side
    COLORREF frameColour = platform::RGB(0x80, 0x80, 0x80);
    std::vector<COLORREF> pixels;  // width * height, row by row
    bool hidden = false;           // there, but not shown (minimised): copies of it fail
    std::string program;           // as the list of shown windows gives them
    std::string title;

    // A client area of one colour.
    static FakeWindow filled(std::int32_t width, std::int32_t height, COLORREF colour);
    // A client area whose pixel (x, y) is paint(x, y).
    static FakeWindow painted(std::int32_t width, std::int32_t height,
                              const std::function<COLORREF(std::int32_t, std::int32_t)>& paint);
};

class MemoryScreen : public platform::Screen {
  public:
    // Stock objects that a fresh memory context has selected, as on Windows.
    static constexpr platform::HBITMAP StockBitmap = platform::GdiObjects<int>::StockBitmap;
    static constexpr platform::HPALETTE StockPalette = platform::GdiObjects<int>::StockPalette;

    MemoryScreen();

    platform::HWND addWindow(FakeWindow window);
    void setForeground(platform::HWND window) { foreground_ = window; }
    void setCursor(platform::POINT cursor) { cursor_ = cursor; }
    // Destroys the window right after GetForegroundWindow has handed it out.
    void vanishAfterForeground() { vanish_ = true; }
    // The window as it is now, to change between two calls; null when it is gone.
    FakeWindow* find(platform::HWND handle) { return window(handle); }
    void destroy(platform::HWND handle) { windows_.erase(handle.value); }
    // Runs at the start of every BitBlt, to change the screen between a reading's questions and
    // its copy.
    std::function<void()> beforeCopy;
    // The screen's size: pixels of a window outside it are off the screen.
    void setScreenSize(std::int32_t width, std::int32_t height) { screenSize_ = {width, height}; }
    // From now on the connection is broken: no foreground window, and lostConnection() says so.
    void loseConnection() { lost_ = true; }
    // A window above every other, over `box` in screen coordinates (right and bottom outside).
    void addWindowAbove(platform::RECT box) { above_.push_back(box); }
    // The monitors GetMonitorRects tells of, in screen coordinates; until set it cannot tell.
    void setMonitors(std::vector<platform::RECT> monitors) { monitors_ = std::move(monitors); }
    // Makes every BitBlt fail, leaving the bitmap black.
    void failCopies() { failCopies_ = true; }
    void failPictures() { failPictures_ = true; }
    // The fault seam: the `nth` call (from 1) of `operation` fails as Windows fails it: the null
    // handle, false, 0, CLR_INVALID or 0xFFFFFFFF, with its output arguments untouched.
    void failCall(Operation operation, int nth = 1);
    // The `nth` call of `operation` throws std::bad_alloc, as running out of memory would.
    void throwFromCall(Operation operation, int nth = 1);
    // How many of the faults asked for have happened, so that a test can tell a fault that
    // changed nothing from one that was never reached.
    int faultsFired() const { return faultsFired_; }
    // Reports a 256-entry palette display whose system palette entry i is (i, 255 - i, i / 2).
    void usePaletteDisplay(std::int32_t paletteSize = 256, bool paletteBit = true);

    // Bookkeeping for the tests.
    int liveDCs() const { return static_cast<int>(objects_.contexts()); }
    int liveBitmaps() const { return static_cast<int>(objects_.bitmaps()); }
    int livePalettes() const { return static_cast<int>(objects_.palettes()); }
    int livePictures() const { return static_cast<int>(objects_.pictures()); }
    const std::vector<std::string>& errors() const { return errors_; }
    const std::vector<std::string>& calls() const { return calls_; }
    bool isSelectedAnywhere(platform::HBITMAP bitmap) const;
    int cursorQueries() const { return cursorQueries_; }

    // What the last picture was made of.
    struct PictureRecord {
        platform::PICTDESC description;
        platform::GUID riid;
        bool own;
    };
    const std::vector<PictureRecord>& pictureRecords() const { return pictureRecords_; }

    platform::HWND GetForegroundWindow() override;
    bool GetClientRect(platform::HWND window, platform::RECT& rect) override;
    bool ClientToScreen(platform::HWND window, platform::POINT& point) override;
    bool GetCursorPos(platform::POINT& point) override;
    platform::HDC GetDC(platform::HWND window) override;
    platform::HDC GetWindowDC(platform::HWND window) override;
    bool ReleaseDC(platform::HWND window, platform::HDC dc) override;
    platform::HDC CreateCompatibleDC(platform::HDC dc) override;
    bool DeleteDC(platform::HDC dc) override;
    platform::HBITMAP CreateCompatibleBitmap(platform::HDC dc, std::int32_t width,
                                             std::int32_t height) override;
    platform::HBITMAP SelectObject(platform::HDC dc, platform::HBITMAP bitmap) override;
    bool DeleteObject(platform::HBITMAP bitmap) override;
    bool BitBlt(platform::HDC destination, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, platform::HDC source, std::int32_t sourceX,
                std::int32_t sourceY, std::uint32_t rasterOperation) override;
    COLORREF GetPixel(platform::HDC dc, std::int32_t x, std::int32_t y) override;
    std::int32_t GetDIBits(platform::HDC dc, platform::HBITMAP bitmap, std::int32_t width,
                           std::int32_t first, std::int32_t rows, COLORREF* bits) override;
    std::int32_t GetDeviceCaps(platform::HDC dc, std::int32_t index) override;
    std::uint32_t GetSystemPaletteEntries(platform::HDC dc, std::uint32_t start,
                                          std::uint32_t count,
                                          platform::PALETTEENTRY* entries) override;
    platform::HPALETTE CreatePalette(const platform::LOGPALETTE256& palette) override;
    platform::HPALETTE SelectPalette(platform::HDC dc, platform::HPALETTE palette,
                                     bool forceBackground) override;
    std::uint32_t RealizePalette(platform::HDC dc) override;
    bool DeleteObject(platform::HPALETTE palette) override;
    platform::PictureRef OleCreatePictureIndirect(const platform::PICTDESC& description,
                                                  const platform::GUID& riid, bool own) override;
    platform::PictureRef QueryInterface(platform::PictureRef picture,
                                        const platform::GUID& riid) override;
    std::uint32_t Release(platform::PictureRef picture) override;
    std::uint32_t GetPictureHandle(platform::PictureRef picture) override;
    // As the X11 screen keeps it: the last copy from a window's client area against what
    // GetClientRect and ClientToScreen told of that window, and the reads of its bitmap.
    platform::ReadingMoment lastReadingMoment() override { return moment_; }
    bool lostConnection() override { return lost_; }
    bool GetWindowsAbove(platform::HWND window, std::vector<platform::RECT>& above) override;
    bool GetMonitorRects(std::vector<platform::RECT>& monitors) override {
        monitors.insert(monitors.end(), monitors_.begin(), monitors_.end());
        return !monitors_.empty();
    }
    // Every window that is there and not hidden, the one added last on top.
    bool listShownWindows(std::vector<platform::ShownWindow>& windows) override;

  private:
    // Window contexts name their window and which area they draw: the client area or the whole.
    static constexpr std::uint32_t ClientArea = 0;
    static constexpr std::uint32_t WholeWindow = 1;
    using Objects = platform::GdiObjects<std::vector<COLORREF>>;

    // Every operation starts here: records the call (unless `record` is false) and says whether
    // this call must fail.
    bool fails(Operation operation, bool record = true);
    std::uint32_t nextHandle() { return next_++; }
    FakeWindow* window(platform::HWND handle);
    void error(std::string what) { errors_.push_back(std::move(what)); }
    // What a window context shows at (x, y) of its own coordinates.
    COLORREF sourcePixel(const Objects::Context& source, std::int32_t x, std::int32_t y);

    std::uint32_t next_ = 100;
    std::map<std::uint32_t, FakeWindow> windows_;
    std::vector<platform::RECT> above_;
    std::vector<platform::RECT> monitors_;
    Objects objects_;
    std::map<Operation, int> failAt_;  // operation -> the call that fails
    std::map<Operation, int> throwAt_;
    std::map<Operation, int> callCount_;
    int faultsFired_ = 0;
    platform::HWND foreground_;
    platform::POINT cursor_;
    bool vanish_ = false;
    bool failCopies_ = false;
    bool failPictures_ = false;
    std::int32_t rasterCaps_ = 0;
    std::int32_t paletteSize_ = 0;
    int cursorQueries_ = 0;
    platform::POINT screenSize_{1280, 1024};
    bool lost_ = false;
    platform::ToldPlace told_;
    platform::ReadingMoment moment_;
    platform::HBITMAP momentBitmap_;
    platform::POINT momentOrigin_;  // screen position of the bitmap's (0, 0)
    std::vector<std::string> errors_;
    std::vector<std::string> calls_;
    std::vector<PictureRecord> pictureRecords_;
};

// A grey 200 x 150 window in front, its client area at (300, 400), the cursor at (350, 500): a
// reading by mouse there is at (50, 100) and gives 32 zeros.
inline void showGreyWindow(MemoryScreen& screen) {
    FakeWindow target = FakeWindow::filled(200, 150, platform::RGB(0x40, 0x40, 0x40));
    target.origin = {300, 400};
    screen.setForeground(screen.addWindow(target));
    screen.setCursor({350, 500});
}

}  // namespace tarnwick::testing
