#pragma once

// Drawing helpers shared by the control pictures and the panel backgrounds.

#include <juce_graphics/juce_graphics.h>

namespace art
{
using namespace juce;

Font legendFont (float height, bool bold = true, float horizontalScale = 0.88f);

// Text as a filled path, so that glows and shadows can follow the glyphs.
Path textPath (const String& text, const Font& font, Rectangle<float> area, Justification justification);

void legend (Graphics& g, const String& text, Rectangle<float> area, Colour colour, float height,
             Justification justification = Justification::centred, bool bold = true, float horizontalScale = 0.88f);

// Legend with a soft halo: lit displays and backlit keys.
void glowLegend (Graphics& g, const String& text, Rectangle<float> area, Colour colour, Colour glow, float height,
                 int glowRadius, Justification justification = Justification::centred, bool bold = true,
                 float horizontalScale = 0.88f);

// Engraved legend: a light lower edge under dark text (or the reverse on dark panels).
void engravedLegend (Graphics& g, const String& text, Rectangle<float> area, Colour colour, Colour edge, float height,
                     Justification justification = Justification::centred, bool bold = true, float horizontalScale = 0.88f);

void softShadow (Graphics& g, const Path& shape, Colour colour, int radius, Point<int> offset);
void glow (Graphics& g, const Path& shape, Colour colour, int radius);

struct KnobLook
{
    Colour cap;                 // body colour
    Colour skirt;               // skirt colour (metal or coloured)
    Colour pointer { 0xfff4f1e8 };
    float capRatio = 0.78f;     // cap radius / skirt radius
    int knurls = 60;            // grip lines on the skirt, they turn with the knob
    bool metalSkirt = true;
    bool pointerOnSkirt = false; // a short line on the skirt as well as on the cap
    float pointerWidth = 0.075f;
};

// One rotary knob: shadow, skirt with turning knurls, lit cap with a fixed
// highlight, and a pointer at the given angle (radians, 0 = up, clockwise).
void knob (Graphics& g, Point<float> centre, float radius, float angle, const KnobLook& look);

// Chicken-head selector: a black pointer body over a metal skirt.
void chickenHead (Graphics& g, Point<float> centre, float radius, float angle);

// Bat-handle toggle lever seen from the front: nut, washer and a chrome bat
// pointing at the given angle (radians, 0 = up).
void lever (Graphics& g, Point<float> pivot, float length, float angle, float scale = 1.0f);

// Phillips screw head.
void screw (Graphics& g, Point<float> centre, float radius, float slotAngle, Colour tint);

// Rounded key cap of the top rail: dark when off, tinted and lit when on.
void keyCap (Graphics& g, Rectangle<float> area, bool lit, Colour litColour);

// Square lamp push button with a coloured lens.
void lampButton (Graphics& g, Rectangle<float> body, Colour lensColour, bool lit);

Colour mix (Colour a, Colour b, float t);
} // namespace art
