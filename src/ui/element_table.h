#pragma once

// Every element of the operator window, as both front ends build it: name, kind, parent, geometry
// in twips relative to the parent's client area, start text and settings. The front ends turn
// twips into pixels at the screen's twips per pixel and add nothing of their own.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick::ui {

enum class ElementId {
    LabelMouse,
    LabelFixed,
    FrameMouse,
    TextSigns,
    FrameFixed,
    Label1,
    TextX,
    Label2,
    TextY,
    TextSigns2,
    Label3,
    Label4,
    LabelSize,
    CommandStop,
    Timer1,
};

enum class ElementKind {
    Label,    // static text; the two mode labels also take clicks
    Frame,    // captioned group box holding other elements
    TextBox,  // single-line or multi-line editable text
    PushButton,
    Timer,  // periodic timer; not shown
};

struct TwipsRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend constexpr bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

struct ElementSpec {
    ElementId id{};
    std::string_view name{};
    ElementKind kind{};
    std::optional<ElementId> parent{};  // empty: the window itself
    TwipsRect geometry{};               // all zero for the timer
    std::u16string_view text{};         // caption of a label, frame or button; start text of a box
    bool hidden = false;                // hidden at start
    bool clickable = false;             // a mode label whose click chooses a mode
    bool multiLine = false;             // text boxes: multi-line with a vertical scroll bar
    int focusOrder = -1;                // place in the keyboard focus order; -1 takes no focus
    int intervalMs = 0;                 // the timer's interval; it runs from the start
};

inline constexpr std::u16string_view WindowCaption = u"Tarnwick";
inline constexpr std::int32_t ClientWidthTwips = 9915;
inline constexpr std::int32_t ClientHeightTwips = 8670;

// In creation order: a parent comes before its children.
inline constexpr std::array<ElementSpec, 15> Elements{{
    {.id = ElementId::LabelMouse,
     .name = "LabelMouse",
     .kind = ElementKind::Label,
     .geometry = {240, 120, 1215, 255},
     .text = u"/ Por Mouse \\",
     .clickable = true},
    {.id = ElementId::LabelFixed,
     .name = "LabelFixed",
     .kind = ElementKind::Label,
     .geometry = {1800, 120, 1455, 255},
     .text = u"/ Predefinido \\",
     .clickable = true},
    {.id = ElementId::FrameMouse,
     .name = "FrameMouse",
     .kind = ElementKind::Frame,
     .geometry = {120, 480, 9615, 6855},
     .text = u"Haga click en la ventana, y posicione el cursor desde donde desea que se tome la "
             u"lectura",
     .hidden = true},
    {.id = ElementId::TextSigns,
     .name = "TextSigns",
     .kind = ElementKind::TextBox,
     .parent = ElementId::FrameMouse,
     .geometry = {120, 240, 9375, 6495},
     .multiLine = true,
     .focusOrder = 1},
    {.id = ElementId::FrameFixed,
     .name = "FrameFixed",
     .kind = ElementKind::Frame,
     .geometry = {120, 480, 9735, 5775},
     .text = u"Indique X e Y central de donde tomar la lectura de la ventana clickeada.",
     .hidden = true},
    {.id = ElementId::Label1,
     .name = "Label1",
     .kind = ElementKind::Label,
     .parent = ElementId::FrameFixed,
     .geometry = {1200, 720, 255, 255},
     .text = u"X"},
    {.id = ElementId::TextX,
     .name = "TextX",
     .kind = ElementKind::TextBox,
     .parent = ElementId::FrameFixed,
     .geometry = {1440, 600, 1335, 285},
     .focusOrder = 3},
    {.id = ElementId::Label2,
     .name = "Label2",
     .kind = ElementKind::Label,
     .parent = ElementId::FrameFixed,
     .geometry = {3000, 720, 255, 255},
     .text = u"Y"},
    {.id = ElementId::TextY,
     .name = "TextY",
     .kind = ElementKind::TextBox,
     .parent = ElementId::FrameFixed,
     .geometry = {3240, 600, 1335, 285},
     .focusOrder = 4},
    {.id = ElementId::TextSigns2,
     .name = "TextSigns2",
     .kind = ElementKind::TextBox,
     .parent = ElementId::FrameFixed,
     .geometry = {120, 1680, 9375, 3975},
     .multiLine = true,
     .focusOrder = 2},
    {.id = ElementId::Label3,
     .name = "Label3",
     .kind = ElementKind::Label,
     .geometry = {240, 7440, 5895, 255}},
    {.id = ElementId::Label4,
     .name = "Label4",
     .kind = ElementKind::Label,
     .geometry = {360, 7800, 6015, 255}},
    {.id = ElementId::LabelSize,
     .name = "LabelSize",
     .kind = ElementKind::Label,
     .geometry = {240, 8280, 6255, 375}},
    {.id = ElementId::CommandStop,
     .name = "CommandStop",
     .kind = ElementKind::PushButton,
     .geometry = {8280, 8040, 1575, 615},
     .text = u"Stop",
     .focusOrder = 0},
    {.id = ElementId::Timer1, .name = "Timer1", .kind = ElementKind::Timer, .intervalMs = 2000},
}};

// The table row of `id`; the table is in the enum's order.
constexpr const ElementSpec& element(ElementId id) {
    return Elements[static_cast<std::size_t>(id)];
}

// The elements whose table text is a caption, which must show whole in the captions' font.
constexpr bool isCaption(ElementKind kind) {
    return kind == ElementKind::Label || kind == ElementKind::Frame ||
           kind == ElementKind::PushButton;
}

// The captions' font size: `size` when `fits(size)`, else the largest smaller one that fits, down
// to 1, each tried in turn from the top.
template <class Fits>
int largestFittingSize(int size, Fits fits) {
    while (!fits(size) && size > 1) {
        --size;
    }
    return size;
}

inline constexpr float TwipsPerInch = 1440;

// The twips per pixel of a screen with `dotsPerInch` logical dots per inch.
inline float twipsPerPixelAt(double dotsPerInch) {
    return TwipsPerInch / static_cast<float>(dotsPerInch);
}

// A length in twips as whole pixels at `twipsPerPixel`, to the nearest.
inline std::int32_t twipsToPixels(std::int32_t twips, float twipsPerPixel) {
    return static_cast<std::int32_t>(std::lround(static_cast<double>(twips) / twipsPerPixel));
}

inline TwipsRect twipsToPixels(const TwipsRect& twips, float twipsPerPixelX, float twipsPerPixelY) {
    return {twipsToPixels(twips.left, twipsPerPixelX), twipsToPixels(twips.top, twipsPerPixelY),
            twipsToPixels(twips.width, twipsPerPixelX),
            twipsToPixels(twips.height, twipsPerPixelY)};
}

// The elements that take the keyboard focus, in their focus order.
inline std::vector<ElementId> elementsInFocusOrder() {
    std::vector<const ElementSpec*> focusable;
    for (const ElementSpec& spec : Elements) {
        if (spec.focusOrder >= 0) {
            focusable.push_back(&spec);
        }
    }
    std::sort(focusable.begin(), focusable.end(), [](const ElementSpec* a, const ElementSpec* b) {
        return a->focusOrder < b->focusOrder;
    });
    std::vector<ElementId> order;
    for (const ElementSpec* spec : focusable) {
        order.push_back(spec->id);
    }
    return order;
}

static_assert([] {
    for (std::size_t i = 0; i < Elements.size(); ++i) {
        if (static_cast<std::size_t>(Elements[i].id) != i) {
            return false;
        }
    }
    return true;
}());

}  // namespace tarnwick::ui
