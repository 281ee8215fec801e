#pragma once

// Every element of the operator window, as both front ends build it: name, kind, parent, geometry
// in twips relative to the parent's client area, start text and settings. The front ends turn
// twips into pixels at the screen's twips per pixel and add nothing of their own.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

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
    ElementId id;
    std::string_view name;
    ElementKind kind;
    std::optional<ElementId> parent;  // empty: the window itself
    TwipsRect geometry;               // all zero for the timer
    std::u16string_view text;         // caption of a label, frame or button; start text of a box
    bool hidden = false;              // hidden at start
    bool clickable = false;           // a mode label whose click chooses a mode
    bool multiLine = false;           // text boxes: multi-line with a vertical scroll bar
    int focusOrder = -1;              // place in the keyboard focus order; -1 takes no focus
    int intervalMs = 0;               // the timer's interval; it runs from the start
};

inline constexpr std::u16string_view WindowCaption = u"Tarnwick";
inline constexpr std::int32_t ClientWidthTwips = 9915;
inline constexpr std::int32_t ClientHeightTwips = 8670;

// In creation order: a parent comes before its children.
inline constexpr std::array<ElementSpec, 15> Elements{{
    {ElementId::LabelMouse,
     "LabelMouse",
     ElementKind::Label,
     std::nullopt,
     {240, 120, 1215, 255},
     u"/ Por Mouse \\",
     false,
     true},
    {ElementId::LabelFixed,
     "LabelFixed",
     ElementKind::Label,
     std::nullopt,
     {1800, 120, 1455, 255},
     u"/ Predefinido \\",
     false,
     true},
    {ElementId::FrameMouse,
     "FrameMouse",
     ElementKind::Frame,
     std::nullopt,
     {120, 480, 9615, 6855},
     u"Haga click en la ventana, y posicione el cursor desde donde desea que se tome la lectura",
     true},
    {ElementId::TextSigns,
     "TextSigns",
     ElementKind::TextBox,
     ElementId::FrameMouse,
     {120, 240, 9375, 6495},
     u"",
     false,
     false,
     true,
     1},
    {ElementId::FrameFixed,
     "FrameFixed",
     ElementKind::Frame,
     std::nullopt,
     {120, 480, 9735, 5775},
     u"Indique X e Y central de donde tomar la lectura de la ventana clickeada.",
     true},
    {ElementId::Label1,
     "Label1",
     ElementKind::Label,
     ElementId::FrameFixed,
     {1200, 720, 255, 255},
     u"X"},
    {ElementId::TextX,
     "TextX",
     ElementKind::TextBox,
     ElementId::FrameFixed,
     {1440, 600, 1335, 285},
     u"",
     false,
     false,
     false,
     3},
    {ElementId::Label2,
     "Label2",
     ElementKind::Label,
     ElementId::FrameFixed,
     {3000, 720, 255, 255},
     u"Y"},
    {ElementId::TextY,
     "TextY",
     ElementKind::TextBox,
     ElementId::FrameFixed,
     {3240, 600, 1335, 285},
     u"",
     false,
     false,
     false,
     4},
    {ElementId::TextSigns2,
     "TextSigns2",
     ElementKind::TextBox,
     ElementId::FrameFixed,
     {120, 1680, 9375, 3975},
     u"",
     false,
     false,
     true,
     2},
    {ElementId::Label3, "Label3", ElementKind::Label, std::nullopt, {240, 7440, 5895, 255}, u""},
    {ElementId::Label4, "Label4", ElementKind::Label, std::nullopt, {360, 7800, 6015, 255}, u""},
    {ElementId::LabelSize,
     "LabelSize",
     ElementKind::Label,
     std::nullopt,
     {240, 8280, 6255, 375},
     u""},
    {ElementId::CommandStop,
     "CommandStop",
     ElementKind::PushButton,
     std::nullopt,
     {8280, 8040, 1575, 615},
     u"Stop",
     false,
     false,
     false,
     0},
    {ElementId::Timer1,
     "Timer1",
     ElementKind::Timer,
     std::nullopt,
     {},
     u"",
     false,
     false,
     false,
     -1,
     2000},
}};

// The table row of `id`; the table is in the enum's order.
constexpr const ElementSpec& element(ElementId id) {
    return Elements[static_cast<std::size_t>(id)];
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
