#pragma once

// Where the editor puts each control, in pixels of the 1617 x 1206 background
// (twice the editor's 808.5 x 603 design size). The editor scales these
// rectangles to its size; the artwork generator prints the background's scales
// and legends around them and composes the skin sheet's mock panel from them.
// Only the graphics module is needed, so the generator reads this table too.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>

namespace panelLayout
{
using R = juce::Rectangle<float>;

constexpr float backgroundWidth = 1617.0f;
constexpr float backgroundHeight = 1206.0f;
constexpr float designWidth = 808.5f;
constexpr float designHeight = 603.0f;

// A background rectangle on an editor of the given size, each edge truncated.
inline juce::Rectangle<int> scaled (const R& r, float width, float height)
{
    const auto sx = [width] (float v) { return (int) (v * 0.5f * width / designWidth); };
    const auto sy = [height] (float v) { return (int) (v * 0.5f * height / designHeight); };
    return { sx (r.getX()), sy (r.getY()), sx (r.getWidth()), sy (r.getHeight()) };
}

// Top rail.
inline const R bypassButton { 5, 5, 60, 38 };
inline const R phaseButton { 69, 5, 60, 38 };
inline const R smoothButton { 259, 5, 58, 38 };
inline const R osButton { 321, 5, 60, 38 };
inline const R grReadout { 390, 5, 150, 38 };
inline const R presetBar { 558, 5, 500, 38 };
inline const R abSwitch { 1080, 5, 96, 38 };
inline const R copyButton { 1180, 5, 64, 38 };
inline const R tlaModeSwitch { 1265, 5, 76, 38 };
inline const R themeButton { 1446, 5, 96, 38 };
inline const R menuButton { 1548, 5, 62, 38 };

// The about window, over the middle of the panel.
inline const R aboutWindow { 308, 352, 1000, 500 };

// Emulation and input column, with the click zones over the switch positions.
inline const R powerButton { 854, 102, 82, 96 };
inline const R inputKnob { 969, 122, 111, 180 };
inline const R biasKnob { 969, 300, 111, 180 };
inline const R summingSwitch { 847, 319, 94, 167 };
inline const R summingOneZone { 869, 320, 52, 42 };
inline const R summingZeroZone { 869, 420, 52, 42 };
inline const R analogKnob { 1165, 100, 205, 263 };
inline const R analogZeroZone { 1175, 105, 60, 60 };
inline const R analogOneZone { 1295, 105, 60, 60 };
inline const R tlaKnob { 1365, 100, 205, 263 };
inline const R tlaOffZone { 1385, 110, 50, 50 };
inline const R tlaOnZone { 1495, 110, 50, 50 };

// Meters (design units 57, 99 and 250, 99; 139 x 112.5).
inline const R meterL { 114, 198, 278, 225 };
inline const R meterR { 500, 198, 278, 225 };
// The meter-tap buttons sit above each meter's left "RMS" caption (printed
// 160 to 175 pixels down the meter), which they would otherwise cover.
inline const R meterTapL { 105, 322, 80, 33 };
inline const R meterTapR { 490, 322, 80, 33 };

// Equaliser.
inline const R eqActiveButton { 455, 502, 82, 96 };
inline const std::array<float, 4> bandX { 104, 328, 552, 776 };
inline R freqKnob (int band) { return { bandX[(size_t) band], 555, 111, 111 }; }
inline R gainKnob (int band) { return { bandX[(size_t) band], 737, 111, 170 }; }
inline const R lowBandSwitch { 223, 640, 94, 154 };
inline const R highBandSwitch { 672, 640, 94, 154 };
inline const R lowBandOneZone { 254, 640, 35, 37 };
inline const R lowBandZeroZone { 253, 726, 38, 31 };
inline const R highBandOneZone { 702, 641, 35, 37 };
inline const R highBandZeroZone { 702, 726, 37, 31 };
inline const R multSwitch { 422, 627, 120, 157 };
inline const R multTwoZone { 475, 643, 40, 30 };
inline const R multOneZone { 432, 685, 40, 30 };
inline const R multZeroZone { 475, 727, 40, 30 };
inline const R trimKnob { 450, 828, 92, 85 };

// Filters.
inline const R lpfKnob { 936, 517, 190, 184 };
inline const R hpfKnob { 936, 695, 190, 184 };

// Compressor.
inline const R ratioSwitch { 944, 944, 82, 192 };
inline const R compActiveButton { 1027, 944, 82, 96 };
inline const R sidechainHpButton { 1027, 1037, 82, 96 };
inline const R thresholdKnob { 72, 952, 174, 220 };
inline const R attackKnob { 296, 952, 174, 220 };
inline const R releaseKnob { 520, 952, 174, 220 };
inline const R compOutKnob { 744, 952, 174, 220 };
inline const R grLamp { 463, 932, 68, 68 };

// Output.
inline const R faderL { 1183, 472, 188, 711 };
inline const R faderR { 1373, 472, 188, 711 };
inline const R linkButton { 1344, 1104, 49, 30 };
inline const R sizeButton { 1555, 1175, 65, 30 };

// Icons that flash over the panel when a switch changes.
inline const R flashAnalogZero { 1171, 100, 70, 75 };
inline const R flashAnalogOne { 1286, 96, 77, 77 };
inline const R flashTlaOn { 1493, 107, 60, 57 };
inline const R flashTlaOff { 1377, 107, 68, 57 };
inline const R flashSummingOne { 867, 324, 56, 45 };
inline const R flashSummingZero { 867, 411, 56, 45 };

// Fader scale: label centres as fractions of the fader's height, top to bottom.
inline const std::array<double, 11> faderLabelPositions { 0.07924, 0.145519, 0.2189, 0.305, 0.3788, 0.44262,
                                                          0.50644, 0.5803, 0.6663, 0.74, 0.806 };

// Step buttons around the equaliser knobs: top-left corners as fractions of
// the knob's bounds, and their sizes in background pixels (the gain knob's
// middle step is taller).
inline const std::array<juce::Point<float>, 7> freqStepOffsets { { { -0.25f, 0.9f }, { -0.43f, 0.33f }, { -0.25f, -0.2f }, { 0.3f, -0.4f },
                                                                  { 0.87f, -0.2f }, { 1.05f, 0.33f }, { 0.85f, 0.9f } } };
inline const std::array<juce::Point<float>, 11> gainStepOffsets { { { -0.07f, 0.65f }, { -0.3f, 0.47f }, { -0.3f, 0.23f }, { -0.3f, 0.01f },
                                                                   { -0.02f, -0.15f }, { 0.32f, -0.28f }, { 0.66f, -0.15f }, { 0.95f, 0.01f },
                                                                   { 1.0f, 0.23f }, { 0.95f, 0.47f }, { 0.7f, 0.65f } } };
constexpr float freqStepWidth = 50.0f, freqStepHeight = 40.0f;
constexpr float gainStepWidth = 40.0f, gainStepHeight = 35.0f, gainMiddleStepHeight = 40.0f;
constexpr int gainMiddleStep = 5;

// A step button's top-left corner for a knob's bounds (in any units).
template <typename Rect>
juce::Point<float> stepOrigin (const Rect& knob, juce::Point<float> offset)
{
    const auto k = knob.toFloat();
    return { k.getX() + offset.x * k.getWidth(), k.getY() + offset.y * k.getHeight() };
}

inline R freqStepRect (int band, int step)
{
    const auto o = stepOrigin (freqKnob (band), freqStepOffsets[(size_t) step]);
    return { std::trunc (o.x), std::trunc (o.y), freqStepWidth, freqStepHeight };
}

inline R gainStepRect (int band, int step)
{
    const auto o = stepOrigin (gainKnob (band), gainStepOffsets[(size_t) step]);
    return { std::trunc (o.x), std::trunc (o.y), gainStepWidth, step == gainMiddleStep ? gainMiddleStepHeight : gainStepHeight };
}
} // namespace panelLayout
