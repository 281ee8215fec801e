#include "ui/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/messages.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/text.h"
#include "ui/win32/window_class.h"

namespace tarnwick::ui::win32 {

using platform::win32::SelectedObject;
using platform::win32::toWide;
using platform::win32::UniqueFont;
using platform::win32::UniqueMemoryDC;
using platform::win32::UniqueWindow;
using platform::win32::UniqueWindowDC;

namespace {

// The classic dialog font's size, where the system names none.
constexpr int FallbackFontPoints = 8;
// The room a frame's caption and a button's face keep beside their text, in pixels at 96 dots per
// inch.
constexpr int CaptionPaddingAt96 = 8;
constexpr UINT_PTR TimerId = 1;
// Fixed size: nothing in the window moves or grows with it.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD WindowExStyle = 0;

// Looks up a user32 function that older Windows versions lack; null where it is missing.
template <class Function>
Function user32Function(const char* name) {
    const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
    // The detour through a plain function pointer avoids the compiler warning that a direct cast
    // between unlike function types gives.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// What Windows has been told the screen has where a window cannot say (older versions, no window).
UINT systemDpi() {
    const UniqueWindowDC screen(nullptr, ::GetDC(nullptr));
    const int dpi = ::GetDeviceCaps(screen.get(), LOGPIXELSY);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

UINT windowDpi(::HWND window) {
    using GetDpiForWindow = UINT(WINAPI*)(::HWND);
    static const auto getDpiForWindow = user32Function<GetDpiForWindow>("GetDpiForWindow");
    // GetDpiForWindow returns 0 for an invalid window, so a missing function and a failed call
    // both end at systemDpi().
    const UINT dpi = getDpiForWindow != nullptr ? getDpiForWindow(window) : 0;
    return dpi != 0 ? dpi : systemDpi();
}

::RECT windowRectForClient(std::int32_t width, std::int32_t height, UINT dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32Function<AdjustForDpi>("AdjustWindowRectExForDpi");
    ::RECT rect{0, 0, width, height};
    // The older AdjustWindowRectEx takes no resolution, so it cannot follow a window whose DPI
    // differs from the system's.
    if (adjustForDpi != nullptr) {
        adjustForDpi(&rect, WindowStyle, FALSE, WindowExStyle, dpi);
    } else {
        ::AdjustWindowRectEx(&rect, WindowStyle, FALSE, WindowExStyle);
    }
    return rect;
}

// The user's message font, at `dpi`.
LOGFONTW messageFont(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW font{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != 0) {
        font = metrics.lfMessageFont;
        font.lfHeight =
            ::MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
    } else {
        font.lfHeight = -::MulDiv(FallbackFontPoints, static_cast<int>(dpi), 72);
        ::lstrcpynW(font.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE);
    }
    font.lfWeight = FW_NORMAL;
    return font;
}

UniqueFont makeFont(LOGFONTW font, bool bold) {
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    return UniqueFont(::CreateFontIndirectW(&font));
}

// How a label paints: its text over the window's face, which the label has filled with the brush
// returned. Drawn opaque, the text's cell would take the face colour as the nearest entry of the
// palette on a palette display, where the face itself is dithered: a bar of another colour around
// the text, or a black one. A frame keeps the default, opaque text: its caption stands on its own
// border line, which that cell covers.
LRESULT colourLabel(::HDC dc) {
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

// A frame passes its labels' question on to the same answer as the window's labels get.
LRESULT CALLBACK frameProcedure(::HWND frame, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR id, DWORD_PTR) {
    if (message == WM_CTLCOLORSTATIC) {
        return colourLabel(reinterpret_cast<::HDC>(wParam));
    }
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(frame, &frameProcedure, id);
    }
    return ::DefSubclassProc(frame, message, wParam, lParam);
}

// What `text` covers in the font selected into `dc`: its advance, and how far its first and last
// glyphs reach out before and after it.
struct TextInk {
    int extent = 0;
    int before = 0;
    int after = 0;
};

// `text` must not be empty, because its first and last characters are read; captionsFit() skips
// empty captions before it calls this.
TextInk inkOf(::HDC dc, const std::wstring& text) {
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    ABC first{};
    ABC last{};
    if (::GetCharABCWidthsW(dc, text.front(), text.front(), &first) == 0 ||
        ::GetCharABCWidthsW(dc, text.back(), text.back(), &last) == 0) {
        first = last = ABC{};  // not a TrueType font: nothing reaches out that can be known
    }
    // A negative abcA means that the first glyph starts left of the drawing position, a negative
    // abcC that the last one ends beyond the advance. An abcA of -2 gives before = 2; a positive
    // abcC of 1 gives after = 0.
    return {static_cast<int>(extent.cx), std::max(0, -first.abcA),
            std::max(0, -static_cast<int>(last.abcC))};
}

// The width a caption needs in its element. A label's text is drawn from its left edge, or centred
// where its first glyph would reach left of that; a frame's caption and a button's face keep some
// room beside the text.
int neededWidth(const TextInk& ink, ElementKind kind, UINT dpi) {
    if (kind == ElementKind::Label) {
        return ink.before > 0 ? ink.extent + 2 * std::max(ink.before, ink.after)
                              : ink.extent + ink.after;
    }
    return ink.extent + ink.before + ink.after +
           2 * ::MulDiv(CaptionPaddingAt96, static_cast<int>(dpi), 96);
}

struct Captions {
    LOGFONTW font{};
    std::array<bool, Elements.size()> centred{};  // labels whose text is centred
};

// Whether every table text of a label, frame or button shows whole in the font selected into
// `dc`, across and down; notes the labels that centre their text.
bool captionsFit(::HDC dc, UINT dpi, float twipsPerPixel, Captions& captions) {
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    for (const ElementSpec& spec : Elements) {
        if (!isCaption(spec.kind) || spec.text.empty()) {
            continue;
        }
        const TextInk ink = inkOf(dc, toWide(spec.text));
        const TwipsRect pixels = twipsToPixels(spec.geometry, twipsPerPixel, twipsPerPixel);
        if (neededWidth(ink, spec.kind, dpi) > pixels.width || metrics.tmHeight > pixels.height) {
            return false;
        }
        // fitCaptions() calls this once for the regular and once for the bold font with the same
        // `captions`. The |= keeps a label centred when only one of the two needs it, so its
        // alignment does not change as it turns bold.
        captions.centred[static_cast<std::size_t>(spec.id)] |=
            spec.kind == ElementKind::Label && ink.before > 0;
    }
    return true;
}

// The message font at `dpi`, made smaller until every caption fits, bold or regular.
Captions fitCaptions(LOGFONTW font, UINT dpi, float twipsPerPixel) {
    const UniqueMemoryDC dc = [] {
        const UniqueWindowDC screen(nullptr, ::GetDC(nullptr));
        return UniqueMemoryDC(::CreateCompatibleDC(screen.get()));
    }();
    Captions captions;
    // lfHeight is negative for a character height, positive for a cell height.
    const LONG sign = font.lfHeight < 0 ? -1 : 1;
    largestFittingSize(std::abs(static_cast<int>(font.lfHeight)), [&](int size) {
        font.lfHeight = sign * size;
        captions = Captions{font, {}};
        bool all = true;
        for (const bool bold : {false, true}) {
            const UniqueFont made = makeFont(font, bold);
            const SelectedObject selected(dc.get(), made.get());
            all = all && captionsFit(dc.get(), dpi, twipsPerPixel, captions);
        }
        return all;
    });
    return captions;
}

struct Control {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

Control controlFor(const ElementSpec& spec) {
    switch (spec.kind) {
        case ElementKind::Label:
            // Never wrapped: a bold mode label a pixel wider than its box would show a stray line.
            return {L"Static", SS_LEFTNOWORDWRAP | SS_NOPREFIX | (spec.clickable ? SS_NOTIFY : 0u),
                    0};
        case ElementKind::Frame:
            return {L"Button", BS_GROUPBOX, 0};
        case ElementKind::TextBox:  // a single-line one: the log boxes are LogBox's
            return {L"Edit", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case ElementKind::PushButton:
            return {L"Button", BS_PUSHBUTTON | WS_TABSTOP, 0};
        case ElementKind::Timer:
            break;
    }
    return {nullptr, 0, 0};
}

}  // namespace

FormWindow::FormWindow(platform::Screen& screen) : form_(*this, screen) {
    static const ATOM windowClass =
        registerWindowClass(WindowClassName, &WindowProcedure<FormWindow>::procedure,
                            reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    if (windowClass == 0) {
        throw std::runtime_error(platform::translate("cannot register the window class"));
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    window_ = UniqueWindow(::CreateWindowExW(
        WindowExStyle, WindowClassName, toWide(WindowCaption).c_str(), WindowStyle, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this));
    if (!window_) {
        throw std::runtime_error(platform::translate("cannot create the window"));
    }

    for (const ElementSpec& spec : Elements) {
        if (spec.kind == ElementKind::Timer) {
            continue;
        }
        const ::HWND parent = spec.parent ? element(*spec.parent) : window_.get();
        const int commandId = static_cast<int>(index(spec.id) + 1);
        if (spec.kind == ElementKind::TextBox && spec.multiLine) {
            elements_[index(spec.id)] =
                logs_[index(spec.id)].emplace(parent, commandId, spec.text, !spec.hidden).widget();
            continue;
        }
        const Control control = controlFor(spec);
        const ::HWND created = ::CreateWindowExW(
            control.exStyle, control.className, toWide(spec.text).c_str(),
            WS_CHILD | control.style | (spec.hidden ? 0u : WS_VISIBLE), 0, 0, 0, 0, parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(commandId)), instance, nullptr);
        if (created == nullptr) {
            throw std::runtime_error(
                platform::fill(platform::translate("cannot create the control %1"), {spec.name}));
        }
        if (spec.kind == ElementKind::Frame) {
            ::SetWindowSubclass(created, &frameProcedure, 0, 0);
        }
        elements_[index(spec.id)] = created;
    }
    layout(windowDpi(window_.get()), nullptr);
    cross_ = std::make_unique<CrossWindow>(form_.lastReports(), *this, window_.get());
    form_.setCrossView(cross_.get());
    scheduler_ = std::make_unique<Win32Scheduler>(window_.get(), TimerId + 1);
    form_.setScheduler(scheduler_.get());
    startTimer();
    keys_ = std::make_unique<OperatorKeys>(window_.get(), element(ElementId::CommandStop));
}

FormWindow::~FormWindow() {
    // The keys go while their window is still there, and a suggestion's scoring is waited for.
    keys_.reset();
    scheduler_.reset();
    // Now, while every member is still there; the window's messages stop reaching it first.
    window_.close();
}

void FormWindow::noteWindowRead() {
    const ::HWND foreground = ::GetForegroundWindow();
    if (foreground != nullptr && foreground != window_.get() &&
        (!cross_ || foreground != cross_->window())) {
        lastRead_ = foreground;
    }
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const ::HWND window = window_.get();
    if (scheduler_ && scheduler_->handle(message, wParam)) {
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            onCommand(wParam);
            return 0;
        case WM_HOTKEY:
            noteWindowRead();
            if (const std::optional<SystemKeyId> key =
                    keys_ ? keys_->keyOf(wParam) : std::nullopt) {
                press(form_, *key);
            }
            return 0;
        case WM_TIMER:
            if (wParam == TimerId) {
                noteWindowRead();
                form_.OnTimerTick();
                return 0;
            }
            break;
        case WM_SETCURSOR: {
            const auto over = reinterpret_cast<::HWND>(wParam);
            if (over == element(ElementId::LabelMouse) || over == element(ElementId::LabelFixed)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        }
        case WM_ACTIVATE:
            // wine names no window deactivated in another program: the one read last stands in.
            if (LOWORD(wParam) != WA_INACTIVE && cross_ &&
                cross_->handBack(lParam != 0 ? reinterpret_cast<::HWND>(lParam) : lastRead_)) {
                return 0;
            }
            if (LOWORD(wParam) == WA_INACTIVE) {
                const ::HWND focus = ::GetFocus();
                if (focus != nullptr && ::IsChild(window, focus)) {
                    lastFocus_ = focus;
                }
            }
            break;
        case WM_SETFOCUS:
            if (lastFocus_ != nullptr && ::IsWindowVisible(lastFocus_)) {
                ::SetFocus(lastFocus_);
            } else {
                moveFocus(false);
            }
            return 0;
        case WM_CTLCOLORSTATIC:
            if (!isFrame(reinterpret_cast<::HWND>(lParam))) {
                return colourLabel(reinterpret_cast<::HDC>(wParam));
            }
            break;
        case WM_DPICHANGED:
            layout(HIWORD(wParam), reinterpret_cast<const ::RECT*>(lParam));
            return 0;
        case WM_DESTROY:
            // Closed by the operator: the program ends with its window, and lets go of its keys.
            keys_.reset();
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

bool FormWindow::isFrame(::HWND control) const {
    return control == element(ElementId::FrameMouse) || control == element(ElementId::FrameFixed);
}

void FormWindow::onCommand(WPARAM wParam) {
    const auto id = static_cast<ElementId>(LOWORD(wParam) - 1);
    const WORD code = HIWORD(wParam);
    // The second press of a quick double click arrives as STN_DBLCLK instead of STN_CLICKED, so
    // both count. STN_CLICKED and BN_CLICKED are both 0, which is why the element id is compared
    // as well.
    const bool labelClick = code == STN_CLICKED || code == STN_DBLCLK;
    if (id == ElementId::LabelMouse && labelClick) {
        form_.OnChooseMouse();
    } else if (id == ElementId::LabelFixed && labelClick) {
        form_.OnChoosePreset();
    } else if (id == ElementId::CommandStop && code == BN_CLICKED) {
        form_.OnStartStop();
    }
}

void FormWindow::layout(UINT dpi, const ::RECT* suggested) {
    // Has to come first: twipsPerPixelX() on the next line divides by it.
    dpi_ = dpi;
    const float twipsPerPixel = twipsPerPixelX();
    for (const ElementSpec& spec : Elements) {
        if (const ::HWND control = element(spec.id); control != nullptr) {
            const TwipsRect pixels = twipsToPixels(spec.geometry, twipsPerPixel, twipsPerPixel);
            ::SetWindowPos(control, nullptr, pixels.left, pixels.top, pixels.width, pixels.height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }

    // The boxes take the message font itself; the captions the largest size of it that fits.
    const LOGFONTW message = messageFont(dpi);
    // The size found fits in regular and in bold, so setBold() can switch fonts later without
    // measuring again.
    const Captions captions = fitCaptions(message, dpi, twipsPerPixel);
    UniqueFont box = makeFont(message, false);
    UniqueFont regular = makeFont(captions.font, false);
    UniqueFont bold = makeFont(captions.font, true);
    for (const ElementSpec& spec : Elements) {
        if (const ::HWND control = element(spec.id); control != nullptr) {
            if (spec.kind == ElementKind::Label) {
                // Only the type bits are exchanged, so SS_NOTIFY and SS_NOPREFIX stay and
                // clickable labels keep sending clicks. It is done on each layout, because the
                // fitted font, and with it the centring, can differ at another DPI.
                const DWORD style = static_cast<DWORD>(::GetWindowLongW(control, GWL_STYLE));
                const DWORD align =
                    captions.centred[index(spec.id)] ? SS_CENTER : SS_LEFTNOWORDWRAP;
                ::SetWindowLongW(control, GWL_STYLE,
                                 static_cast<LONG>((style & ~DWORD{SS_TYPEMASK}) | align));
            }
            // bold_ remembers what setBold() last asked for, so a bold label is still bold after a
            // change of resolution.
            const ::HFONT font = spec.kind == ElementKind::TextBox ? box.get()
                                 : bold_[index(spec.id)]           ? bold.get()
                                                                   : regular.get();
            ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        }
    }
    // The controls have let go of the old fonts now.
    boxFont_ = std::move(box);
    regularFont_ = std::move(regular);
    boldFont_ = std::move(bold);

    // The design size is that of the client area; the frame and caption are added around it. At 96
    // DPI a twips per pixel of 15 turns 3000 twips into 200 pixels.
    const ::RECT frame = windowRectForClient(twipsToPixels(ClientWidthTwips, twipsPerPixel),
                                             twipsToPixels(ClientHeightTwips, twipsPerPixel), dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (suggested != nullptr) {
        ::SetWindowPos(window_.get(), nullptr, suggested->left, suggested->top, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        ::SetWindowPos(window_.get(), nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The cross window is drawn at this window's twips per pixel.
    if (cross_) {
        // The constructor's own layout() runs before cross_ exists and skips this.
        cross_->redraw();
    }
}

bool FormWindow::translate(const MSG& message) {
    if (OperatorKeys::isInWindowCopy(message, window_.get())) {
        form_.OnCopyLastReading();
        return true;
    }
    // Modifiers are not looked at, so Ctrl+Shift+F8 also works here when the system-wide key could
    // not be registered. When it is registered, Windows sends WM_HOTKEY in place of this key
    // press, and the toggle does not happen twice.
    if (message.message == WM_KEYDOWN && message.wParam == VK_F8 &&
        (message.hwnd == cross_->window() || message.hwnd == window_.get() ||
         ::IsChild(window_.get(), message.hwnd))) {
        form_.OnToggleCross();
        return true;
    }
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) {
        return false;
    }
    // Tab moves the focus only inside this window; a press in the cross window is left alone.
    if (message.hwnd != window_.get() && !::IsChild(window_.get(), message.hwnd)) {
        return false;
    }
    // A negative key state means that the key is down. Tab with Ctrl or Alt is not a focus move.
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) {
        return false;
    }
    moveFocus(::GetKeyState(VK_SHIFT) < 0);
    return true;
}

void FormWindow::moveFocus(bool backwards) {
    static const std::vector<ElementId> order = elementsInFocusOrder();
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const ::HWND focus = ::GetFocus();
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (element(order[static_cast<std::size_t>(i)]) == focus) {
            at = i;
        }
    }
    if (at < 0) {
        // Chosen so that the first step lands on an end of the order. With 4 elements, forwards
        // starts at 3 and reaches (3 + 1) % 4 = 0; backwards starts at 0 and reaches 3.
        at = backwards ? 0 : count - 1;
    }
    // The last step comes back to the starting element, so the loop ends after one round even if
    // nothing can take the focus. An empty order does nothing.
    for (std::ptrdiff_t step = 1; step <= count; ++step) {
        // In C++ the remainder of a negative number is negative or zero: -1 % 4 is -1. Adding
        // count and taking the remainder again brings it into range, here to 3.
        const std::ptrdiff_t next = ((at + (backwards ? -step : step)) % count + count) % count;
        const ::HWND candidate = element(order[static_cast<std::size_t>(next)]);
        // Hidden with its page, or on no page shown yet.
        if (::IsWindowVisible(candidate) && ::IsWindowEnabled(candidate)) {
            ::SetFocus(candidate);
            // Arriving in a single-line box selects its whole text, as in Windows dialogs; a
            // multi-line box keeps its caret and selection. The kind is checked too, since the
            // same style bit means something else for other control classes.
            if ((::GetWindowLongW(candidate, GWL_STYLE) & ES_MULTILINE) == 0 &&
                ui::element(order[static_cast<std::size_t>(next)]).kind == ElementKind::TextBox) {
                ::SendMessageW(candidate, EM_SETSEL, 0, -1);
            }
            return;
        }
    }
}

std::u16string FormWindow::text(ElementId id) const {
    if (const std::optional<LogBox>& log = logs_[index(id)]) {
        return log->text();
    }
    const ::HWND control = element(id);
    if (control == nullptr) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return platform::win32::fromWide(text);
}

void FormWindow::setText(ElementId id, const std::u16string& text) {
    if (std::optional<LogBox>& log = logs_[index(id)]) {
        log->setText(text);
    } else if (const ::HWND control = element(id); control != nullptr) {
        ::SetWindowTextW(control, toWide(text).c_str());
    }
}

void FormWindow::editLog(ElementId id, std::size_t cut, const std::u16string& added) {
    logs_[index(id)]->edit(cut, added);
}

void FormWindow::setBold(ElementId id, bool bold) {
    // Noted first and for any element, because layout() reads it when it hands out new fonts.
    bold_[index(id)] = bold;
    if (const ::HWND control = element(id); control != nullptr) {
        ::SendMessageW(control, WM_SETFONT,
                       reinterpret_cast<WPARAM>(bold ? boldFont_.get() : regularFont_.get()), TRUE);
    }
}

void FormWindow::show(ElementId id) {
    if (const ::HWND control = element(id); control != nullptr) {
        ::ShowWindow(control, SW_SHOW);
    }
}

void FormWindow::hide(ElementId id) {
    if (const ::HWND control = element(id); control != nullptr) {
        ::ShowWindow(control, SW_HIDE);
    }
}

bool FormWindow::isShown(ElementId id) const {
    const ::HWND control = element(id);
    // Reads the control's own style bit. IsWindowVisible would also ask whether its parents are
    // shown, and a control on a hidden page would then count as hidden.
    return control != nullptr && (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

void FormWindow::startTimer() {
    // Setting a running timer again starts its interval afresh.
    timerRunning_ =
        ::SetTimer(window_.get(), TimerId,
                   static_cast<UINT>(ui::element(ElementId::Timer1).intervalMs), nullptr) != 0;
}

void FormWindow::stopTimer() {
    ::KillTimer(window_.get(), TimerId);
    timerRunning_ = false;
}

bool FormWindow::isTimerRunning() const {
    return timerRunning_;
}

float FormWindow::twipsPerPixelX() const {
    return twipsPerPixelAt(dpi_);
}

float FormWindow::twipsPerPixelY() const {
    return twipsPerPixelAt(dpi_);
}

void FormWindow::setClipboardText(const std::u16string& text) {
    platform::win32::setClipboardText(window_.get(), text);
}

}  // namespace tarnwick::ui::win32
