/*
 * Implements the drawing helpers of the art namespace: text legends, shadows and glows, and
 * painters for knobs, chicken-head selectors, toggle levers, screws, key caps and lamp buttons.
 * Every text helper first turns its string into a filled Path through textPath, so glows and
 * shadows blur the glyph outlines rather than a bounding box. Each control painter draws back to
 * front: a DropShadow of the outline, then gradient fills, rims and highlights over it. Angles
 * follow one rule: a point at distance d and angle a sits at (sin a · d, −cos a · d), so 0 is
 * straight up and positive angles turn clockwise on the y-down canvas. The helpers change the
 * caller's colour or gradient fill and do not restore it.
 */
#include "ArtKit.h"

namespace art
{
// Builds the legend face at the given height, bold or plain, and narrows it with horizontalScale;
// the header's default of 0.88 draws glyphs at 88% of their normal width.
Font legendFont (float height, bool bold, float horizontalScale)
{
    // DejaVu ships with every fontconfig set-up of the build machines; the
    // framework falls back to its default sans-serif face when it is missing.
    return Font ("DejaVu Sans", height, bold ? Font::bold : Font::plain).withHorizontalScale (horizontalScale);
}

// Lays the text out on one line inside area with the given justification, then merges every glyph
// outline into one Path. The final 1.0f lets the layout squeeze the text no further than the
// font's own horizontal scale.
Path textPath (const String& text, const Font& font, Rectangle<float> area, Justification justification)
{
    GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1, 1.0f);
    Path p;
    glyphs.createPath (p);
    return p;
}

void legend (Graphics& g, const String& text, Rectangle<float> area, Colour colour, float height,
             Justification justification, bool bold, float horizontalScale)
{
    g.setColour (colour);
    // The glyphs are filled as a path rather than drawn with drawText, so the legend has the same
    // outline that glowLegend and engravedLegend blur or offset.
    g.fillPath (textPath (text, legendFont (height, bold, horizontalScale), area, justification));
}

void softShadow (Graphics& g, const Path& shape, Colour colour, int radius, Point<int> offset)
{
    // Draws a blurred copy of shape in colour, shifted by offset pixels; radius sets the blur
    // width. Only the shadow is drawn, never the shape itself.
    DropShadow (colour, radius, offset).drawForPath (g, shape);
}

void glow (Graphics& g, const Path& shape, Colour colour, int radius)
{
    // A shadow with a zero offset, so the blur spreads evenly around the shape and reads as a
    // halo.
    DropShadow (colour, radius, {}).drawForPath (g, shape);
}

void glowLegend (Graphics& g, const String& text, Rectangle<float> area, Colour colour, Colour glowColour, float height,
                 int glowRadius, Justification justification, bool bold, float horizontalScale)
{
    // The glyph path is built once and reused for both halos and the fill, so all three layers
    // line up exactly.
    const auto p = textPath (text, legendFont (height, bold, horizontalScale), area, justification);
    // Two halos are stacked: a wide one at the full radius, then a tighter one at 80% alpha that
    // brightens the edge next to the glyphs. For glowRadius 6 the second radius is max(2, 6 / 3) =
    // 2; for 12 it is 4.
    glow (g, p, glowColour, glowRadius);
    // jmax keeps the inner halo at least 2 pixels wide when glowRadius is small, because integer
    // division gives 0 for radii below 3.
    glow (g, p, glowColour.withMultipliedAlpha (0.8f), juce::jmax (2, glowRadius / 3));
    g.setColour (colour);
    g.fillPath (p);
}

void engravedLegend (Graphics& g, const String& text, Rectangle<float> area, Colour colour, Colour edge, float height,
                     Justification justification, bool bold, float horizontalScale)
{
    const auto p = textPath (text, legendFont (height, bold, horizontalScale), area, justification);
    g.setColour (edge);
    // The edge colour is drawn 1.2 pixels lower and the text is then filled over it, so only a
    // thin line of edge colour shows under each glyph.
    g.fillPath (p, AffineTransform::translation (0.0f, 1.2f));
    g.setColour (colour);
    g.fillPath (p);
}

// Linear blend in ARGB: t = 0 gives a, t = 1 gives b, and 0.22 keeps 78% of a.
Colour mix (Colour a, Colour b, float t) { return a.interpolatedWith (b, t); }

// Fills a circle of radius r centred on c; fillEllipse expects the top-left corner and the full
// width, hence the offsets by r and the 2r sizes.
static void fillDisc (Graphics& g, Point<float> c, float r) { g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r); }

// Paints one rotary knob at centre c with skirt radius r. Only the knurls and pointer depend on
// angle; the shadow, gradients and specular spot stay fixed, so successive filmstrip frames look
// like one knob turning under a steady light.
void knob (Graphics& g, Point<float> c, float r, float angle, const KnobLook& look)
{
    // Cast shadow, lit from the upper left.
    {
        Path disc;
        disc.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        // The shadow falls down and to the right: for r = 60 the blur is (int) 16.8 = 16 pixels
        // and the offset (4, 9).
        softShadow (g, disc, Colours::black.withAlpha (0.7f), (int) (r * 0.28f), { (int) (r * 0.08f), (int) (r * 0.16f) });
    }

    // Skirt.
    const auto skirtLight = look.metalSkirt ? Colour (0xffd9dadc) : look.skirt.brighter (0.5f);
    // With metalSkirt the skirt uses fixed light and dark greys and ignores look.skirt; otherwise
    // both ends are derived from look.skirt.
    const auto skirtDark = look.metalSkirt ? Colour (0xff4a4c50) : look.skirt.darker (0.8f);
    // The gradient runs from the upper left to the lower right, matching the light direction of
    // the shadow.
    g.setGradientFill (ColourGradient (skirtLight, c.x - r * 0.7f, c.y - r * 0.9f, skirtDark, c.x + r * 0.6f, c.y + r, false));
    fillDisc (g, c, r);

    // Knurling turns with the knob.
    if (look.knurls > 0)
    {
        // Knurls start just outside the cap edge: for r = 60 and capRatio 0.8 they run from 50.4
        // to 59.2 pixels from the centre, stopping 0.8 pixels inside the rim.
        const auto inner = r * (look.capRatio + 0.04f);
        for (int i = 0; i < look.knurls; ++i)
        {
            // Adding angle to each line's fixed share of the circle makes the whole ring turn with
            // the knob; look.knurls lines are spaced evenly.
            const auto a = angle + MathConstants<float>::twoPi * (float) i / (float) look.knurls;
            const auto s = std::sin (a), k = -std::cos (a);
            // Lines facing the light are brighter.
            const auto facing = 0.5f + 0.5f * (-(s * -0.6f + k * -0.8f));
            // facing is the dot product of the line direction with (0.6, 0.8), mapped to 0..1, so
            // the black alpha runs from 0.18 for lines pointing to the upper left up to 0.40 for
            // lines pointing to the lower right.
            g.setColour (Colours::black.withAlpha (0.18f + 0.22f * facing));
            // Line width grows with the knob but never drops below 0.8 pixels, so small knobs
            // still show their knurls.
            g.drawLine (c.x + s * inner, c.y + k * inner, c.x + s * (r - 0.8f), c.y + k * (r - 0.8f), juce::jmax (0.8f, r * 0.03f));
        }
    }

    g.setColour (Colours::black.withAlpha (0.55f));
    // Inset by half a pixel so the 1-pixel outline lies wholly inside the skirt disc instead of
    // straddling its edge.
    g.drawEllipse (c.x - r + 0.5f, c.y - r + 0.5f, 2 * r - 1.0f, 2 * r - 1.0f, 1.0f);

    // The skirt mark reaches from the cap edge to 1.5 pixels inside the rim and is drawn before
    // the cap, so only the part on the skirt stays visible.
    if (look.pointerOnSkirt)
    {
        const auto s = std::sin (angle), k = -std::cos (angle);
        g.setColour (look.pointer);
        g.drawLine (c.x + s * r * look.capRatio, c.y + k * r * look.capRatio, c.x + s * (r - 1.5f), c.y + k * (r - 1.5f), r * 0.06f);
    }

    // Cap with a fixed light.
    const auto cr = r * look.capRatio;
    {
        Path cap;
        cap.addEllipse (c.x - cr, c.y - cr, 2 * cr, 2 * cr);
        // The cap casts its own short shadow onto the skirt. For r = 37 the blur is (int) max(2,
        // 2.96) = 2 and the drop is 1 pixel.
        softShadow (g, cap, Colours::black.withAlpha (0.55f), (int) juce::jmax (2.0f, r * 0.08f), { 0, (int) juce::jmax (1.0f, r * 0.04f) });
    }
    // The cap gradient runs from a brightened to a darkened look.cap, with the unmodified colour
    // pinned at 45% so the middle of the cap keeps its true hue.
    ColourGradient capFill (look.cap.brighter (0.55f), c.x - cr * 0.6f, c.y - cr * 0.8f, look.cap.darker (0.6f), c.x + cr * 0.5f, c.y + cr, false);
    capFill.addColour (0.45, look.cap);
    g.setGradientFill (capFill);
    fillDisc (g, c, cr);

    // Machined rings on the cap face.
    for (int i = 1; i <= 3; ++i)
    {
        // Three faint rings at 53%, 71% and 89% of the cap radius suggest a machined face.
        const auto rr = cr * (0.35f + 0.18f * (float) i);
        g.setColour (Colours::white.withAlpha (0.035f));
        g.drawEllipse (c.x - rr, c.y - rr, 2 * rr, 2 * rr, 0.8f);
    }

    g.setColour (Colours::white.withAlpha (0.28f));
    // Rim highlight inset by 0.6 pixels so the 0.9-pixel stroke stays inside the cap.
    g.drawEllipse (c.x - cr + 0.6f, c.y - cr + 0.6f, 2 * cr - 1.2f, 2 * cr - 1.2f, 0.9f);

    // Pointer line with a dark keel so that it reads on light and dark caps.
    {
        const auto s = std::sin (angle), k = -std::cos (angle);
        // The pointer width scales with the knob but never drops below 1.6 pixels; for r = 37 and
        // the default 0.075 it is 2.775.
        const auto w = juce::jmax (1.6f, r * look.pointerWidth);
        Path pointer;
        // The pointer runs from 18% to 93% of the cap radius, so it leaves the centre clear and
        // stops short of the cap rim.
        pointer.startNewSubPath (c.x + s * cr * 0.18f, c.y + k * cr * 0.18f);
        pointer.lineTo (c.x + s * cr * 0.93f, c.y + k * cr * 0.93f);
        Path stroke;
        PathStrokeType (w, PathStrokeType::curved, PathStrokeType::rounded).createStrokedPath (stroke, pointer);
        g.setColour (Colours::black.withAlpha (0.45f));
        // The keel is the same stroke shifted down by 35% of its width, so a dark edge shows under
        // the pointer whatever the cap colour.
        g.fillPath (stroke, AffineTransform::translation (0.0f, w * 0.35f));
        g.setColour (look.pointer);
        g.fillPath (stroke);
    }

    // Specular highlight stays put while the knob turns.
    ColourGradient spec (Colours::white.withAlpha (0.32f), c.x - cr * 0.35f, c.y - cr * 0.55f,
                         Colours::white.withAlpha (0.0f), c.x - cr * 0.35f + cr * 0.55f, c.y - cr * 0.55f + cr * 0.45f, true);
    // A radial gradient centred above and to the left of the cap, fading from 32% white to clear,
    // applied to an ellipse that covers the upper-left part of the cap.
    g.setGradientFill (spec);
    g.fillEllipse (c.x - cr * 0.95f, c.y - cr * 0.98f, cr * 1.3f, cr * 0.95f);
}

// Paints a pointer-shaped selector knob of skirt radius r at centre c. The pointer body is built
// pointing up around the origin and then rotated by angle, so angle 0 points the nose straight up.
void chickenHead (Graphics& g, Point<float> c, float r, float angle)
{
    // Metal skirt with a fine dial edge.
    {
        Path disc;
        disc.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
        // Shadow of the skirt, slightly tighter than the knob's: for r = 50 the blur is 12 and the
        // offset (3, 7).
        softShadow (g, disc, Colours::black.withAlpha (0.65f), (int) (r * 0.25f), { (int) (r * 0.06f), (int) (r * 0.14f) });
    }
    g.setGradientFill (ColourGradient (Colour (0xffe4e4e2), c.x - r * 0.7f, c.y - r * 0.9f, Colour (0xff55575b), c.x + r * 0.6f, c.y + r, false));
    fillDisc (g, c, r);
    // 90 short ticks, one every 4 degrees, on the outer 10% of the skirt radius form the fine dial
    // edge.
    for (int i = 0; i < 90; ++i)
    {
        const auto a = MathConstants<float>::twoPi * (float) i / 90.0f;
        g.setColour (Colours::black.withAlpha (0.22f));
        g.drawLine (c.x + std::sin (a) * r * 0.9f, c.y - std::cos (a) * r * 0.9f, c.x + std::sin (a) * r, c.y - std::cos (a) * r, 0.8f);
    }
    g.setColour (Colours::black.withAlpha (0.6f));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 1.0f);

    // The bakelite pointer body: a long tapering nose and a short rounded tail.
    const auto len = r * 1.55f, tail = r * 0.78f, half = r * 0.46f;
    Path body;
    // The outline runs clockwise from the nose tip at (0, −1.55r) down the right flank to the tail
    // at (0, 0.78r) and back up the left flank; the left half mirrors the right's control points.
    body.startNewSubPath (0.0f, -len);
    body.cubicTo (half * 0.25f, -len * 0.8f, half * 1.05f, -r * 0.35f, half, 0.0f);
    body.cubicTo (half * 0.95f, tail * 0.6f, half * 0.6f, tail, 0.0f, tail);
    body.cubicTo (-half * 0.6f, tail, -half * 0.95f, tail * 0.6f, -half, 0.0f);
    body.cubicTo (-half * 1.05f, -r * 0.35f, -half * 0.25f, -len * 0.8f, 0.0f, -len);
    body.closeSubPath();
    // Rotate first and translate second, so the body turns about its own origin and then moves to
    // the knob centre.
    const auto t = AffineTransform::rotation (angle).translated (c.x, c.y);
    Path placed (body);
    placed.applyTransform (t);
    // The shadow is cast from the placed path, so it follows the pointer as it turns.
    softShadow (g, placed, Colours::black.withAlpha (0.75f), (int) (r * 0.22f), { (int) (r * 0.07f), (int) (r * 0.15f) });

    g.setGradientFill (ColourGradient (Colour (0xff4a4a4e), c.x - r * 0.6f, c.y - r * 0.9f, Colour (0xff0b0b0c), c.x + r * 0.5f, c.y + r * 0.8f, false));
    // The dark body gradient and the ridge highlight are fixed in screen space and do not rotate
    // with the pointer.
    g.fillPath (placed);
    // Ridge light along the spine.
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.22f), c.x - r * 0.5f, c.y - r * 0.7f, Colours::white.withAlpha (0.0f), c.x + r * 0.2f, c.y, false));
    // The same path is filled again with a white-to-clear gradient that fades out at the centre,
    // lighting the upper-left part of the body.
    g.fillPath (placed);
    g.setColour (Colours::black);
    g.strokePath (placed, PathStrokeType (1.0f));

    // White index line on the nose.
    Path line;
    // The index line is built upright and then placed with the same transform as the body, so it
    // stays on the nose at every angle.
    line.startNewSubPath (0.0f, -len * 0.93f);
    line.lineTo (0.0f, -r * 0.25f);
    line.applyTransform (t);
    g.setColour (Colour (0xfff6f2e6));
    g.strokePath (line, PathStrokeType (juce::jmax (2.0f, r * 0.07f), PathStrokeType::curved, PathStrokeType::rounded));

    // Centre screw cover.
    g.setGradientFill (ColourGradient (Colour (0xff3c3c40), c.x - r * 0.2f, c.y - r * 0.2f, Colour (0xff050505), c.x + r * 0.2f, c.y + r * 0.2f, false));
    // The centre cover is drawn last so it hides where the index line and the body meet at the
    // pivot.
    fillDisc (g, c, r * 0.2f);
    g.setColour (Colours::white.withAlpha (0.15f));
    g.drawEllipse (c.x - r * 0.2f, c.y - r * 0.2f, r * 0.4f, r * 0.4f, 0.8f);
}

// Paints a toggle lever pivoting at p: washer, hex nut, and a shaft pointing at angle. Every size
// is a fixed pixel value times scale, so scale 1 gives a 25-pixel washer radius and a 17-pixel nut
// radius.
void lever (Graphics& g, Point<float> p, float length, float angle, float scale)
{
    // Washer and hex nut.
    const auto washer = 25.0f * scale, nut = 17.0f * scale;
    {
        Path w;
        w.addEllipse (p.x - washer, p.y - washer, 2 * washer, 2 * washer);
        // At scale 1 the washer shadow has a 7-pixel blur and falls (2, 4) pixels down and to the
        // right.
        softShadow (g, w, Colours::black.withAlpha (0.6f), (int) (7 * scale), { (int) (2 * scale), (int) (4 * scale) });
    }
    g.setGradientFill (ColourGradient (Colour (0xffe8e8e6), p.x - washer, p.y - washer, Colour (0xff4d4f53), p.x + washer, p.y + washer, false));
    fillDisc (g, p, washer);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.drawEllipse (p.x - washer, p.y - washer, 2 * washer, 2 * washer, 1.0f);
    g.setColour (Colours::white.withAlpha (0.35f));
    g.drawEllipse (p.x - washer * 0.8f, p.y - washer * 0.8f, washer * 1.6f, washer * 1.6f, 0.8f);

    Path hex;
    for (int i = 0; i < 6; ++i)
    {
        // Six vertices every 60 degrees starting at 30 degrees; with y pointing down the vertex
        // for i = 1 sits straight below the centre, so the nut has points at top and bottom and
        // flat sides.
        const auto a = MathConstants<float>::pi / 6.0f + MathConstants<float>::twoPi * (float) i / 6.0f;
        const Point<float> q { p.x + std::cos (a) * nut, p.y + std::sin (a) * nut };
        // The first vertex starts the subpath and the others extend it; closeSubPath then joins
        // the sixth vertex back to the first.
        i == 0 ? hex.startNewSubPath (q) : hex.lineTo (q);
    }
    hex.closeSubPath();
    g.setGradientFill (ColourGradient (Colour (0xfff2f2f0), p.x - nut, p.y - nut, Colour (0xff606267), p.x + nut, p.y + nut, false));
    g.fillPath (hex);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (hex, PathStrokeType (1.0f));
    g.setColour (Colour (0xff1a1a1c));
    // A dark disc at 55% of the nut radius stands for the bore that the shaft rises from.
    fillDisc (g, p, nut * 0.55f);

    // The bat: a tapered chrome shaft ending in a ball, foreshortened a little.
    const auto baseW = 6.5f * scale, tipW = 4.8f * scale, ball = 8.5f * scale;
    Path shaft;
    // The shaft is a trapezoid pointing up from the origin: 2·baseW wide at the pivot and 2·tipW
    // wide at distance length, so it tapers.
    shaft.startNewSubPath (-baseW, 0.0f);
    shaft.lineTo (-tipW, -length);
    shaft.lineTo (tipW, -length);
    shaft.lineTo (baseW, 0.0f);
    shaft.closeSubPath();
    // The ball is added to the same path, so one transform, one shadow and one chrome fill cover
    // shaft and ball together.
    shaft.addEllipse (-ball, -length - ball * 0.85f, 2 * ball, 2 * ball);
    const auto t = AffineTransform::rotation (angle).translated (p.x, p.y);
    Path placed (shaft);
    placed.applyTransform (t);
    softShadow (g, placed, Colours::black.withAlpha (0.7f), (int) (6 * scale), { (int) (4 * scale), (int) (6 * scale) });

    // Chrome: bright core, dark edges across the shaft.
    const auto across = Point<float> (std::cos (angle), std::sin (angle));
    // across is perpendicular to the shaft direction, so the gradient runs across the shaft: dark
    // at both edges, near-white at 30% and grey at 55%, giving a cylindrical chrome look.
    ColourGradient chrome (Colour (0xff3e4044), p.x - across.x * baseW, p.y - across.y * baseW,
                           Colour (0xff3e4044), p.x + across.x * baseW, p.y + across.y * baseW, false);
    chrome.addColour (0.3, Colour (0xfff7f7f5));
    chrome.addColour (0.55, Colour (0xffb9bbbf));
    g.setGradientFill (chrome);
    g.fillPath (placed);

    // Shading point for the ball: the point at length + 0.15·ball along the lever's direction,
    // using the same sin and −cos convention as the rotation.
    const Point<float> tip { p.x + std::sin (angle) * (length + ball * 0.15f), p.y - std::cos (angle) * (length + ball * 0.15f) };
    // A radial gradient from white near the upper left of that point to grey beyond it, painted
    // over a disc of the ball's radius, gives the ball its own highlight.
    g.setGradientFill (ColourGradient (Colour (0xffffffff), tip.x - ball * 0.4f, tip.y - ball * 0.5f, Colour (0xff505257), tip.x + ball, tip.y + ball, true));
    fillDisc (g, tip, ball);
    g.setColour (Colours::black.withAlpha (0.5f));
    // The outline is stroked last over both the chrome and the ball highlight.
    g.strokePath (placed, PathStrokeType (0.8f));
}

void screw (Graphics& g, Point<float> c, float r, float slotAngle, Colour tint)
{
    g.setColour (Colours::black.withAlpha (0.35f));
    // A slightly larger dark disc offset (0.6, 1) pixels sits under the head as a hard contact
    // shadow.
    fillDisc (g, c.translated (0.6f, 1.0f), r + 1.0f);
    g.setGradientFill (ColourGradient (tint.brighter (0.7f), c.x - r, c.y - r, tint.darker (0.7f), c.x + r, c.y + r, false));
    fillDisc (g, c, r);
    g.setColour (Colours::black.withAlpha (0.6f));
    // s and k are the slot's half-length components, 70% of the radius along slotAngle.
    const auto s = std::sin (slotAngle) * r * 0.7f, k = std::cos (slotAngle) * r * 0.7f;
    g.drawLine (c.x - s, c.y - k, c.x + s, c.y + k, juce::jmax (1.0f, r * 0.22f));
    // The second line uses (−k, s) to (k, −s), which is perpendicular to the first, so together
    // they form a cross; slotAngle turns the cross.
    g.drawLine (c.x - k, c.y + s, c.x + k, c.y - s, juce::jmax (1.0f, r * 0.22f));
    g.setColour (Colours::white.withAlpha (0.3f));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 0.6f);
}

void keyCap (Graphics& g, Rectangle<float> area, bool lit, Colour litColour)
{
    // The cap is inset 2 pixels at the sides and 2.5 at the top and bottom so its shadow fits
    // inside the area.
    auto r = area.reduced (2.0f, 2.5f);
    Path body;
    body.addRoundedRectangle (r, 5.0f);
    softShadow (g, body, Colours::black.withAlpha (0.7f), 3, { 0, 1 });
    // Lit caps mix 22% of litColour into the top and 12% into the bottom of the gradient; unlit
    // caps use fixed greys.
    const auto top = lit ? mix (Colour (0xff2d2f33), litColour, 0.22f) : Colour (0xff3a3d42);
    const auto bottom = lit ? mix (Colour (0xff16171a), litColour, 0.12f) : Colour (0xff1d1f22);
    g.setGradientFill (ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
    g.fillPath (body);
    if (lit)
    {
        // The lit halo is a radial gradient from the cap centre that fades to clear at the
        // bottom-right corner, painted over the body.
        ColourGradient halo (litColour.withAlpha (0.35f), r.getCentreX(), r.getCentreY(), litColour.withAlpha (0.0f), r.getRight(), r.getBottom(), true);
        g.setGradientFill (halo);
        g.fillPath (body);
    }
    g.setColour (Colours::white.withAlpha (lit ? 0.25f : 0.14f));
    // A one-pixel highlight along the top edge, inset 4 pixels at each end to stay clear of the
    // rounded corners.
    g.drawLine (r.getX() + 4, r.getY() + 1.0f, r.getRight() - 4, r.getY() + 1.0f, 1.0f);
    g.setColour (lit ? litColour.withAlpha (0.9f) : Colours::black.withAlpha (0.8f));
    // Lit caps get an outline in litColour, unlit ones a near-black outline.
    g.strokePath (body, PathStrokeType (1.0f));
}

// Paints a square push button with a coloured lens inside body; lens gives the hue in both states
// and lit switches between a glowing and a dark lens.
void lampButton (Graphics& g, Rectangle<float> body, Colour lens, bool lit)
{
    Path bezel;
    bezel.addRoundedRectangle (body, 9.0f);
    softShadow (g, bezel, Colours::black.withAlpha (0.75f), 7, { 2, 4 });
    if (lit)
        glow (g, bezel, lens.withAlpha (0.55f), 16);

    g.setGradientFill (ColourGradient (Colour (0xffd6d7d9), body.getX(), body.getY(), Colour (0xff3f4145), body.getRight(), body.getBottom(), false));
    g.fillPath (bezel);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.strokePath (bezel, PathStrokeType (1.0f));

    // The lens is inset by 11% of the body width on every side; for a 62-pixel body that is 6.82
    // pixels.
    const auto lensArea = body.reduced (body.getWidth() * 0.11f);
    Path lensShape;
    lensShape.addRoundedRectangle (lensArea, 6.0f);
    g.setColour (Colours::black);
    // The lens shape filled in black one pixel higher leaves a dark line along the top edge once
    // the lens is drawn over it, which reads as a recess.
    g.fillPath (lensShape, AffineTransform::translation (0.0f, -1.0f));

    if (lit)
    {
        ColourGradient fill (lens.brighter (0.9f).withMultipliedSaturation (0.6f), lensArea.getCentreX(), lensArea.getCentreY() - lensArea.getHeight() * 0.1f,
                             lens.darker (0.15f), lensArea.getRight(), lensArea.getBottom(), true);
        // The lit lens runs from a pale, desaturated centre through a brighter lens colour at 35%
        // to a slightly darker edge.
        fill.addColour (0.35, lens.brighter (0.35f));
        g.setGradientFill (fill);
        g.fillPath (lensShape);
        g.setColour (Colours::white.withAlpha (0.55f));
        g.fillEllipse (lensArea.getCentreX() - lensArea.getWidth() * 0.22f, lensArea.getCentreY() - lensArea.getHeight() * 0.18f,
                       lensArea.getWidth() * 0.44f, lensArea.getHeight() * 0.3f);
    }
    else
    {
        // The unlit lens keeps the hue at 28% brightness and slightly reduced saturation, so each
        // button can still be told apart when it is off.
        const auto dark = lens.withMultipliedBrightness (0.28f).withMultipliedSaturation (0.85f);
        g.setGradientFill (ColourGradient (dark.brighter (0.35f), lensArea.getX(), lensArea.getY(), dark.darker (0.5f), lensArea.getRight(), lensArea.getBottom(), false));
        g.fillPath (lensShape);
    }

    // Fresnel ribs and glass reflection on both states.
    for (float x = lensArea.getX() + 5.0f; x < lensArea.getRight() - 3.0f; x += 5.0f)
    {
        // Vertical ribs every 5 pixels, starting 5 pixels in and stopping 3 pixels before the
        // right edge; lit lenses show them twice as strongly.
        g.setColour (Colours::white.withAlpha (lit ? 0.10f : 0.05f));
        g.drawLine (x, lensArea.getY() + 3.0f, x, lensArea.getBottom() - 3.0f, 1.0f);
    }
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.30f), lensArea.getX(), lensArea.getY(),
                                       Colours::white.withAlpha (0.0f), lensArea.getX(), lensArea.getCentreY(), false));
    Path sheen;
    // The sheen covers the top 42% of the lens and fades from 30% white to clear at the lens
    // centre line.
    sheen.addRoundedRectangle (lensArea.reduced (2.0f).withHeight (lensArea.getHeight() * 0.42f), 4.0f);
    g.fillPath (sheen);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.strokePath (lensShape, PathStrokeType (1.2f));
}
} // namespace art
