#pragma once

// How the pictures sit around the panel's controls, in background pixels.
// The controls' rectangles come from the editor's own layout table, so the
// printed scales and legends follow the controls wherever the editor puts them.

#include "editor/PanelLayout.h"

#include <array>

namespace layout
{
using namespace panelLayout;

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

// Meter needle geometry inside one 278 x 225 meter cell.
constexpr float meterPivotX = 139.0f;
constexpr float meterPivotY = 300.0f;
constexpr float meterSweepDegrees = 30.0f;
constexpr float meterScaleRadius = 214.0f;

// The "RMS" captions over the two numbers of a meter, in the meter's own
// pixels: left over the input reading, right over the output reading.
inline R meterRmsCaption (const R& meter, bool right)
{
    return { (right ? 0.8f : 0.02f) * meter.getWidth(), 160.0f, 0.2f * meter.getWidth(), 15.0f };
}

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
