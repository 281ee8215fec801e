#pragma once

// The operator window's elements in pixels at 15 twips per pixel (96 dpi), as the window's
// layout gives them, for the tests of the table and of the front ends.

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

}  // namespace tarnwick::testing
