#pragma once

// Where the pictures sit inside their controls and how the meter needles move.
// The editor draws the pictures by these numbers and the artwork generator
// prints the scales, legends and needle frames by the same numbers, so the
// printed face and the drawn controls cannot drift apart. Only the core
// module is needed, so the generator reads this file too.

#include <juce_core/juce_core.h>

#include <cmath>

namespace pictureGeometry
{
// A filmstrip picture is centred horizontally in its slider; its vertical
// centre is the slider's centre times a factor per kind of knob.
constexpr float compressorKnobCentre = 0.74f;
constexpr float inputKnobCentre = 0.6f; // the input and the bias knob
constexpr float gainKnobCentre = 0.65f; // the band gains and the trim screw
constexpr float frequencyKnobCentre = 1.0f;

// The fader cap's picture is centred at this multiple of the slider's half
// width; the cap's index line, which lights the scale, runs at this fraction
// of the picture's height.
constexpr float faderCapCentre = 1.2f;
constexpr float faderCapLine = 0.287f;

// The needle meters: each needle is drawn from a strip of this many frames.
// Its position, 0 at the dial's -50 dB floor to 1 at 0 dB, follows this
// curve of the level.
constexpr int meterNeedleFrames = 141;

inline float meterNeedlePosition (float dB)
{
    return std::pow (juce::jlimit (0.0f, 1.0f, (dB + 50.0f) / 50.0f), 2.4f);
}

// The two numbers under a meter's dial (the input's left, the output's
// right), and the "RMS" captions printed over them: left edges and width as
// fractions of the meter's width.
constexpr float meterInputNumberX = 0.02f;
constexpr float meterOutputNumberX = 0.8f;
constexpr float meterNumberWidth = 0.2f;
} // namespace pictureGeometry
