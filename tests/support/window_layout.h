#pragma once

// The operator window's elements in pixels at 15 twips per pixel (96 dpi) and at 10 (144 dpi), as
// the window's layout gives them, for the tests of the table and of both front ends.

#include <array>

#include "ui/element_table.h"

namespace tarnwick::testing {

struct PixelLayout {
    ui::ElementId id;
    ui::TwipsRect pixels;
};

inline constexpr std::array<PixelLayout, 14> LayoutAt96Dpi{{
    {ui::ElementId::LabelMouse, {16, 8, 81, 17}},
    {ui::ElementId::LabelFixed, {120, 8, 97, 17}},
    {ui::ElementId::FrameMouse, {8, 32, 641, 457}},
    {ui::ElementId::TextSigns, {8, 16, 625, 433}},
    {ui::ElementId::FrameFixed, {8, 32, 649, 385}},
    {ui::ElementId::Label1, {80, 48, 17, 17}},
    {ui::ElementId::TextX, {96, 40, 89, 19}},
    {ui::ElementId::Label2, {200, 48, 17, 17}},
    {ui::ElementId::TextY, {216, 40, 89, 19}},
    {ui::ElementId::TextSigns2, {8, 112, 625, 265}},
    {ui::ElementId::Label3, {16, 496, 393, 17}},
    {ui::ElementId::Label4, {24, 520, 401, 17}},
    {ui::ElementId::LabelSize, {16, 552, 417, 25}},
    {ui::ElementId::CommandStop, {552, 536, 105, 41}},
}};

// Twips at 10 per pixel, to the nearest pixel (halves up).
inline constexpr std::array<PixelLayout, 14> LayoutAt144Dpi{{
    {ui::ElementId::LabelMouse, {24, 12, 122, 26}},
    {ui::ElementId::LabelFixed, {180, 12, 146, 26}},
    {ui::ElementId::FrameMouse, {12, 48, 962, 686}},
    {ui::ElementId::TextSigns, {12, 24, 938, 650}},
    {ui::ElementId::FrameFixed, {12, 48, 974, 578}},
    {ui::ElementId::Label1, {120, 72, 26, 26}},
    {ui::ElementId::TextX, {144, 60, 134, 29}},
    {ui::ElementId::Label2, {300, 72, 26, 26}},
    {ui::ElementId::TextY, {324, 60, 134, 29}},
    {ui::ElementId::TextSigns2, {12, 168, 938, 398}},
    {ui::ElementId::Label3, {24, 744, 590, 26}},
    {ui::ElementId::Label4, {36, 780, 602, 26}},
    {ui::ElementId::LabelSize, {24, 828, 626, 38}},
    {ui::ElementId::CommandStop, {828, 804, 158, 62}},
}};

}  // namespace tarnwick::testing
