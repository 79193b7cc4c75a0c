#pragma once

// How the pictures sit around the panel's controls, in background pixels.
// The controls' rectangles come from the editor's own layout table and the
// pictures' offsets inside them and the needle curve from the editor's own
// picture geometry, so the printed scales and legends follow the controls
// wherever the editor puts and draws them.

#include "editor/PanelLayout.h"
#include "editor/PictureGeometry.h"

#include <array>

namespace layout
{
using namespace panelLayout;
using namespace pictureGeometry;

// The fader cap's picture is centred faderCapCentre x the slider's half width
// from the slider's left edge; the cap's body sits around this x inside the
// 188-pixel image.
constexpr float faderCapCentreInImage = 100.0f;
constexpr float faderCapLineInImage = faderCapLine * 194.0f;
inline float faderTrackX (const R& fader) { return fader.getX() + fader.getWidth() * 0.5f * faderCapCentre - 94.0f + faderCapCentreInImage; }

// Centre of a filmstrip picture inside its slider: the skins centre the
// picture horizontally and shift it vertically by a per-style factor
// (pictureGeometry).
inline juce::Point<float> pictureCentre (const R& slider, float verticalFactor)
{
    return { slider.getCentreX(), slider.getY() + slider.getHeight() * 0.5f * verticalFactor };
}

inline juce::Point<float> compKnobCentre (const R& k) { return pictureCentre (k, compressorKnobCentre); }
inline juce::Point<float> inputKnobCentre (const R& k) { return pictureCentre (k, pictureGeometry::inputKnobCentre); }
inline juce::Point<float> freqKnobCentre (int band) { return pictureCentre (freqKnob (band), frequencyKnobCentre); }
inline juce::Point<float> gainKnobCentre (int band) { return pictureCentre (gainKnob (band), pictureGeometry::gainKnobCentre); }
inline juce::Point<float> trimScrewCentre() { return pictureCentre (trimKnob, pictureGeometry::gainKnobCentre); }

// Meter needle geometry inside one 278 x 225 meter cell.
constexpr float meterPivotX = 139.0f;
constexpr float meterPivotY = 300.0f;
constexpr float meterSweepDegrees = 30.0f;
constexpr float meterScaleRadius = 214.0f;

// The "RMS" captions over the two numbers of a meter, in the meter's own
// pixels: left over the input reading, right over the output reading.
inline R meterRmsCaption (const R& meter, bool right)
{
    return { (right ? meterOutputNumberX : meterInputNumberX) * meter.getWidth(), 160.0f, meterNumberWidth * meter.getWidth(), 15.0f };
}

inline float meterAngleForPosition (float p) // p in 0..1, radians from vertical
{
    return juce::degreesToRadians (-meterSweepDegrees + 2.0f * meterSweepDegrees * p);
}

// Rotary knobs sweep 300 degrees, from -150 (minimum) to +150 (maximum).
constexpr float knobSweepDegrees = 150.0f;
inline float knobAngle (float proportion) { return juce::degreesToRadians (-knobSweepDegrees + 2.0f * knobSweepDegrees * proportion); }
} // namespace layout
