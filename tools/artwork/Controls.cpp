// Pictures of the controls: knob and lever filmstrips, lamp buttons, filter
// cells, key caps of the top rail, fader cap and scale labels, needles, lamps.

#include "ArtKit.h"
#include "Catalogue.h"
#include "PanelGeometry.h"

namespace art
{
namespace
{
// Shared palette for lit legends, glows and unlit legends; amberGlow carries its own partial
// alpha, so glows drawn with it are softer than the solid amber.
const Colour amber { 0xffffb13b };
const Colour amberGlow { 0xccff8a00 };
const Colour legendOff { 0xff8d9096 };
const Colour red { 0xffff3b2f };
const Colour cyan { 0xff6ad7ff };

// Builds a String from UTF-8 bytes, so legends with non-ASCII symbols keep their characters
// instead of being read byte by byte.
String utf8 (const char* s) { return String (CharPointer_UTF8 (s)); }

// ---------------------------------------------------------------------------
// Knob filmstrips

Entry knobStrip (const char* file, int w, int h, int frames, Point<float> centre, float radius, KnobLook look,
                 std::function<float (int)> angleOfFrame)
{
    // Makes a vertical filmstrip: each frame is w × h, so the image is h·frames tall, and the
    // painter for frame i draws the same knob turned to angleOfFrame(i). The cell rectangle is
    // ignored because centre is given in frame coordinates.
    return { file, w, h * frames, frames, [=] (Graphics& g, int cell, Rectangle<float>)
             { knob (g, centre, radius, angleOfFrame (cell), look); } };
}

// Returns the knob angle that points from `from` towards `to`, with 0 up and clockwise positive. A
// target straight above gives atan2(0, positive) = 0; a target straight to the right gives π/2.
float towards (Point<float> from, Point<float> to) { return std::atan2 (to.x - from.x, from.y - to.y); }

// The stepped knobs point at the step legends that the background prints
// around them, so that the knob and its legend always agree.
float freqStepAngle (int step)
{
    // Frame step points at the centre of step legend number step on the panel, so the knob picture
    // follows whatever geometry the layout gives the legends.
    return towards (layout::freqKnobCentre (0), layout::freqStepRect (0, step).getCentre());
}

float gainStepAngle (int step)
{
    return towards (layout::gainKnobCentre (0), layout::gainStepRect (0, step).getCentre());
}

// ---------------------------------------------------------------------------
// Levers

Entry leverStrip (const char* file, int w, int h, Point<float> pivot, float length, std::vector<float> angles)
{
    // One frame per listed angle, in list order, so frame i of the strip shows the lever at
    // angles[i].
    const auto frames = (int) angles.size();
    return { file, w, h * frames, frames, [=] (Graphics& g, int cell, Rectangle<float>)
             { lever (g, pivot, length, angles[(size_t) cell]); } };
}

// ---------------------------------------------------------------------------
// Chicken-head selectors with their marks

void markBadge (Graphics& g, Rectangle<float> area)
{
    // The badge radius is 46% of the shorter side of the area, so the round badge always fits
    // inside it.
    const auto c = area.getCentre();
    const auto r = juce::jmin (area.getWidth(), area.getHeight()) * 0.46f;
    Path disc;
    disc.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    softShadow (g, disc, Colours::black.withAlpha (0.5f), 4, { 1, 2 });
    g.setGradientFill (ColourGradient (Colour (0xff2c2e33), c.x, c.y - r, Colour (0xff111215), c.x, c.y + r, false));
    g.fillPath (disc);
    g.setGradientFill (ColourGradient (Colour (0xffcfd0d2), c.x - r, c.y - r, Colour (0xff55575b), c.x + r, c.y + r, false));
    // The rim is stroked with a diagonal gradient rather than a flat colour, so it looks like a
    // metal ring lit from the upper left.
    g.strokePath (disc, PathStrokeType (2.0f));
}

Entry selectorStrip (const char* file, int w, int h, Point<float> centre, float radius, float angle,
                     std::function<void (Graphics&)> marks)
{
    // A selector strip always has two frames, each h tall.
    return { file, w, h * 2, 2, [=] (Graphics& g, int cell, Rectangle<float>)
             {
                 // The marks are drawn before the knob, so the pointer lies over them; an empty
                 // marks function draws the knob alone.
                 if (marks)
                     marks (g);
                 // Frame 0 turns the pointer to −angle (left of up) and frame 1 to +angle (right
                 // of up).
                 chickenHead (g, centre, radius, cell == 0 ? -angle : angle);
             } };
}

// ---------------------------------------------------------------------------
// Two-state pictures

using StatePainter = std::function<void (Graphics&, Rectangle<float>, bool lit)>;

Entry twoState (const char* file, int w, int h, StatePainter p)
{
    // Unlike the strips, h is the full image height holding both states, so each cell is h / 2
    // tall; cell 0 is the unlit state and cell 1 the lit one.
    return { file, w, h, 2, [=] (Graphics& g, int cell, Rectangle<float> area) { p (g, area, cell == 1); } };
}

StatePainter keyLegend (String text, Colour litColour, float height = 14.0f)
{
    return [=] (Graphics& g, Rectangle<float> area, bool lit)
    {
        // The legend area is inset 4 pixels at the sides and 3 at the top and bottom, inside the
        // key cap.
        keyCap (g, area, lit, litColour);
        const auto r = area.reduced (4.0f, 3.0f);
        // Lit keys get a brightened legend with a 6-pixel glow in the key's colour; unlit keys use
        // the plain grey legend colour.
        if (lit)
            glowLegend (g, text, r, litColour.brighter (0.4f), litColour.withAlpha (0.8f), height, 6);
        else
            legend (g, text, r, legendOff, height);
    };
}

StatePainter keyPath (std::function<Path (Rectangle<float>)> shape, Colour litColour, bool filled)
{
    return [=] (Graphics& g, Rectangle<float> area, bool lit)
    {
        keyCap (g, area, lit, litColour);
        auto p = shape (area);
        Path drawn;
        // Filled shapes are drawn as they are; outline shapes are first turned into a 2.4-pixel
        // rounded stroke, so glow and fill work on the same filled path in both cases.
        if (filled)
            drawn = p;
        else
            PathStrokeType (2.4f, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (drawn, p);
        // The glow is only added in the lit state and is drawn under the symbol.
        if (lit)
            glow (g, drawn, litColour.withAlpha (0.85f), 6);
        g.setColour (lit ? litColour.brighter (0.4f) : legendOff);
        g.fillPath (drawn);
    };
}

Path phaseSymbol (Rectangle<float> a)
{
    const auto c = a.getCentre();
    // The circle radius is 26% of the area height, and the diagonal reaches 10% past the circle
    // sideways and 25% past it vertically, from lower left to upper right.
    const auto r = a.getHeight() * 0.26f;
    Path p;
    p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    p.startNewSubPath (c.x - r * 1.1f, c.y + r * 1.25f);
    p.lineTo (c.x + r * 1.1f, c.y - r * 1.25f);
    return p;
}

Path menuSymbol (Rectangle<float> a)
{
    const auto c = a.getCentre();
    Path p;
    for (int i = -1; i <= 1; ++i)
    {
        // Three 24-pixel lines centred on the area, 6.5 pixels apart.
        p.startNewSubPath (c.x - 12.0f, c.y + (float) i * 6.5f);
        p.lineTo (c.x + 12.0f, c.y + (float) i * 6.5f);
    }
    return p;
}

Path closeSymbol (Rectangle<float> a)
{
    const auto c = a.getCentre();
    Path p;
    // Two crossing diagonals, each spanning 16 pixels across and down from the centre.
    p.startNewSubPath (c.x - 8, c.y - 8);
    p.lineTo (c.x + 8, c.y + 8);
    p.startNewSubPath (c.x + 8, c.y - 8);
    p.lineTo (c.x - 8, c.y + 8);
    return p;
}

Path arrowSymbol (Rectangle<float> a, bool left)
{
    const auto c = a.getCentre();
    Path p;
    const auto d = left ? -1.0f : 1.0f;
    // d flips the triangle: the tip sits 5 pixels from the centre in the pointing direction and
    // the 14-pixel base 4 pixels the other way. For left, the tip is at c.x − 5.
    p.addTriangle (c.x + d * 5.0f, c.y, c.x - d * 4.0f, c.y - 7.0f, c.x - d * 4.0f, c.y + 7.0f);
    return p;
}

Path waveSymbol (Rectangle<float> a)
{
    const auto c = a.getCentre();
    Path p;
    for (int i = 0; i <= 40; ++i)
    {
        const auto x = c.x - 14.0f + 28.0f * (float) i / 40.0f;
        // One sine period over 28 pixels, damped by exp(−1.2 t): at the start the swing can reach
        // 6 pixels, at the end about 6 · e^−1.2 ≈ 1.8.
        const auto y = c.y - 6.0f * std::sin ((float) i / 40.0f * MathConstants<float>::twoPi) * std::exp (-(float) i / 40.0f * 1.2f);
        i == 0 ? p.startNewSubPath (x, y) : p.lineTo (x, y);
    }
    return p;
}

Path linkSymbol (Rectangle<float> a)
{
    const auto c = a.getCentre();
    Path p;
    // Two 17 × 10 pills: the first spans c.x − 15 to c.x + 2 and the second c.x − 2 to c.x + 15,
    // so they overlap by 4 pixels like chain links.
    p.addRoundedRectangle (c.x - 15.0f, c.y - 5.0f, 17.0f, 10.0f, 5.0f);
    p.addRoundedRectangle (c.x - 2.0f, c.y - 5.0f, 17.0f, 10.0f, 5.0f);
    return p;
}

Path bellCurve (Rectangle<float> a)
{
    Path p;
    // base and top are the rest and peak heights of the curve: 28% from the bottom and 22% from
    // the top of the area.
    const auto base = a.getBottom() - a.getHeight() * 0.28f, top = a.getY() + a.getHeight() * 0.22f;
    for (int i = 0; i <= 40; ++i)
    {
        const auto t = (float) i / 40.0f;
        const auto x = a.getX() + a.getWidth() * (0.1f + 0.8f * t);
        // A Gaussian centred mid-width with width 0.16: at t = 0.5 e = 1 and the curve reaches
        // top; at t = 0.1 e = exp(−6.25) ≈ 0.002, so the ends lie almost on base.
        const auto e = std::exp (-std::pow ((t - 0.5f) / 0.16f, 2.0f));
        const auto y = base - (base - top) * e;
        i == 0 ? p.startNewSubPath (x, y) : p.lineTo (x, y);
    }
    return p;
}

Path shelfCurve (Rectangle<float> a, bool low)
{
    Path p;
    const auto hi = a.getY() + a.getHeight() * 0.25f, lo = a.getBottom() - a.getHeight() * 0.3f;
    for (int i = 0; i <= 40; ++i)
    {
        const auto t = (float) i / 40.0f;
        const auto x = a.getX() + a.getWidth() * (0.1f + 0.8f * t);
        // A logistic step centred mid-width: s ≈ 0.9975 at t = 0 and ≈ 0.0025 at t = 1. With low
        // set the curve starts high at hi and falls to lo; otherwise it rises from lo to hi.
        const auto s = 1.0f / (1.0f + std::exp ((t - 0.5f) * 12.0f));
        const auto y = low ? lo - (lo - hi) * s : lo - (lo - hi) * (1.0f - s);
        i == 0 ? p.startNewSubPath (x, y) : p.lineTo (x, y);
    }
    return p;
}

// Panel marks: line art that glows when lit.
StatePainter markPainter (std::function<void (Graphics&, Rectangle<float>, Colour)> draw)
{
    return [=] (Graphics& g, Rectangle<float> area, bool lit)
    {
        if (lit)
        {
            // In the lit state the mark is first drawn in amber into a transparent image the size
            // of the area, so both drop shadows can be taken from its exact pixels.
            Image shape (Image::ARGB, (int) area.getWidth(), (int) area.getHeight(), true);
            {
                Graphics sg (shape);
                // withZeroOrigin draws the mark at the image's top-left; the image is then placed
                // at 0, 0, which matches the area because render hands each cell a zero-origin
                // area.
                draw (sg, area.withZeroOrigin(), amber);
            }
            // A dark halo under the glow keeps lit marks readable on the
            // light theme too.
            DropShadow (Colours::black.withAlpha (0.75f), 5, {}).drawForImage (g, shape);
            // Layer order: black halo, then amber glow, then the mark itself, so the glow sits
            // over the dark halo and the sharp mark sits on top.
            DropShadow (amberGlow, 7, {}).drawForImage (g, shape);
            g.drawImageAt (shape, 0, 0);
        }
        else
        {
            // Unlit marks are drawn straight onto the cell in grey, with no halo or glow.
            draw (g, area, Colour (0xff8e9096));
        }
    };
}

StatePainter curveMark (std::function<Path (Rectangle<float>)> shape)
{
    return markPainter ([=] (Graphics& g, Rectangle<float> a, Colour c)
    {
        g.setColour (c);
        // The curve is built inside the area minus 2 pixels so the 2.6-pixel rounded stroke is not
        // clipped at the cell edge.
        g.strokePath (shape (a.reduced (2.0f)), PathStrokeType (2.6f, PathStrokeType::curved, PathStrokeType::rounded));
    });
}

StatePainter textMark (String text, float height)
{
    // A text legend that gets the same dark halo and amber glow as the line marks when lit.
    return markPainter ([=] (Graphics& g, Rectangle<float> a, Colour c) { legend (g, text, a, c, height); });
}

// ---------------------------------------------------------------------------
// Filter cells: a backlit push key with its frequency. Cells of the taller
// images carry 16 spare pixels outside the key (above for the low-pass
// family, below for the high-pass one), where the selectors' rows meet.

Entry filterCell (const char* file, const char* text, int height, bool spareOnTop)
{
    // Width is fixed at 95 and height holds two cells. With height 168 each cell is 84 pixels and
    // fills the whole cell; with 200 each cell is 100, leaving 16 spare pixels.
    const auto cellH = height / 2;
    return { file, 95, height, 2, [=] (Graphics& g, int cell, Rectangle<float> area)
             {
                 const auto lit = cell == 1;
                 auto keyArea = area;
                 // Only taller cells are trimmed: high-pass keys lose the spare top pixels,
                 // low-pass keys keep only their upper 84 pixels, so the key is always 84 pixels
                 // tall.
                 if (cellH > 84)
                     keyArea = spareOnTop ? area.withTrimmedTop ((float) (cellH - 84)) : area.withHeight (84.0f);
                 // The key is inset 9 pixels at the sides and 8 at the top and bottom, leaving
                 // room for its shadow and glow inside the cell.
                 const auto key = keyArea.reduced (9.0f, 8.0f);
                 Path body;
                 body.addRoundedRectangle (key, 7.0f);
                 softShadow (g, body, Colours::black.withAlpha (0.75f), 6, { 1, 3 });
                 if (lit)
                     glow (g, body, amber.withAlpha (0.6f), 12);
                 // Bezel
                 g.setGradientFill (ColourGradient (Colour (0xff9b9ea3), key.getX(), key.getY(), Colour (0xff1d1e21), key.getRight(), key.getBottom(), false));
                 g.fillPath (body);
                 // The face sits 4 pixels inside the bezel, so a 4-pixel band of bezel gradient
                 // shows around it.
                 const auto face = key.reduced (4.0f);
                 Path facePath;
                 facePath.addRoundedRectangle (face, 5.0f);
                 if (lit)
                 {
                     // Lit faces use a radial gradient centred slightly above the face middle,
                     // running through a mid amber at 40% to a deep orange at the corner.
                     ColourGradient fill (Colour (0xffffe7b0), face.getCentreX(), face.getCentreY() - 6.0f, Colour (0xffe07a00), face.getRight(), face.getBottom(), true);
                     fill.addColour (0.4, Colour (0xffffbd45));
                     g.setGradientFill (fill);
                 }
                 else
                 {
                     g.setGradientFill (ColourGradient (Colour (0xff34363a), face.getX(), face.getY(), Colour (0xff141517), face.getX(), face.getBottom(), false));
                 }
                 g.fillPath (facePath);
                 // A sheen over the top 40% of the face, stronger on lit keys (45% white) than
                 // unlit ones (12%).
                 g.setGradientFill (ColourGradient (Colours::white.withAlpha (lit ? 0.45f : 0.12f), face.getX(), face.getY(),
                                                    Colours::white.withAlpha (0.0f), face.getX(), face.getCentreY(), false));
                 Path sheen;
                 sheen.addRoundedRectangle (face.reduced (2.0f).withHeight (face.getHeight() * 0.4f), 4.0f);
                 g.fillPath (sheen);
                 g.setColour (Colours::black.withAlpha (0.85f));
                 g.strokePath (facePath, PathStrokeType (1.0f));
                 const auto textArea = face.reduced (3.0f, 6.0f);
                 if (lit)
                     legend (g, text, textArea, Colour (0xff3a1c00), 24.0f);
                 else
                     legend (g, text, textArea, Colour (0xffb9bcc2), 24.0f);
             } };
}

// ---------------------------------------------------------------------------
// Lamp push buttons: the upper 24 pixels stay clear for the legend that the
// panel prints above each button.

Entry pushButton (const char* file, Colour lens)
{
    // Each button is 82 × 96 per cell in a two-cell 192-pixel image; the button sits at y = 27,
    // which leaves the upper part clear for the printed legend. Cell 1 is lit.
    return { file, 82, 192, 2, [=] (Graphics& g, int cell, Rectangle<float>)
             { lampButton (g, { 10.0f, 27.0f, 62.0f, 62.0f }, lens, cell == 1); } };
}

// ---------------------------------------------------------------------------
// Fader

void faderCap (Graphics& g)
{
    // Both the cap's horizontal centre and the height of its index line come from the layout, so
    // the cap lines up with the fader track the panel draws.
    const auto cx = layout::faderCapCentreInImage;
    const auto line = layout::faderCapLineInImage;
    // An 80 × 100 body centred horizontally on cx and vertically on the index line: it spans line
    // − 50 to line + 50.
    const Rectangle<float> body { cx - 40.0f, line - 50.0f, 80.0f, 100.0f };
    Path shape;
    shape.addRoundedRectangle (body, 6.0f);
    softShadow (g, shape, Colours::black.withAlpha (0.8f), 14, { 4, 12 });

    // Sides darker than the face: a cap with a concave top seen from the front.
    ColourGradient sides (Colour (0xff17181a), body.getX(), 0, Colour (0xff17181a), body.getRight(), 0, false);
    sides.addColour (0.12, Colour (0xff3a3c40));
    sides.addColour (0.5, Colour (0xff4a4d52));
    sides.addColour (0.88, Colour (0xff2b2d31));
    g.setGradientFill (sides);
    g.fillPath (shape);

    // Grip ridges, lit from above.
    for (int i = 0; i < 9; ++i)
    {
        for (int half = 0; half < 2; ++half)
        {
            // Two groups of nine ridges, 4.4 pixels apart: the upper group runs from body top + 8
            // to body top + 43.2, ending above the index line at top + 50; the lower group starts
            // 8 pixels below the line.
            const auto y = half == 0 ? body.getY() + 8.0f + (float) i * 4.4f : line + 8.0f + (float) i * 4.4f;
            g.setColour (Colours::white.withAlpha (0.13f));
            g.drawLine (body.getX() + 6.0f, y, body.getRight() - 6.0f, y, 1.0f);
            g.setColour (Colours::black.withAlpha (0.45f));
            g.drawLine (body.getX() + 6.0f, y + 1.2f, body.getRight() - 6.0f, y + 1.2f, 1.0f);
        }
    }

    // Index line.
    g.setColour (Colours::black.withAlpha (0.6f));
    // A dark band 6.5 pixels high is drawn first, then a 4-pixel light line on top, leaving a dark
    // edge around the index line.
    g.fillRect (body.getX() + 2.0f, line - 3.0f, body.getWidth() - 4.0f, 6.5f);
    g.setColour (Colour (0xfff4f1e6));
    g.fillRect (body.getX() + 2.0f, line - 2.0f, body.getWidth() - 4.0f, 4.0f);

    g.setColour (Colours::white.withAlpha (0.2f));
    g.drawLine (body.getX() + 5.0f, body.getY() + 1.2f, body.getRight() - 5.0f, body.getY() + 1.2f, 1.2f);
    g.setColour (Colours::black);
    g.strokePath (shape, PathStrokeType (1.0f));
}

Entry faderLabel (const char* file, const char* text)
{
    // Each label image is 58 × 114 with two 57-pixel cells; cell 1 is the lit state.
    return { file, 58, 114, 2, [=] (Graphics& g, int cell, Rectangle<float> area)
             {
                 // A fixed 44 × 30 chip moved to the cell centre, so the label sits in the middle
                 // whatever the cell height.
                 const auto chip = Rectangle<float> (7.0f, 0.0f, 44.0f, 30.0f).withCentre (area.getCentre());
                 Path p;
                 p.addRoundedRectangle (chip, 5.0f);
                 g.setColour (Colour (0xf0101112));
                 g.fillPath (p);
                 g.setColour (Colours::white.withAlpha (0.12f));
                 g.strokePath (p, PathStrokeType (1.0f));
                 if (cell == 1)
                     glowLegend (g, text, chip, Colour (0xffffd089), amberGlow, 20.0f, 7);
                 else
                     legend (g, text, chip, Colour (0xff5d6066), 20.0f);
             } };
}

// ---------------------------------------------------------------------------
// Needles: a thin needle with a counterweight, pivot below the cell.

Entry needleStrip (const char* file, Colour colour)
{
    // One 278 × 225 frame per needle position; frame count comes from the layout, so it stays in
    // step with the meter code.
    return { file, 278, 225 * layout::meterNeedleFrames, layout::meterNeedleFrames, [=] (Graphics& g, int cell, Rectangle<float>)
             {
                 // Frame i maps to position i / (frames − 1), so the first frame is position 0 and
                 // the last is exactly 1.
                 const auto angle = layout::meterAngleForPosition ((float) cell / (float) (layout::meterNeedleFrames - 1));
                 const Point<float> pivot { layout::meterPivotX, layout::meterPivotY };
                 const auto s = std::sin (angle), k = -std::cos (angle);
                 Path needle;
                 // The needle starts 95 pixels out from the pivot and ends 14 pixels past the
                 // scale radius, so it crosses the printed scale.
                 needle.startNewSubPath (pivot.x + s * 95.0f, pivot.y + k * 95.0f);
                 needle.lineTo (pivot.x + s * (layout::meterScaleRadius + 14.0f), pivot.y + k * (layout::meterScaleRadius + 14.0f));
                 Path stroke;
                 PathStrokeType (2.6f, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (stroke, needle);
                 // The shadow is cast from the stroked needle, so it has the needle's width and
                 // falls (3, 4) pixels down and to the right.
                 softShadow (g, stroke, Colours::black.withAlpha (0.85f), 4, { 3, 4 });
                 g.setColour (colour);
                 g.fillPath (stroke);
                 // Thinner, brighter core for a crisp tip.
                 Path core;
                 // A 1-pixel stroke of the same line in a brighter colour is drawn over the
                 // 2.6-pixel body.
                 PathStrokeType (1.0f).createStrokedPath (core, needle);
                 g.setColour (colour.brighter (0.6f));
                 g.fillPath (core);
             } };
}

// ---------------------------------------------------------------------------
// Gain-reduction lamp

void jewelLamp (Graphics& g, Point<float> c, float r, float brightness)
{
    Path bezel;
    bezel.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    softShadow (g, bezel, Colours::black.withAlpha (0.7f), (int) (r * 0.2f), { 1, (int) (r * 0.1f) });
    // brightness runs from 0 to 1; the red glow is only drawn when it is positive and grows in
    // alpha with it.
    if (brightness > 0.0f)
        glow (g, bezel, Colour (0xffff3010).withAlpha (0.7f * brightness), (int) (r * 0.45f));
    g.setGradientFill (ColourGradient (Colour (0xffe6e6e4), c.x - r, c.y - r, Colour (0xff3b3d41), c.x + r, c.y + r, false));
    g.fillPath (bezel);
    const auto lr = r * 0.74f;
    // The lens colour moves from a deep red at 0 to a bright red at 1. Higher brightness also
    // brightens the centre, lowers its saturation and lightens the dark edge.
    const auto base = Colour (0xff4a0804).interpolatedWith (Colour (0xffff3a12), brightness);
    ColourGradient lens (base.brighter (0.3f + brightness).withMultipliedSaturation (1.0f - 0.4f * brightness), c.x - lr * 0.2f, c.y - lr * 0.25f,
                         base.darker (0.7f - 0.4f * brightness), c.x + lr, c.y + lr, true);
    g.setGradientFill (lens);
    g.fillEllipse (c.x - lr, c.y - lr, 2 * lr, 2 * lr);
    // Facets of the jewel.
    for (int i = 0; i < 12; ++i)
    {
        // Twelve facet lines from the centre to the lens edge, every 30 degrees, that get stronger
        // as brightness rises.
        const auto a = MathConstants<float>::twoPi * (float) i / 12.0f;
        g.setColour (Colours::white.withAlpha (0.06f + 0.06f * brightness));
        g.drawLine (c.x, c.y, c.x + std::sin (a) * lr, c.y - std::cos (a) * lr, 1.0f);
    }
    g.setColour (Colours::white.withAlpha (0.55f));
    // A fixed white spot in the upper left of the lens at every brightness.
    g.fillEllipse (c.x - lr * 0.55f, c.y - lr * 0.62f, lr * 0.5f, lr * 0.32f);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.drawEllipse (c.x - lr, c.y - lr, 2 * lr, 2 * lr, 1.4f);
}

// ---------------------------------------------------------------------------
// Hammer of the punch control in four strengths.

void hammer (Graphics& g, Rectangle<float> a, int strength)
{
    // Strength 0 draws an unlit key; any higher strength lights it.
    keyCap (g, a, strength > 0, amber);
    // The hammer sits 6 pixels left of centre to leave room for the strength bars on its right.
    const auto c = a.getCentre().translated (-6.0f, 0.0f);
    Path h;
    h.addRoundedRectangle (c.x - 9.0f, c.y - 9.0f, 18.0f, 8.0f, 1.5f);
    h.addRectangle (c.x - 1.5f, c.y - 1.0f, 3.0f, 12.0f);
    g.setColour (strength > 0 ? amber.brighter (0.3f) : legendOff);
    // The head and handle are built upright and then tilted by −0.5 radians about the centre.
    g.fillPath (h, AffineTransform::rotation (-0.5f, c.x, c.y));
    for (int i = 0; i < 3; ++i)
    {
        // Bars with an index below strength are lit, so strength 2 lights the first two of the
        // three.
        g.setColour (i < strength ? amber.brighter (0.3f) : legendOff.withAlpha (0.35f));
        const auto x = c.x + 13.0f + (float) i * 5.0f;
        // Each bar is 10 pixels tall, 5 pixels right of the last and 3 pixels higher, so the bars
        // climb like a level meter.
        g.drawLine (x, c.y + 5.0f - (float) i * 3.0f, x, c.y - 5.0f - (float) i * 3.0f, 2.0f);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Dog faces, shared with the panel's flash icons.

static Path scaledToArea (Path p, Rectangle<float> area)
{
    // p is drawn in a 100 x 100 box.
    const auto s = juce::jmin (area.getWidth(), area.getHeight()) / 100.0f;
    // Uniform scale by the shorter side over 100, then centred in the area. For an 80 × 60 area s
    // = 0.6, and the 60 × 60 drawing is centred with 10 pixels spare on each side.
    p.applyTransform (AffineTransform::scale (s).translated (area.getCentreX() - 50.0f * s, area.getCentreY() - 50.0f * s));
    return p;
}

void dogFaceTerrier (Graphics& g, Rectangle<float> area, Colour colour, float stroke)
{
    // The outline is stroked in the caller's colour and width, while the eyes and nose in solid
    // are filled, so they stay solid at any stroke width.
    Path outline;
    outline.startNewSubPath (30, 26);
    outline.lineTo (70, 26);
    outline.lineTo (84, 10);
    outline.lineTo (86, 38);
    outline.lineTo (78, 40);
    outline.lineTo (76, 68);
    outline.quadraticTo (72, 90, 50, 94);
    outline.quadraticTo (28, 90, 24, 68);
    outline.lineTo (22, 40);
    outline.lineTo (14, 38);
    outline.lineTo (16, 10);
    outline.closeSubPath();
    // Brows and beard.
    outline.startNewSubPath (32, 42);
    outline.lineTo (45, 45);
    outline.startNewSubPath (68, 42);
    outline.lineTo (55, 45);
    outline.startNewSubPath (50, 72);
    outline.lineTo (50, 80);
    outline.startNewSubPath (38, 76);
    outline.quadraticTo (44, 84, 50, 80);
    outline.quadraticTo (56, 84, 62, 76);

    Path solid;
    solid.addEllipse (37, 49, 7, 7);
    solid.addEllipse (56, 49, 7, 7);
    solid.addEllipse (43, 62, 14, 10);

    g.setColour (colour);
    // Both paths are scaled with the same transform, so the stroked outline and the filled
    // features stay aligned.
    g.strokePath (scaledToArea (outline, area), PathStrokeType (stroke, PathStrokeType::curved, PathStrokeType::rounded));
    g.fillPath (scaledToArea (solid, area));
}

void dogFaceFloppy (Graphics& g, Rectangle<float> area, Colour colour, float stroke)
{
    Path outline;
    // A closed oval head with two open ear curves hanging from its upper corners; the left and
    // right ears mirror each other about x = 50.
    outline.addEllipse (27, 18, 46, 60);
    outline.startNewSubPath (33, 26);
    outline.cubicTo (14, 24, 8, 62, 18, 78);
    outline.cubicTo (24, 84, 30, 72, 30, 58);
    outline.startNewSubPath (67, 26);
    outline.cubicTo (86, 24, 92, 62, 82, 78);
    outline.cubicTo (76, 84, 70, 72, 70, 58);
    outline.startNewSubPath (50, 68);
    outline.lineTo (50, 73);
    outline.startNewSubPath (42, 72);
    outline.quadraticTo (50, 80, 58, 72);

    Path solid;
    solid.addEllipse (38, 43, 7, 7);
    solid.addEllipse (55, 43, 7, 7);
    solid.addEllipse (43, 59, 14, 10);
    // The extra filled ellipse under the mouth is drawn as a solid shape, not a stroke.
    solid.addEllipse (46, 78, 8, 9);

    g.setColour (colour);
    g.strokePath (scaledToArea (outline, area), PathStrokeType (stroke, PathStrokeType::curved, PathStrokeType::rounded));
    g.fillPath (scaledToArea (solid, area));
}

Image render (const Entry& e)
{
    // Creates a transparent ARGB image of the full entry size, cleared to transparent.
    Image image (Image::ARGB, e.width, e.height, true);
    Graphics g (image);
    // Integer cell height: for a 168-pixel image with 2 cells each cell is 84 pixels.
    const auto cellH = e.height / e.cells;
    for (int i = 0; i < e.cells; ++i)
    {
        // The saved state is restored at the end of each pass, so the clip and origin of one cell
        // never carry over into the next.
        Graphics::ScopedSaveState state (g);
        // Clipping to the cell keeps shadows and glows from spilling into the neighbouring cells
        // of the strip.
        g.reduceClipRegion (0, i * cellH, e.width, cellH);
        g.setOrigin (0, i * cellH);
        // After setOrigin the painter draws in cell coordinates: the area always starts at 0, 0
        // and is one cell tall.
        e.paint (g, i, Rectangle<float> (0.0f, 0.0f, (float) e.width, (float) cellH));
    }
    return image;
}

std::vector<Entry> controlPictures()
{
    std::vector<Entry> list;
    // Entries are kept in the order they are added.
    auto add = [&] (Entry e) { list.push_back (std::move (e)); };

    // Rotary knobs.
    KnobLook comp { Colour (0xff1e1f22), Colour (0xff808285) };
    // The compressor knob gets a larger cap, a line on the skirt as well as the cap, and 72 knurls
    // instead of the default 60.
    comp.capRatio = 0.8f;
    comp.pointerOnSkirt = true;
    comp.knurls = 72;
    // 141 frames map frame i to knob position i / 140, so frame 0 is position 0 and frame 140 is
    // position 1.
    add (knobStrip ("KNB_COMP.png", 174, 164, 141, { 87.0f, 82.0f }, 60.0f, comp,
                    [] (int i) { return layout::knobAngle ((float) i / 140.0f); }));

    KnobLook input { Colour (0xffe8701e), Colour (0xff808285) };
    input.pointer = Colour (0xfffdf6ea);
    add (knobStrip ("KNB_INPUT.png", 111, 111, 141, { 55.5f, 55.5f }, 37.0f, input,
                    [] (int i) { return layout::knobAngle ((float) i / 140.0f); }));
    KnobLook drive { Colour (0xffc9232b), Colour (0xff808285) };
    add (knobStrip ("KNB_DRIVE.png", 111, 111, 141, { 55.5f, 55.5f }, 37.0f, drive,
                    [] (int i) { return layout::knobAngle ((float) i / 140.0f); }));
    KnobLook freq { Colour (0xff2f6fd6), Colour (0xff808285) };
    freq.capRatio = 0.76f;
    // The stepped knobs have one frame per step: 7 for frequency and 11 for gain, each aimed at
    // its printed legend.
    add (knobStrip ("KNB_EQ_freq.png", 111, 111, 7, { 55.5f, 55.5f }, 35.0f, freq, [] (int i) { return freqStepAngle (i); }));
    KnobLook gain { Colour (0xff1f3b7c), Colour (0xff808285) };
    gain.capRatio = 0.76f;
    add (knobStrip ("KNB_EQ_gain.png", 111, 111, 11, { 55.5f, 55.5f }, 35.0f, gain, [] (int i) { return gainStepAngle (i); }));

    // Trim screw: a slotted screw in a recessed collar.
    add ({ "KNB_SCRW.png", 90, 34 * 140, 140, [] (Graphics& g, int cell, Rectangle<float>)
           {
               const Point<float> c { 45.0f, 17.0f };
               g.setColour (Colours::black.withAlpha (0.75f));
               g.fillEllipse (c.x - 16.0f, c.y - 16.0f, 32.0f, 32.0f);
               g.setGradientFill (ColourGradient (Colour (0xfff0e6c8), c.x - 12, c.y - 12, Colour (0xff6b5a35), c.x + 12, c.y + 12, false));
               g.fillEllipse (c.x - 13.0f, c.y - 13.0f, 26.0f, 26.0f);
               // 140 frames sweep the slot from −135 to +135 degrees; frame 139 reaches exactly
               // +135.
               const auto a = juce::degreesToRadians (-135.0f + 270.0f * (float) cell / 139.0f);
               const auto s = std::sin (a), k = -std::cos (a);
               g.setColour (Colour (0xff1b1306));
               // The slot is drawn through the centre from one side to the other, so only the
               // index dot shows which end points.
               g.drawLine (c.x - s * 11.0f, c.y - k * 11.0f, c.x + s * 11.0f, c.y + k * 11.0f, 3.2f);
               g.setColour (Colours::white.withAlpha (0.35f));
               // A thin white line offset (0.8, 1.2) pixels from the slot gives it a lit lower
               // edge.
               g.drawLine (c.x - s * 11.0f + 0.8f, c.y - k * 11.0f + 1.2f, c.x + s * 11.0f + 0.8f, c.y + k * 11.0f + 1.2f, 0.8f);
               // Index dot at the slot's pointing end.
               g.setColour (Colour (0xffff4a1c));
               g.fillEllipse (c.x + s * 8.0f - 2.0f, c.y + k * 8.0f - 2.0f, 4.0f, 4.0f);
           } });

    // Fader cap and scale labels.
    add ({ "FADER.png", 188, 194, 1, [] (Graphics& g, int, Rectangle<float>) { faderCap (g); } });
    // Every fader label uses the same 58 × 114 two-state layout; only the text differs.
    add (faderLabel ("FADER_val_0.png", "0"));
    add (faderLabel ("FADER_val_1.png", "1"));
    add (faderLabel ("FADER_val_3.png", "3"));
    add (faderLabel ("FADER_val_6.png", "6"));
    add (faderLabel ("FADER_val_9.png", "9"));
    add (faderLabel ("FADER_val_12.png", "12"));
    add (faderLabel ("FADER_val_30.png", "30"));
    add (faderLabel ("FADER_val_60.png", "60"));

    // Levers: frame 0 down, the last frame up.
    const auto up = 0.0f, down = MathConstants<float>::pi, left = -MathConstants<float>::halfPi;
    // Angles are listed in frame order, so frame 0 shows the lever down and the last frame shows
    // it up.
    add (leverStrip ("BTN_toggle_switch_CH.png", 94, 167, { 47.0f, 72.0f }, 23.0f, { down, up }));
    add (leverStrip ("BTN_toggle_switch_EQ_L.png", 94, 154, { 47.0f, 62.0f }, 21.0f, { down, up }));
    add (leverStrip ("BTN_toggle_switch_EQ_H.png", 94, 154, { 47.0f, 62.0f }, 21.0f, { down, up }));
    // The three-way lever adds a middle frame pointing left: at −π/2 the shaft's far end sits at x
    // = p.x − length.
    add (leverStrip ("BTN_toggle_switch_EQ_X.png", 120, 157, { 73.0f, 73.0f }, 24.0f, { down, left, up }));
    add (leverStrip ("KNB_toggle_switch.png", 94, 122, { 47.0f, 61.0f }, 24.0f, { down, up }));

    // Chicken-head selectors.
    const auto analogMarks = [] (Graphics& g)
    {
        // The two mark badges sit left and right of the knob; the right badge starts 4 pixels
        // above the cell top and is clipped there by render.
        const Rectangle<float> zero { 6.0f, 0.0f, 70.0f, 75.0f }, one { 121.0f, -4.0f, 77.0f, 77.0f };
        markBadge (g, zero);
        markBadge (g, one);
        // The dog faces are inset 14 pixels inside their badges and drawn in the same warm grey as
        // the OFF and ON legends.
        dogFaceTerrier (g, zero.reduced (14.0f), Colour (0xffc8c5bc), 2.6f);
        dogFaceFloppy (g, one.reduced (14.0f), Colour (0xffc8c5bc), 2.6f);
    };
    const auto tlaMarks = [] (Graphics& g)
    {
        const Rectangle<float> off { 12.0f, 7.0f, 68.0f, 57.0f }, on { 128.0f, 7.0f, 60.0f, 57.0f };
        markBadge (g, off);
        markBadge (g, on);
        legend (g, "OFF", off, Colour (0xffc8c5bc), 15.0f);
        legend (g, "ON", on, Colour (0xffc8c5bc), 15.0f);
    };
    // The strips share one size and centre and differ only in how far the pointer swings and in
    // the marks; KNB_COLOR.png is smaller and has no marks.
    add (selectorStrip ("KNB_COLOR_analog.png", 205, 263, { 102.5f, 140.0f }, 50.0f, juce::degreesToRadians (31.0f), analogMarks));
    add (selectorStrip ("KNB_COLOR_lineamp.png", 205, 263, { 102.5f, 140.0f }, 50.0f, juce::degreesToRadians (29.0f), tlaMarks));
    add (selectorStrip ("KNB_COLOR.png", 187, 203, { 93.5f, 108.0f }, 46.0f, juce::degreesToRadians (30.0f), nullptr));

    // Stepped legends of the top rail.
    const auto steps = [&] (const char* file, int w, StringArray texts, float height)
    {
        // One 38-pixel cell per text; every cell is drawn as a lit key, so the image only changes
        // its legend.
        add ({ file, w, 38 * texts.size(), texts.size(), [=] (Graphics& g, int cell, Rectangle<float> a)
               {
                   keyCap (g, a, true, amber);
                   // The legend is inset 3 pixels inside the cap.
                   glowLegend (g, texts[cell], a.reduced (3.0f), amber.brighter (0.4f), amberGlow, height, 5);
               } });
    };
    steps ("ICON_AMP_MOD.png", 76, { "MOD1", "MOD2", "MOD3" }, 14.0f);
    steps ("ICON_05_os_type.png", 77, { "VINTG", "INTEL", "HD" }, 13.0f);
    steps ("ICON_EQComp_Pos.png", 100, { utf8 ("C \xe2\x96\xb8 EQ"), utf8 ("EQ \xe2\x96\xb8 C") }, 14.0f);
    steps ("ICON_15_TLA.png", 69, { "TLA1", "TLA2", "TLA3" }, 14.0f);
    // Four 38-pixel cells; the cell index is passed to hammer as the strength, 0 to 3.
    add ({ "KNB_Punch.png", 58, 152, 4, [] (Graphics& g, int cell, Rectangle<float> a) { hammer (g, a, cell); } });

    // Filter cells.
    add (filterCell ("BTN_filter_HI_5K.png", "5K", 168, true));
    add (filterCell ("BTN_filter_HI_10K.png", "10K", 168, true));
    add (filterCell ("BTN_filter_HI_15K.png", "15K", 200, true));
    add (filterCell ("BTN_filter_HI_20K.png", "20K", 200, true));
    add (filterCell ("BTN_filter_HI_800.png", "800", 168, true));
    add (filterCell ("BTN_filter_HI_3K.png", "3K", 168, true));
    add (filterCell ("BTN_filter_HI_8K.png", "8K", 200, true));
    add (filterCell ("BTN_filter_HI_12.5K.png", "12.5K", 168, true));
    add (filterCell ("BTN_filter_LO_20.png", "20", 168, false));
    add (filterCell ("BTN_filter_LO_40.png", "40", 168, false));
    add (filterCell ("BTN_filter_LO_70.png", "70", 200, false));
    add (filterCell ("BTN_filter_LO_90.png", "90", 200, false));
    add (filterCell ("BTN_filter_LO_50.png", "50", 168, false));
    add (filterCell ("BTN_filter_LO_80.png", "80", 200, false));
    add (filterCell ("BTN_filter_LO_120.png", "120", 200, false));
    add (filterCell ("BTN_filter_LO_125.png", "125", 200, false));

    // Lamp push buttons.
    add (pushButton ("BTN_push_IN.png", Colour (0xffffd21f)));
    add (pushButton ("BTN_push_SC.png", Colour (0xffff3324)));
    add (pushButton ("BTN_push_RATIO.png", Colour (0xff3ee05a)));

    // Key caps of the top rail and the preset bar.
    add (twoState ("ICON_01_bypass.png", 60, 76, keyLegend ("BYPASS", red, 12.5f)));
    add (twoState ("ICON_02_phase.png", 58, 76, keyPath (phaseSymbol, amber, false)));
    add (twoState ("ICON_03_delta.png", 58, 76, keyLegend (utf8 ("\xce\x94"), amber, 19.0f)));
    add (twoState ("ICON_04_os.png", 60, 76, keyLegend ("OS", amber, 15.0f)));
    add (twoState ("ICON_06_save.png", 70, 76, keyLegend ("SAVE", amber, 14.0f)));
    add (twoState ("ICON_10_save_as.png", 70, 76, keyLegend ("SAVE AS", amber, 12.0f)));
    add (twoState ("ICON_07_arrow_LEFT.png", 22, 76, keyPath ([] (Rectangle<float> a) { return arrowSymbol (a, true); }, amber, true)));
    add (twoState ("ICON_09_arrow_RIGHT.png", 22, 76, keyPath ([] (Rectangle<float> a) { return arrowSymbol (a, false); }, amber, true)));
    add (twoState ("ICON_07_MOD.png", 65, 76, keyLegend ("MOD", amber, 14.0f)));
    add (twoState ("ICON_20_WIDENER.png", 58, 76, keyLegend ("WIDE", amber, 13.0f)));
    // Here the two states show different words and colours: the unlit cell shows one legend in a
    // warm tint and the lit cell another legend glowing cyan.
    add (twoState ("ICON_29_theme.png", 96, 38 * 2, [] (Graphics& g, Rectangle<float> a, bool lit)
                   {
                       keyCap (g, a, lit, cyan);
                       if (lit)
                           glowLegend (g, "UI NEW", a.reduced (4.0f), cyan.brighter (0.4f), cyan.withAlpha (0.7f), 14.0f, 6);
                       else
                           legend (g, "UI OLD", a.reduced (4.0f), Colour (0xffc9b68e), 14.0f);
                   }));
    add (twoState ("ICON_11_state_switch.png", 96, 76, [] (Graphics& g, Rectangle<float> a, bool b)
                   {
                       // The cap itself is never lit; the state only chooses which half's letter
                       // glows.
                       keyCap (g, a, false, amber);
                       const auto leftHalf = a.withTrimmedRight (a.getWidth() * 0.5f), rightHalf = a.withTrimmedLeft (a.getWidth() * 0.5f);
                       g.setColour (Colours::black.withAlpha (0.6f));
                       // A thin dark divider between the two halves, 8 pixels short of the cap's
                       // top and bottom.
                       g.drawLine (a.getCentreX(), a.getY() + 8, a.getCentreX(), a.getBottom() - 8, 1.0f);
                       if (b)
                       {
                           legend (g, "A", leftHalf, legendOff.withAlpha (0.7f), 17.0f);
                           glowLegend (g, "B", rightHalf, amber.brighter (0.4f), amberGlow, 18.0f, 6);
                       }
                       else
                       {
                           glowLegend (g, "A", leftHalf, amber.brighter (0.4f), amberGlow, 18.0f, 6);
                           legend (g, "B", rightHalf, legendOff.withAlpha (0.7f), 17.0f);
                       }
                   }));
    add ({ "ICON_12_state_copy.png", 64, 152, 4, [] (Graphics& g, int cell, Rectangle<float> a)
           {
               // Four 38-pixel cells: cells 0 and 1 show the first legend, cells 2 and 3 the
               // second, and odd cells are lit.
               const auto lit = (cell % 2) == 1;
               const auto text = cell < 2 ? utf8 ("A\xe2\x96\xb8" "B") : utf8 ("B\xe2\x96\xb8" "A");
               keyCap (g, a, lit, amber);
               if (lit)
                   glowLegend (g, text, a.reduced (4.0f), amber.brighter (0.4f), amberGlow, 15.0f, 6);
               else
                   legend (g, text, a.reduced (4.0f), legendOff, 15.0f);
           } });
    add (twoState ("ICON_13_menu.png", 62, 76, keyPath (menuSymbol, amber, false)));
    add (twoState ("ICON_Close_BTN.png", 58, 76, keyPath (closeSymbol, amber, false)));
    add (twoState ("ICON_21_smoothing.png", 48, 76, keyPath (waveSymbol, amber, false)));
    add (twoState ("ICON_Punch.png", 60, 76, keyLegend ("PUNCH", amber, 12.0f)));
    add (twoState ("BTN_meter_mode.png", 58, 76, keyLegend ("RMS", amber, 13.0f)));
    add (twoState ("BTN_lock_LR.png", 49, 60, keyPath (linkSymbol, amber, false)));
    add (twoState ("BTN_METER_POS.png", 80, 66, [] (Graphics& g, Rectangle<float> a, bool lit)
                   {
                       // The pill has a fixed place in the cell and ignores the area it is given;
                       // the lit state shows a longer legend than the unlit one.
                       const auto pill = Rectangle<float> (12.0f, 4.0f, 66.0f, 25.0f);
                       Path p;
                       p.addRoundedRectangle (pill, 12.0f);
                       softShadow (g, p, Colours::black.withAlpha (0.7f), 3, { 0, 1 });
                       g.setGradientFill (ColourGradient (lit ? Colour (0xff3b2c16) : Colour (0xff303236), 0, pill.getY(),
                                                          lit ? Colour (0xff1a1208) : Colour (0xff151618), 0, pill.getBottom(), false));
                       g.fillPath (p);
                       g.setColour (lit ? amber.withAlpha (0.8f) : Colours::white.withAlpha (0.15f));
                       g.strokePath (p, PathStrokeType (1.0f));
                       if (lit)
                           glowLegend (g, "RAW + IN", pill, amber.brighter (0.4f), amberGlow, 12.0f, 5);
                       else
                           legend (g, "RAW", pill, Colour (0xffb5b8be), 12.0f);
                       ignoreUnused (a);
                   }));
    const auto sButton = [] (bool dark)
    {
        return [dark] (Graphics& g, Rectangle<float> a, bool lit)
        {
            // Corner tab: only the lower right triangle is sensitive.
            Path tab;
            // The triangle takes the right edge and the bottom edge of the cell, 1 pixel inside
            // it, and is closed along the diagonal.
            tab.startNewSubPath (a.getRight() - 1.0f, a.getY() + 1.0f);
            tab.lineTo (a.getRight() - 1.0f, a.getBottom() - 1.0f);
            tab.lineTo (a.getX() + 1.0f, a.getBottom() - 1.0f);
            tab.closeSubPath();
            // Rounds the triangle's corners with a 3-pixel radius.
            tab = tab.createPathWithRoundedCorners (3.0f);
            // The dark variant only darkens the upper-right end of the gradient; both variants end
            // in the same near-black.
            g.setGradientFill (ColourGradient (dark ? Colour (0xff202124) : Colour (0xff44474c), a.getRight(), a.getY(),
                                               Colour (0xff111214), a.getX(), a.getBottom(), false));
            g.fillPath (tab);
            // The letter sits in the part of the cell that is right of 55% of its width and below
            // 30% of its height.
            if (lit)
                glowLegend (g, "S", a.withTrimmedLeft (a.getWidth() * 0.55f).withTrimmedTop (a.getHeight() * 0.3f), amber.brighter (0.4f), amberGlow, 14.0f, 5);
            else
                legend (g, "S", a.withTrimmedLeft (a.getWidth() * 0.55f).withTrimmedTop (a.getHeight() * 0.3f), dark ? Colour (0xff5c5f64) : legendOff, 14.0f);
            for (int i = 0; i < 3; ++i)
            {
                g.setColour (Colours::white.withAlpha (0.18f));
                const auto d = 6.0f + 4.0f * (float) i;
                // Three short diagonal grip lines across the corner, starting 6, 10 and 14 pixels
                // from the corner.
                g.drawLine (a.getRight() - d, a.getBottom() - 2.0f, a.getRight() - 2.0f, a.getBottom() - d, 1.0f);
            }
        };
    };
    add (twoState ("S_button.png", 50, 48, sButton (false)));
    add (twoState ("S_button_DRK.png", 50, 48, sButton (true)));

    // Panel marks, dim and lit.
    add (twoState ("ICN_bell.png", 35, 74, curveMark (bellCurve)));
    add (twoState ("ICN_shelf_LO.png", 38, 62, curveMark ([] (Rectangle<float> a) { return shelfCurve (a, true); })));
    add (twoState ("ICN_shelf_HI.png", 37, 62, curveMark ([] (Rectangle<float> a) { return shelfCurve (a, false); })));
    // The dog marks reuse the shared faces with a 3-pixel stroke, inset 6 pixels.
    add (twoState ("ICN_dog1.png", 70, 150, markPainter ([] (Graphics& g, Rectangle<float> a, Colour c) { dogFaceTerrier (g, a.reduced (6.0f), c, 3.0f); })));
    add (twoState ("ICN_dog2.png", 77, 148, markPainter ([] (Graphics& g, Rectangle<float> a, Colour c) { dogFaceFloppy (g, a.reduced (6.0f), c, 3.0f); })));
    add (twoState ("ICN_ampON.png", 60, 114, textMark ("ON", 20.0f)));
    add (twoState ("ICN_ampOFF.png", 68, 114, textMark ("OFF", 20.0f)));
    add (twoState ("ICN_ch2.png", 56, 90, textMark ("2 CH", 17.0f)));
    add (twoState ("ICN_ch8.png", 56, 90, textMark ("8 CH", 17.0f)));

    // Flash icons: the lit marks alone.
    const auto flash = [&] (const char* file, int w, int h, std::function<void (Graphics&, Rectangle<float>, Colour)> draw)
    {
        // A single-cell image drawn by markPainter with lit always true, so a flash icon matches
        // the lit cell of its panel mark.
        add ({ file, w, h, 1, [draw] (Graphics& g, int, Rectangle<float> a) { markPainter (draw) (g, a, true); } });
    };
    flash ("ICN_flash_savDog.png", 70, 75, [] (Graphics& g, Rectangle<float> a, Colour c) { dogFaceTerrier (g, a.reduced (14.0f), c, 3.0f); });
    flash ("ICN_flash_lattedog.png", 77, 77, [] (Graphics& g, Rectangle<float> a, Colour c) { dogFaceFloppy (g, a.reduced (14.0f), c, 3.0f); });
    flash ("ICN_flash_ampON.png", 60, 57, [] (Graphics& g, Rectangle<float> a, Colour c) { legend (g, "ON", a, c, 15.0f); });
    flash ("ICN_flash_ampOFF.png", 68, 57, [] (Graphics& g, Rectangle<float> a, Colour c) { legend (g, "OFF", a, c, 15.0f); });
    // The summing flashes light over printed legends: a small lit window
    // covers the legend so that the flash reads the same on both themes.
    const auto window = [&] (const char* file, const char* text)
    {
        // Each window is a dark rounded pane inset 2 pixels at the sides and 7 at the top and
        // bottom, outlined in amber, with a glowing legend on it.
        add ({ file, 56, 45, 1, [text] (Graphics& g, int, Rectangle<float> a)
               {
                   const auto pane = a.reduced (2.0f, 7.0f);
                   Path p;
                   p.addRoundedRectangle (pane, 6.0f);
                   softShadow (g, p, Colours::black.withAlpha (0.6f), 3, { 0, 1 });
                   g.setColour (Colour (0xf0141516));
                   g.fillPath (p);
                   g.setColour (amber.withAlpha (0.7f));
                   g.strokePath (p, PathStrokeType (1.2f));
                   glowLegend (g, text, pane, amber.brighter (0.4f), amberGlow, 15.0f, 6);
               } });
    };
    window ("ICN_flash_x2.png", "2 CH");
    window ("ICN_flash_x8.png", "8 CH");

    // A single-cell label drawn in the unlit legend colour.
    add ({ "ICON_03_dual_mono.png", 54, 18, 1, [] (Graphics& g, int, Rectangle<float> a)
           { legend (g, "DUAL MONO", a, legendOff, 10.0f); } });

    // Meters and lamps.
    add (needleStrip ("METER_needle_IN.png", Colour (0xfff4f4f0)));
    add (needleStrip ("METER_needle_OUT.png", Colour (0xffff2d1e)));
    // Two 87-pixel cells: cell 0 is off at brightness 0 and cell 1 fully on at 1.
    add ({ "GR_LED.png", 87, 174, 2, [] (Graphics& g, int cell, Rectangle<float> a)
           { jewelLamp (g, a.getCentre(), 34.0f, cell == 1 ? 1.0f : 0.0f); } });
    // Thirty 68-pixel cells: cell i has brightness i / 29, so cell 0 is off and cell 29 is fully
    // lit.
    add ({ "LED_GR.png", 68, 2040, 30, [] (Graphics& g, int cell, Rectangle<float> a)
           { jewelLamp (g, a.getCentre(), 26.0f, (float) cell / 29.0f); } });
    add ({ "GR_DISPLAY.png", 132, 38, 1, [] (Graphics& g, int, Rectangle<float> a)
           {
               // The face is inset 1.5 pixels at the sides and 2 at the top and bottom, with a
               // faint light line along its lower edge.
               const auto face = a.reduced (1.5f, 2.0f);
               Path p;
               p.addRoundedRectangle (face, 5.0f);
               g.setGradientFill (ColourGradient (Colour (0xff1a0705), 0, face.getY(), Colour (0xff090202), 0, face.getBottom(), false));
               g.fillPath (p);
               g.setColour (Colours::black);
               g.strokePath (p, PathStrokeType (1.5f));
               g.setColour (Colours::white.withAlpha (0.1f));
               g.drawLine (face.getX() + 4, face.getBottom() - 0.5f, face.getRight() - 4, face.getBottom() - 0.5f, 1.0f);
               // The left legend takes the first 27% of the width and the right one the last 18%,
               // leaving the middle of the display empty.
               legend (g, "GR", a.withWidth (a.getWidth() * 0.27f).withTrimmedLeft (3.0f), Colour (0xff9a3a30), 14.0f);
               legend (g, "dB", a.withTrimmedLeft (a.getWidth() * 0.82f).withTrimmedRight (3.0f), Colour (0xff9a3a30), 13.0f, Justification::centred, false);
           } });

    return list;
}
} // namespace art
