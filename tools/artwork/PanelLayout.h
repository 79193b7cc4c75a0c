#pragma once

// Where the main panel puts each control, in pixels of the 1617 x 1206
// background (twice the editor's 808.5 x 603 design size). The background's
// printed scales and legends are drawn around these rectangles, and the skin
// sheet composes a mock panel from them, so both stay in step with the panel.

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace layout
{
using R = juce::Rectangle<float>;

constexpr float backgroundWidth = 1617.0f;
constexpr float backgroundHeight = 1206.0f;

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

// Emulation and input column.
inline const R powerButton { 854, 102, 82, 96 };
inline const R inputKnob { 969, 122, 111, 180 };
inline const R biasKnob { 969, 300, 111, 180 };
inline const R summingSwitch { 847, 319, 94, 167 };
inline const R analogKnob { 1165, 100, 205, 263 };
inline const R tlaKnob { 1365, 100, 205, 263 };

// Meters (design units 57, 99 and 250, 99; 139 x 112.5).
inline const R meterL { 114, 198, 278, 225 };
inline const R meterR { 500, 198, 278, 225 };
inline const R meterTapL { 105, 340, 80, 33 };
inline const R meterTapR { 490, 340, 80, 33 };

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

// Flash icons (design units doubled).
inline const R flashAnalogZero { 1171, 100, 70, 75 };
inline const R flashAnalogOne { 1286, 96, 77, 77 };
inline const R flashTlaOn { 1493, 107, 60, 57 };
inline const R flashTlaOff { 1377, 107, 68, 57 };
inline const R flashSummingOne { 867, 324, 56, 45 };
inline const R flashSummingZero { 867, 411, 56, 45 };

// Fader scale: label centres as fractions of the slider height, top to bottom.
inline const std::array<double, 11> faderLabelPositions { 0.07924, 0.145519, 0.2189, 0.305, 0.3788, 0.44262,
                                                          0.50644, 0.5803, 0.6663, 0.74, 0.806 };
inline const std::array<const char*, 11> faderLabelTexts { "12", "9", "6", "3", "1", "0", "1", "3", "6", "9", "12" };

// The fader cap is drawn 1.2 x the slider's half width right of centre; its
// body sits around this x inside the 188-pixel image.
constexpr float faderCapCentreInImage = 100.0f;
constexpr float faderCapLineInImage = 0.287f * 194.0f;
inline float faderTrackX (const R& fader) { return fader.getX() + fader.getWidth() * 0.6f - 94.0f + faderCapCentreInImage; }

// Centre of a filmstrip picture inside its slider: the skins centre the
// picture horizontally and shift it vertically by a per-style factor.
inline juce::Point<float> pictureCentre (const R& slider, float verticalFactor)
{
    return { slider.getCentreX(), slider.getY() + slider.getHeight() * 0.5f * verticalFactor };
}

inline juce::Point<float> compKnobCentre (const R& k) { return pictureCentre (k, 0.74f); }
inline juce::Point<float> inputKnobCentre (const R& k) { return pictureCentre (k, 0.6f); }
inline juce::Point<float> freqKnobCentre (int band) { return pictureCentre (freqKnob (band), 1.0f); }
inline juce::Point<float> gainKnobCentre (int band) { return pictureCentre (gainKnob (band), 0.65f); }

// Step buttons around the equaliser knobs: top-left corners as fractions of
// the knob's bounds, and their sizes in background pixels.
inline const std::array<juce::Point<float>, 7> freqStepOffsets { { { -0.25f, 0.9f }, { -0.43f, 0.33f }, { -0.25f, -0.2f }, { 0.3f, -0.4f },
                                                                  { 0.87f, -0.2f }, { 1.05f, 0.33f }, { 0.85f, 0.9f } } };
inline const std::array<juce::Point<float>, 11> gainStepOffsets { { { -0.07f, 0.65f }, { -0.3f, 0.47f }, { -0.3f, 0.23f }, { -0.3f, 0.01f },
                                                                   { -0.02f, -0.15f }, { 0.32f, -0.28f }, { 0.66f, -0.15f }, { 0.95f, 0.01f },
                                                                   { 1.0f, 0.23f }, { 0.95f, 0.47f }, { 0.7f, 0.65f } } };

inline R freqStepRect (int band, int step)
{
    const auto k = freqKnob (band);
    const auto o = freqStepOffsets[(size_t) step];
    return { std::trunc (k.getX() + o.x * k.getWidth()), std::trunc (k.getY() + o.y * k.getHeight()), 50, 40 };
}

inline R gainStepRect (int band, int step)
{
    const auto k = gainKnob (band);
    const auto o = gainStepOffsets[(size_t) step];
    return { std::trunc (k.getX() + o.x * k.getWidth()), std::trunc (k.getY() + o.y * k.getHeight()), 40, step == 5 ? 40.0f : 35.0f };
}

// Meter needle geometry inside one 278 x 225 meter cell.
constexpr float meterPivotX = 139.0f;
constexpr float meterPivotY = 300.0f;
constexpr float meterSweepDegrees = 30.0f;
constexpr float meterScaleRadius = 214.0f;

inline float meterAngleForPosition (float p) // p in 0..1, radians from vertical
{
    return juce::degreesToRadians (-meterSweepDegrees + 2.0f * meterSweepDegrees * p);
}

inline float meterPositionForDb (float dB) // the needle curve of the level meters
{
    return std::pow (juce::jlimit (0.0f, 1.0f, (dB + 50.0f) / 50.0f), 2.4f);
}

// Rotary knobs sweep 300 degrees, from -150 (minimum) to +150 (maximum).
constexpr float knobSweepDegrees = 150.0f;
inline float knobAngle (float proportion) { return juce::degreesToRadians (-knobSweepDegrees + 2.0f * knobSweepDegrees * proportion); }
} // namespace layout
