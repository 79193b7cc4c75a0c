// The two panel backgrounds and their overlays. Every legend and scale is
// placed from the control rectangles of the editor's layout table (editor/PanelLayout.h).

#include "ArtKit.h"
#include "Catalogue.h"
#include "PanelGeometry.h"

namespace art
{
namespace
{
// All colours of one finish, plus the streak strength. The fields are filled positionally by the
// brace lists in newTheme and oldTheme, so adding or reordering a field means changing both lists
// in step.
struct Theme
{
    // Chooses between the two themes' edge colours and highlight strengths in caption, faderScale
    // and topRail, where a single colour would not suit both bases.
    bool isNew;
    // Ends of the vertical gradient that brushedBase lays over the whole background before it adds
    // streaks.
    Colour baseTop, baseBottom;
    Colour section, sectionEdgeLight, sectionEdgeDark;
    Colour text, textDim, accent;
    Colour rail, railText;
    // The dial colours used by meterFace. A faceGlow with zero alpha makes meterFace skip the glow
    // pass entirely.
    Colour faceTop, faceBottom, faceGlow, scale, scaleDim, scaleRed;
    Colour screwTint;
    Colour bezelLight, bezelDark;
    // Strength of the random walk in brushedBase, in brightness steps per row. A larger value
    // gives stronger streaks.
    float streaks;
};

// Values are listed in field order. The trailing 3.0f becomes streaks.
Theme newTheme()
{
    return { true,
             Colour (0xff2c2e33), Colour (0xff1f2125),
             Colour (0xff34373d), Colour (0xff4b4f57), Colour (0xff121316),
             Colour (0xffebe6d8), Colour (0xff9aa0a8), Colour (0xffff9a2e),
             Colour (0xff131416), Colour (0xff8f949b),
             Colour (0xff1a1f26), Colour (0xff0b0d10), Colour (0x002a3440), Colour (0xffeeeae0), Colour (0xff9ba3ad), Colour (0xffff4b35),
             Colour (0xff9a9ca0),
             Colour (0xff3b3d42), Colour (0xff0a0a0b),
             3.0f };
}

// Same field order as newTheme. Its streaks of 2.0 give fainter brushing.
Theme oldTheme()
{
    return { false,
             Colour (0xffdcd3bf), Colour (0xffc9bea5),
             Colour (0xffe6dfcf), Colour (0xfff8f3e8), Colour (0xff9d927a),
             Colour (0xff1e1a15), Colour (0xff5e5646), Colour (0xffa8281f),
             Colour (0xff2b2621), Colour (0xffc2b594),
             Colour (0xff2a2117), Colour (0xff120d08), Colour (0x55ffb347), Colour (0xfff6dca4), Colour (0xffc0a77a), Colour (0xffff5a36),
             Colour (0xffb8ab8a),
             Colour (0xffe2cf9f), Colour (0xff5c4a28),
             2.0f };
}

// Panel rectangles in background pixel coordinates. Each is 6 px from its neighbour: inputPanel
// starts at x 838 = 10 + 822 + 6, eqPanel at y 464 = 54 + 404 + 6, compPanel at 924 = 464 + 454 +
// 6, emuPanel at x 1140 = 838 + 296 + 6 and outPanel at y 416 = 54 + 356 + 6. drawBackground draws
// a section for each of them.
const Rectangle<float> brandPanel { 10, 54, 822, 404 };
const Rectangle<float> inputPanel { 838, 54, 296, 404 };
const Rectangle<float> eqPanel { 10, 464, 1124, 454 };
const Rectangle<float> compPanel { 10, 924, 1124, 274 };
const Rectangle<float> emuPanel { 1140, 54, 467, 356 };
const Rectangle<float> outPanel { 1140, 416, 467, 782 };

// Paints the whole image in two phases. First a gradient is drawn through a Graphics, then the
// pixels are edited directly so that each row gets one brightness offset. The fixed seed makes
// every run give the same streaks.
void brushedBase (Image& image, const Theme& t)
{
    {
        // This Graphics is scoped so that it is destroyed before BitmapData locks the same pixels
        // for writing.
        Graphics g (image);
        g.setGradientFill (ColourGradient (t.baseTop, 0, 0, t.baseBottom, 0, (float) image.getHeight(), false));
        g.fillAll();
    }
    // Row-wise streaks: constant along each row, so they cost little in the PNG.
    Random random (718);
    Image::BitmapData data (image, Image::BitmapData::readWrite);
    float smooth = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        // A damped random walk: each row keeps 0.6 of the previous offset and adds noise in
        // ±streaks. Its magnitude therefore stays below streaks / 0.4, for example 7.5 steps for
        // the new theme, and neighbouring rows change gradually.
        smooth = smooth * 0.6f + (random.nextFloat() * 2.0f - 1.0f) * t.streaks;
        const auto delta = (int) std::round (smooth);
        // Rows whose offset rounds to zero keep the plain gradient and skip the per-pixel loop.
        if (delta == 0)
            continue;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            auto c = data.getPixelColour (x, y);
            // Each channel is clamped to 0..255, so 250 + 7 gives 255. Alpha is passed through
            // unchanged.
            auto adjust = [delta] (uint8 v) { return (uint8) jlimit (0, 255, (int) v + delta); };
            data.setPixelColour (x, y, Colour (adjust (c.getRed()), adjust (c.getGreen()), adjust (c.getBlue()), c.getAlpha()));
        }
    }
}

// Draws a bevelled section over the brushed base: a translucent fill, a dark outer stroke and a
// light stroke inset by 1.5 px, then four screws 12 px in from the corners.
void sectionPanel (Graphics& g, Rectangle<float> r, const Theme& t)
{
    Path p;
    p.addRoundedRectangle (r, 10.0f);
    g.setColour (t.section.withAlpha (0.55f));
    g.fillPath (p);
    g.setColour (t.sectionEdgeDark);
    g.strokePath (p, PathStrokeType (1.5f));
    Path inner;
    inner.addRoundedRectangle (r.reduced (1.5f), 9.0f);
    g.setColour (t.sectionEdgeLight.withAlpha (0.8f));
    g.strokePath (inner, PathStrokeType (1.0f));

    // The value passed after the radius grows with the screw's x, for example 0.4 + 22 × 0.01 =
    // 0.62 for brandPanel's top-left screw. Screws at different x therefore never get the same
    // value.
    for (auto c : { r.getTopLeft().translated (12, 12), r.getTopRight().translated (-12, 12),
                    r.getBottomLeft().translated (12, -12), r.getBottomRight().translated (-12, -12) })
        screw (g, c, 5.5f, 0.4f + c.x * 0.01f, t.screwTint);
}

// Every engraved legend on the panels goes through this function. The text is drawn dimmed or
// normal, with a black edge on the new theme and a white one on the old.
void caption (Graphics& g, const Theme& t, const String& text, Rectangle<float> area, float height = 17.0f,
              Justification j = Justification::centred, bool dim = false)
{
    const auto colour = dim ? t.textDim : t.text;
    const auto edge = t.isNew ? Colours::black.withAlpha (0.6f) : Colours::white.withAlpha (0.6f);
    engravedLegend (g, text, area, colour, edge, height, j, true, 0.86f);
}

// Draws a 14 × 3 accent bar, then the title 20 px to its right. The title box is as wide as the
// measured text plus 14 px, so left-justified text is not clipped.
void sectionTitle (Graphics& g, const Theme& t, const String& text, Point<float> topLeft)
{
    const auto f = legendFont (17.0f, true, 0.9f);
    const auto w = f.getStringWidthFloat (text) + 4.0f;
    g.setColour (t.accent);
    g.fillRect (topLeft.x, topLeft.y + 7.0f, 14.0f, 3.0f);
    caption (g, t, text, { topLeft.x + 20.0f, topLeft.y - 2.0f, w + 10.0f, 20.0f }, 17.0f, Justification::centredLeft);
}

// Angle 0 points straight up and angles grow clockwise on screen, because y grows downward. For
// example, angle π/2 gives (c.x + r, c.y).
Point<float> polar (Point<float> c, float r, float angle) { return { c.x + std::sin (angle) * r, c.y - std::cos (angle) * r }; }

// Rotary scale: ticks over the whole travel and numerals at the given proportions.
void knobScale (Graphics& g, const Theme& t, Point<float> c, float tickIn, float tickOut, float numeralRadius, int ticks,
                const std::vector<std::pair<float, String>>& numerals, float numeralHeight)
{
    // Ticks are spread evenly over 0..1, i / (ticks − 1). With 31 ticks each step is 1/30.
    for (int i = 0; i < ticks; ++i)
    {
        const auto p = (float) i / (float) (ticks - 1);
        const auto a = layout::knobAngle (p);
        // The two ends and index ticks / 2 are major ticks. For an odd count such as 31 or 13,
        // that middle index lands exactly on p = 0.5.
        const auto major = i == 0 || i == ticks - 1 || i == ticks / 2;
        g.setColour (major ? t.text : t.textDim);
        // Major ticks reach 2 px further out and are drawn thicker.
        const auto a0 = polar (c, tickIn, a), a1 = polar (c, major ? tickOut + 2.0f : tickOut, a);
        g.drawLine (a0.x, a0.y, a1.x, a1.y, major ? 2.2f : 1.4f);
    }
    for (auto& [p, text] : numerals)
    {
        // Numerals use the same knobAngle mapping as the ticks, so a numeral at p 0.5 sits over
        // the middle major tick. Each is centred in a 48 px wide box on numeralRadius.
        const auto at = polar (c, numeralRadius, layout::knobAngle (p));
        caption (g, t, text, Rectangle<float> (48.0f, numeralHeight + 4.0f).withCentre (at), numeralHeight, Justification::centred, true);
    }
}

// Lays out a scale in three rings around radius: an arc at radius, ticks from radius to radius +
// 7, and numerals at radius + 22.
void fullKnobScale (Graphics& g, const Theme& t, Point<float> c, float radius, const std::vector<std::pair<float, String>>& numerals,
                    float numeralHeight, int ticks = 31)
{
    // A thin arc under the ticks.
    Path arc;
    // The arc spans the same knobAngle range, 0 to 1, as the ticks, so it ends exactly under the
    // end ticks.
    arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, layout::knobAngle (0.0f), layout::knobAngle (1.0f), true);
    g.setColour (t.textDim.withAlpha (0.7f));
    g.strokePath (arc, PathStrokeType (1.2f));
    knobScale (g, t, c, radius, radius + 7.0f, radius + 22.0f, ticks, numerals, numeralHeight);
}

// Draws a legend in each step rectangle from the layout table. A short tick is aimed from the knob
// centre toward the legend.
void stepLegends (Graphics& g, const Theme& t, Point<float> centre, float tickRadius, const std::vector<Rectangle<float>>& rects,
                  const StringArray& texts, float height)
{
    for (int i = 0; i < (int) rects.size(); ++i)
    {
        const auto r = rects[(size_t) i];
        // The atan2 arguments are (dx, −dy) so that the angle uses polar's convention of 0 up and
        // clockwise. A rectangle straight to the right gives atan2(dx, 0) = π/2, and the tick
        // points right.
        const auto a = std::atan2 (r.getCentreX() - centre.x, centre.y - r.getCentreY());
        const auto p0 = polar (centre, tickRadius, a), p1 = polar (centre, tickRadius + 6.0f, a);
        g.setColour (t.text);
        g.drawLine (p0.x, p0.y, p1.x, p1.y, 2.0f);
        const auto zero = texts[i] == "0";
        // Legends that start with "-" are dimmed. "0" and positive values are drawn at full
        // strength.
        caption (g, t, texts[i], r, height, Justification::centred, ! zero && texts[i].startsWith ("-"));
    }
}

// Dial of one needle meter, in the meter's own 278 x 225 cell.
void meterFace (Graphics& g, const Theme& t, Rectangle<float> cellOnPanel, const String& channel)
{
    // The save state restores the origin when the function returns. After setOrigin, every
    // coordinate below, including the layout::meter constants, is relative to the cell's top-left
    // corner.
    Graphics::ScopedSaveState s (g);
    g.setOrigin (cellOnPanel.getPosition().toInt());
    const Rectangle<float> cell { 0.0f, 0.0f, cellOnPanel.getWidth(), cellOnPanel.getHeight() };

    Path face;
    face.addRoundedRectangle (cell, 8.0f);
    g.setGradientFill (ColourGradient (t.faceTop, 0, 0, t.faceBottom, 0, cell.getBottom(), false));
    g.fillPath (face);
    if (! t.faceGlow.isTransparent())
    {
        // A radial gradient, since the last argument is true. It is centred at the cell's mid-x,
        // 70 px down, and fades out over 170 px.
        g.setGradientFill (ColourGradient (t.faceGlow, cell.getCentreX(), 70.0f, t.faceGlow.withAlpha (0.0f), cell.getCentreX() + 170.0f, 70.0f, true));
        g.fillPath (face);
    }

    const Point<float> pivot { layout::meterPivotX, layout::meterPivotY };
    const auto r = layout::meterScaleRadius;
    // Converts dB to a needle position and then to an angle through the layout table, so each mark
    // sits where that mapping puts the dB value.
    const auto angleOf = [] (float dB) { return layout::meterAngleForPosition (layout::meterNeedlePosition (dB)); };

    Path arc;
    // The main scale arc runs from the −50 dB angle to the 0 dB angle.
    arc.addCentredArc (pivot.x, pivot.y, r, r, 0.0f, angleOf (-50.0f), angleOf (0.0f), true);
    g.setColour (t.scale);
    g.strokePath (arc, PathStrokeType (1.6f));

    Path red;
    // A band 4 px outside the arc and 7 px thick. Butt caps make it stop exactly at the −6 dB and
    // 0 dB angles.
    red.addCentredArc (pivot.x, pivot.y, r + 4.0f, r + 4.0f, 0.0f, angleOf (-6.0f), angleOf (0.0f), true);
    g.setColour (t.scaleRed);
    g.strokePath (red, PathStrokeType (7.0f, PathStrokeType::curved, PathStrokeType::butt));

    // Minor ticks every 5 dB from −50 to −25, then every dB from −20 to 0. Major ticks drawn later
    // overdraw the minor ones at the same values.
    std::vector<float> minor { -50, -45, -40, -35, -25 };
    for (int d = -20; d <= 0; ++d)
        minor.push_back ((float) d);
    for (auto d : minor)
    {
        const auto a = angleOf (d);
        const auto p0 = polar (pivot, r, a), p1 = polar (pivot, r + 7.0f, a);
        g.setColour (d > -6.0f ? t.scaleRed : t.scale);
        g.drawLine (p0.x, p0.y, p1.x, p1.y, 1.2f);
    }
    const std::vector<std::pair<float, const char*>> major { { -30, "30" }, { -20, "20" }, { -15, "15" }, { -10, "10" }, { -6, "6" }, { -3, "3" }, { 0, "0" } };
    for (auto& [d, text] : major)
    {
        const auto a = angleOf (d);
        // Major ticks start 3 px inside the arc and reach 13 px outside it. Their numerals sit
        // further out, at r + 27, and are written without a sign.
        const auto p0 = polar (pivot, r - 3.0f, a), p1 = polar (pivot, r + 13.0f, a);
        g.setColour (d > -6.0f ? t.scaleRed : t.scale);
        g.drawLine (p0.x, p0.y, p1.x, p1.y, 2.2f);
        const auto at = polar (pivot, r + 27.0f, a);
        legend (g, text, Rectangle<float> (40.0f, 20.0f).withCentre (at), d >= -6.0f ? t.scaleRed : t.scale, 17.0f);
    }
    // The channel letter, the "PEAK dB" line and two RMS captions follow. The RMS boxes come from
    // layout::meterRmsCaption, called once with false and once with true.
    legend (g, channel, { 0.0f, 118.0f, cell.getWidth(), 34.0f }, t.scale.withAlpha (0.85f), 30.0f);
    legend (g, "PEAK  dB", { 0.0f, 150.0f, cell.getWidth(), 18.0f }, t.scaleDim, 12.0f);
    legend (g, "RMS", layout::meterRmsCaption (cell, false), t.scaleDim, 11.0f);
    legend (g, "RMS", layout::meterRmsCaption (cell, true), t.scaleDim, 11.0f);
    // Needle key at the top corners.
    g.setColour (Colour (0xfff4f4f0));
    // A colour bar with its label in each top corner: IN on the left, OUT mirrored on the right
    // from cell.getRight().
    g.fillRect (14.0f, 16.0f, 16.0f, 2.5f);
    legend (g, "IN", { 34.0f, 8.0f, 30.0f, 18.0f }, t.scaleDim, 11.0f, Justification::centredLeft);
    g.setColour (Colour (0xffff2d1e));
    g.fillRect (cell.getRight() - 30.0f, 16.0f, 16.0f, 2.5f);
    legend (g, "OUT", { cell.getRight() - 66.0f, 8.0f, 32.0f, 18.0f }, t.scaleDim, 11.0f, Justification::centredRight);

    g.setColour (Colours::black.withAlpha (0.7f));
    // The outline is stroked last so that it lies over the glow and the scale.
    g.strokePath (face, PathStrokeType (1.5f));
}

void faderScale (Graphics& g, const Theme& t, const Rectangle<float>& fader, const String& channel)
{
    // The slot runs from 14 px above the cap line at the top of travel to 14 px below it at the
    // bottom. Travel is the fader height minus 194; a 600 px fader gives bottom = y + 406 +
    // faderCapLineInImage + 14.
    const auto trackX = layout::faderTrackX (fader);
    const auto top = fader.getY() + layout::faderCapLineInImage - 14.0f;
    const auto bottom = fader.getY() + (fader.getHeight() - 194.0f) + layout::faderCapLineInImage + 14.0f;

    // Slot.
    const Rectangle<float> slot { trackX - 7.0f, top, 14.0f, bottom - top };
    Path p;
    p.addRoundedRectangle (slot, 7.0f);
    g.setColour (Colour (0xff060607));
    g.fillPath (p);
    // A horizontal gradient over the slot's left 6 px darkens that side, like an inner shadow.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.8f), slot.getX(), 0, Colours::transparentBlack, slot.getX() + 6.0f, 0, false));
    g.fillPath (p);
    g.setColour (t.isNew ? Colours::white.withAlpha (0.12f) : Colours::white.withAlpha (0.7f));
    // The highlight is stroked 1 px lower than the slot, so it shows as a lip along the bottom
    // edge. It is much stronger on the old theme.
    g.strokePath (p, PathStrokeType (1.0f), AffineTransform::translation (0.0f, 1.0f));

    // Ticks from the label column to the slot, on both sides.
    for (size_t i = 0; i < layout::faderLabelPositions.size(); ++i)
    {
        // Each tick's y is a fraction of the fader height, taken from the layout table. Indices 0,
        // 5 and 10 are major ticks.
        const auto y = fader.getY() + (float) (fader.getHeight() * layout::faderLabelPositions[i]);
        const auto major = i == 0 || i == 5 || i == 10;
        g.setColour (major ? t.text : t.textDim);
        // Left ticks run from the label column at x + 56 to 16 px before the track. Right ticks
        // start 16 px after the track and end at 40 px for major ticks or 32 px for minor ones.
        g.drawLine (fader.getX() + 56.0f, y, trackX - 16.0f, y, major ? 2.2f : 1.4f);
        g.drawLine (trackX + 16.0f, y, trackX + (major ? 40.0f : 32.0f), y, major ? 2.2f : 1.4f);
    }
    caption (g, t, "+", { fader.getX() + 60.0f, fader.getY() + 66.0f, 26.0f, 22.0f }, 20.0f, Justification::centred, true);
    // The second sign's y is 0.806 of the fader height, moved up 34 px.
    caption (g, t, String (CharPointer_UTF8 ("\xe2\x88\x92")), { fader.getX() + 60.0f, fader.getY() + (float) (fader.getHeight() * 0.806) - 34.0f, 26.0f, 22.0f }, 22.0f, Justification::centred, true);
    // The channel letter is centred on the track, 6 px below the slot's end.
    caption (g, t, channel, { trackX - 30.0f, bottom + 6.0f, 60.0f, 30.0f }, 26.0f);
}

void topRail (Graphics& g, const Theme& t)
{
    // The rail is 48 px tall across the full background width, with a light line at y 1 and a dark
    // line at y 47. One more faint line at y 48 lies just below the rail, on the base.
    const Rectangle<float> rail { 0.0f, 0.0f, layout::backgroundWidth, 48.0f };
    g.setGradientFill (ColourGradient (t.rail.brighter (0.15f), 0, 0, t.rail.darker (0.3f), 0, 48, false));
    g.fillRect (rail);
    g.setColour (Colours::white.withAlpha (0.12f));
    g.fillRect (0.0f, 1.0f, rail.getWidth(), 1.0f);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.fillRect (0.0f, 47.0f, rail.getWidth(), 1.0f);
    g.setColour (Colours::white.withAlpha (t.isNew ? 0.06f : 0.35f));
    g.fillRect (0.0f, 48.0f, rail.getWidth(), 1.0f);

    // Recessed wells behind each group of keys.
    for (auto r : { Rectangle<float> (3, 3, 128, 42), Rectangle<float> (257, 3, 126, 42), Rectangle<float> (388, 3, 154, 42),
                    Rectangle<float> (556, 3, 504, 42), Rectangle<float> (1078, 3, 168, 42), Rectangle<float> (1263, 3, 80, 42),
                    Rectangle<float> (1444, 3, 168, 42) })
    {
        Path p;
        p.addRoundedRectangle (r, 7.0f);
        g.setColour (Colours::black.withAlpha (0.45f));
        g.fillPath (p);
        g.setColour (Colours::white.withAlpha (0.08f));
        g.strokePath (p, PathStrokeType (1.0f), AffineTransform::translation (0.0f, 1.0f));
    }
    // The two name lines fill the gap between the first two wells: 136 + 116 = 252, which is
    // before the next well at x 257.
    legend (g, "Q718", { 136.0f, 6.0f, 116.0f, 20.0f }, t.railText, 16.0f);
    legend (g, "HVX TANDREL", { 136.0f, 24.0f, 116.0f, 16.0f }, t.railText.withAlpha (0.7f), 11.0f);
    // "MODE" starts just after the well that ends at 1263 + 80 = 1343 and ends before the well at
    // 1444.
    legend (g, "MODE", { 1346.0f, 6.0f, 94.0f, 36.0f }, t.railText.withAlpha (0.6f), 11.0f, Justification::centredLeft);
}

void brand (Graphics& g, const Theme& t)
{
    const auto a = t.accent;
    // The large name is drawn in the theme accent.
    legend (g, "Q718", { 34.0f, 66.0f, 190.0f, 76.0f }, a, 72.0f, Justification::centredLeft, true, 0.82f);
    caption (g, t, "HVX TANDREL", { 236.0f, 76.0f, 360.0f, 40.0f }, 38.0f, Justification::centredLeft);
    caption (g, t, "VARNEL KESTRIN", { 238.0f, 116.0f, 360.0f, 22.0f }, 16.0f, Justification::centredLeft, true);
    g.setColour (a);
    // The accent rule spans x 36..816, inside brandPanel's 10..832.
    g.fillRect (36.0f, 150.0f, 780.0f, 2.0f);
    caption (g, t, "STEREO CHANNEL STRIP", { 560.0f, 84.0f, 256.0f, 22.0f }, 16.0f, Justification::centredRight, true);
    caption (g, t, String (CharPointer_UTF8 ("EQ  \xc2\xb7  DYNAMICS  \xc2\xb7  EMULATION")), { 480.0f, 110.0f, 336.0f, 22.0f }, 14.0f, Justification::centredRight, true);
    caption (g, t, "LEVEL", { 36.0f, 160.0f, 100.0f, 24.0f }, 17.0f, Justification::centredLeft);
}

void eqLegends (Graphics& g, const Theme& t)
{
    sectionTitle (g, t, "EQUALISER", { 26.0f, 474.0f });
    const StringArray bandNames { "LOW", "LOW MID", "HIGH MID", "HIGH" };
    // One set of seven frequency legends per band, indexed by band. The eleven gain legends are
    // shared by all four bands.
    const std::array<StringArray, 4> freqTexts { StringArray { "30", "40", "50", "100", "200", "300", "400" },
                                                 StringArray { "75", "150", "180", "240", "500", "700", "1K" },
                                                 StringArray { "800", "1.5K", "3K", "5K", "8K", "10K", "12.5K" },
                                                 StringArray { "2.5K", "5K", "7K", "10K", "12.5K", "15K", "20K" } };
    const StringArray gainTexts { "-12", "-9", "-6", "-4", "-2", "0", "+2", "+4", "+6", "+9", "+12" };

    for (int band = 0; band < 4; ++band)
    {
        const auto fc = layout::freqKnobCentre (band);
        caption (g, t, bandNames[band], { fc.x - 70.0f, 488.0f, 140.0f, 20.0f }, 16.0f);

        std::vector<Rectangle<float>> freqRects, gainRects;
        // The step rectangles come from the layout table, so each legend sits where the editor
        // places that step.
        for (int i = 0; i < 7; ++i)
            freqRects.push_back (layout::freqStepRect (band, i));
        for (int i = 0; i < 11; ++i)
            gainRects.push_back (layout::gainStepRect (band, i));
        // Both knobs of a band use a tick radius of 39. The "Hz" and "dB" captions sit 49 px below
        // each centre.
        stepLegends (g, t, fc, 39.0f, freqRects, freqTexts[(size_t) band], 15.0f);
        stepLegends (g, t, layout::gainKnobCentre (band), 39.0f, gainRects, gainTexts, 14.0f);
        caption (g, t, "Hz", Rectangle<float> (40.0f, 16.0f).withCentre (fc.translated (0.0f, 49.0f)), 11.0f, Justification::centred, true);
        caption (g, t, "dB", Rectangle<float> (40.0f, 16.0f).withCentre (layout::gainKnobCentre (band).translated (0.0f, 49.0f)), 11.0f, Justification::centred, true);
    }

    caption (g, t, "EQ IN", layout::eqActiveButton.withHeight (24.0f), 15.0f);

    // Band shape marks at the lever ends.
    const auto mark = [&] (Rectangle<float> r, Path shape)
    {
        // Each mark is a 2.6 px stroke with rounded joints.
        g.setColour (t.text);
        g.strokePath (shape, PathStrokeType (2.6f, PathStrokeType::curved, PathStrokeType::rounded));
        ignoreUnused (r);
    };
    // 41 points across the middle 90% of the zone. The height follows a Gaussian centred at u 0.5
    // with width 0.16: u 0.5 reaches top, while at u 0 the factor is exp(−9.77), about 0.00006, so
    // the ends sit on base.
    const auto bell = [] (Rectangle<float> a)
    {
        Path p;
        const auto base = a.getBottom() - a.getHeight() * 0.3f, top = a.getY() + a.getHeight() * 0.15f;
        for (int i = 0; i <= 40; ++i)
        {
            const auto u = (float) i / 40.0f;
            const auto x = a.getX() + a.getWidth() * (0.05f + 0.9f * u);
            const auto y = base - (base - top) * std::exp (-std::pow ((u - 0.5f) / 0.16f, 2.0f));
            i == 0 ? p.startNewSubPath (x, y) : p.lineTo (x, y);
        }
        return p;
    };
    const auto shelf = [] (Rectangle<float> a, bool low)
    {
        Path p;
        const auto hi = a.getY() + a.getHeight() * 0.2f, lo = a.getBottom() - a.getHeight() * 0.25f;
        for (int i = 0; i <= 40; ++i)
        {
            const auto u = (float) i / 40.0f;
            const auto x = a.getX() + a.getWidth() * (0.05f + 0.9f * u);
            // A logistic step with steepness 12. At u 0 it gives s = 1/(1 + e^−6), about 0.998,
            // and at u 1 about 0.002. The low shelf therefore starts near hi on the left and falls
            // to lo, and the high shelf mirrors it.
            const auto s = 1.0f / (1.0f + std::exp ((u - 0.5f) * 12.0f));
            const auto y = low ? lo - (lo - hi) * s : lo - (lo - hi) * (1.0f - s);
            i == 0 ? p.startNewSubPath (x, y) : p.lineTo (x, y);
        }
        return p;
    };
    // Bell marks go in the "one" zones and shelf marks in the "zero" zones. Each shape is built in
    // a zone trimmed by a few pixels.
    mark (layout::lowBandOneZone, bell (layout::lowBandOneZone.withTrimmedBottom (6.0f)));
    mark (layout::highBandOneZone, bell (layout::highBandOneZone.withTrimmedBottom (6.0f)));
    mark (layout::lowBandZeroZone, shelf (layout::lowBandZeroZone.withTrimmedTop (4.0f), true));
    mark (layout::highBandZeroZone, shelf (layout::highBandZeroZone.withTrimmedTop (4.0f), false));

    // Gain range lever: x1 up, x1/2 left, x1/4 down.
    const auto ms = layout::multSwitch;
    // All three lever legends are offset from the switch's own rectangle, so they move with
    // layout::multSwitch.
    caption (g, t, "x1", { ms.getX() + 53.0f, ms.getY() - 2.0f, 40.0f, 18.0f }, 16.0f);
    caption (g, t, String (CharPointer_UTF8 ("x\xc2\xbd")), { ms.getX() - 4.0f, ms.getY() + 62.0f, 34.0f, 22.0f }, 16.0f);
    caption (g, t, String (CharPointer_UTF8 ("x\xc2\xbc")), { ms.getX() + 53.0f, ms.getY() + 131.0f, 40.0f, 18.0f }, 16.0f);
    // Under the x1/4 mark, in the gap between the rows of the neighbouring
    // gain scales ("+6" and "+9" left, "-6" and "-9" right): the name is wider
    // than the space between the "+6" and "-6" legends.
    caption (g, t, "GAIN RANGE", { ms.getX() + 13.0f, ms.getY() + 178.0f, 120.0f, 18.0f }, 13.0f, Justification::centred, true);

    // Output trim screw.
    const auto tc = layout::trimScrewCentre();
    // The two signs sit symmetrically 28 to 46 px either side of the screw centre. The name is 21
    // px below the centre.
    caption (g, t, "-", { tc.x - 46.0f, tc.y - 11.0f, 18.0f, 22.0f }, 20.0f, Justification::centred, true);
    caption (g, t, "+", { tc.x + 28.0f, tc.y - 11.0f, 18.0f, 22.0f }, 20.0f, Justification::centred, true);
    caption (g, t, "OUT TRIM", { tc.x - 60.0f, tc.y + 21.0f, 120.0f, 18.0f }, 13.0f);

    // Filters.
    const auto lpf = layout::lpfKnob, hpf = layout::hpfKnob;
    // "LOW PASS" sits just over the top of its knob rectangle. "HIGH PASS" sits across the bottom
    // edge of its knob.
    caption (g, t, "LOW PASS", { lpf.getX(), lpf.getY() - 6.0f, lpf.getWidth(), 20.0f }, 15.0f);
    caption (g, t, "HIGH PASS", { hpf.getX(), hpf.getBottom() - 14.0f, hpf.getWidth(), 20.0f }, 15.0f);
}

void compLegends (Graphics& g, const Theme& t)
{
    sectionTitle (g, t, "COMPRESSOR", { 26.0f, 934.0f });

    // Maps each value to a knob proportion ((v − lo) / (hi − lo))^skew. For the threshold, −20
    // gives 0.6^1.1, about 0.570. Values are rounded to whole numbers, and with signedText only
    // positives gain a "+": 6 gives "+6", while 0 stays "0".
    const auto numerals = [] (std::initializer_list<float> values, float lo, float hi, float skew, bool signedText)
    {
        std::vector<std::pair<float, String>> list;
        for (auto v : values)
        {
            const auto p = std::pow ((v - lo) / (hi - lo), skew);
            auto text = String ((int) std::round (v));
            if (signedText && v > 0.0f)
                text = "+" + text;
            list.push_back ({ p, text });
        }
        return list;
    };

    const auto thr = layout::compKnobCentre (layout::thresholdKnob);
    // All four compressor scales use radius 64 and 15 px numerals. Only the threshold scale is
    // skewed.
    fullKnobScale (g, t, thr, 64.0f, numerals ({ -50, -40, -30, -20, -10, 0 }, -50, 0, 1.1f, false), 15.0f);
    fullKnobScale (g, t, layout::compKnobCentre (layout::attackKnob), 64.0f, numerals ({ -10, 0, 10 }, -10, 10, 1.0f, true), 15.0f);
    fullKnobScale (g, t, layout::compKnobCentre (layout::releaseKnob), 64.0f, numerals ({ -10, 0, 10 }, -10, 10, 1.0f, true), 15.0f);
    fullKnobScale (g, t, layout::compKnobCentre (layout::compOutKnob), 64.0f, numerals ({ -12, -6, 0, 6, 12 }, -12, 12, 1.0f, true), 15.0f);

    for (auto [r, name] : { std::pair<Rectangle<float>, const char*> { layout::thresholdKnob, "THRESHOLD" }, { layout::attackKnob, "ATTACK" },
                            { layout::releaseKnob, "RELEASE" }, { layout::compOutKnob, "OUTPUT" } })
        caption (g, t, name, { r.getX(), 1158.0f, r.getWidth(), 22.0f }, 17.0f);

    // The caption starts 2 px right of the lamp and is centred on it vertically.
    caption (g, t, "GR", { layout::grLamp.getRight() + 2.0f, layout::grLamp.getCentreY() - 10.0f, 34.0f, 20.0f }, 15.0f, Justification::centredLeft);

    // Keeps only the top 24 px of a control rectangle. RATIO B uses the switch trimmed by 96 px,
    // so its caption sits 96 px lower than RATIO A.
    const auto strip = [] (Rectangle<float> r) { return r.withHeight (24.0f); };
    caption (g, t, "RATIO A", strip (layout::ratioSwitch), 14.0f);
    caption (g, t, "RATIO B", strip (layout::ratioSwitch.withTrimmedTop (96.0f)), 14.0f);
    caption (g, t, "COMP IN", strip (layout::compActiveButton), 14.0f);
    caption (g, t, "SC HP", strip (layout::sidechainHpButton), 14.0f);
}

void inputLegends (Graphics& g, const Theme& t)
{
    caption (g, t, "POWER", layout::powerButton.withHeight (24.0f), 15.0f);
    const auto ic = layout::inputKnobCentre (layout::inputKnob), bc = layout::inputKnobCentre (layout::biasKnob);
    // A smaller scale than fullKnobScale: radius 42 and 13 ticks. Its quarter-step numerals, p 0,
    // 0.25, 0.5, 0.75 and 1, land on ticks 0, 3, 6, 9 and 12.
    auto scale = [&] (Point<float> c, std::initializer_list<std::pair<float, const char*>> list)
    {
        std::vector<std::pair<float, String>> n;
        for (auto& [p, s] : list)
            n.push_back ({ p, s });
        Path arc;
        const auto radius = 42.0f;
        arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, layout::knobAngle (0.0f), layout::knobAngle (1.0f), true);
        g.setColour (t.textDim.withAlpha (0.7f));
        g.strokePath (arc, PathStrokeType (1.2f));
        knobScale (g, t, c, radius, radius + 5.0f, radius + 17.0f, 13, n, 12.0f);
    };
    scale (ic, { { 0.0f, "-12" }, { 0.25f, "-6" }, { 0.5f, "0" }, { 0.75f, "+6" }, { 1.0f, "+12" } });
    scale (bc, { { 0.0f, "-36" }, { 0.25f, "-18" }, { 0.5f, "0" }, { 0.75f, "+18" }, { 1.0f, "+36" } });
    // Each knob's name is centred 62 px below the knob centre.
    caption (g, t, "INPUT", { ic.x - 60.0f, ic.y + 62.0f, 120.0f, 20.0f }, 16.0f);
    caption (g, t, "BIAS", { bc.x - 60.0f, bc.y + 62.0f, 120.0f, 20.0f }, 16.0f);

    // These captions fill the rectangles of the two summing states.
    caption (g, t, "2 CH", layout::flashSummingOne, 15.0f);
    caption (g, t, "8 CH", layout::flashSummingZero, 15.0f);
}

void emulationLegends (Graphics& g, const Theme& t)
{
    sectionTitle (g, t, "EMULATION", { 1156.0f, 64.0f });
    const auto a = layout::analogKnob, l = layout::tlaKnob;
    // Names sit 205 px below the top of each knob rectangle. The model names sit 232 px below the
    // top of the analog knob.
    caption (g, t, "ANALOG", { a.getX(), a.getY() + 205.0f, a.getWidth(), 22.0f }, 17.0f);
    caption (g, t, "TLA", { l.getX(), l.getY() + 205.0f, l.getWidth(), 22.0f }, 17.0f);
    // The selector points left at 0 ("Brisko") and right at 1 ("Solvane"):
    // each model's name sits on the side the pointer turns to.
    caption (g, t, "BRISKO", { a.getX() - 6.0f, a.getY() + 232.0f, a.getWidth() * 0.5f, 16.0f }, 11.0f, Justification::centred, true);
    // This half-width box starts 6 px right of the knob's centre, mirroring BRISKO, which starts 6
    // px left of the knob's left edge.
    caption (g, t, "SOLVANE", { a.getCentreX() + 6.0f, a.getY() + 232.0f, a.getWidth() * 0.5f, 16.0f }, 11.0f, Justification::centred, true);
}

void drawBackground (Graphics& g, Image& image, const Theme& t)
{
    // Order matters. The brushed base writes the image pixels directly and comes first, and the
    // sections come next, so every legend and scale drawn through g lands on top of both.
    brushedBase (image, t);
    topRail (g, t);
    for (auto r : { brandPanel, inputPanel, eqPanel, compPanel, emuPanel, outPanel })
        sectionPanel (g, r, t);

    brand (g, t);
    // Each dial is drawn inside its own meter rectangle from the layout table. meterFace moves the
    // origin there.
    meterFace (g, t, layout::meterL, "L");
    meterFace (g, t, layout::meterR, "R");
    inputLegends (g, t);
    emulationLegends (g, t);
    eqLegends (g, t);
    compLegends (g, t);

    sectionTitle (g, t, "OUTPUT", { 1156.0f, 428.0f });
    faderScale (g, t, layout::faderL, "L");
    faderScale (g, t, layout::faderR, "R");
    caption (g, t, "LINK", { layout::linkButton.getX() - 10.0f, layout::linkButton.getBottom() + 2.0f, layout::linkButton.getWidth() + 20.0f, 18.0f }, 13.0f);
}

void drawOverlay (Graphics& g, const Theme& t)
{
    for (auto m : { layout::meterL, layout::meterR })
    {
        // Bezel ring around the dial.
        Path ring;
        // The ring is the area between m expanded by 9 px and m itself. Even-odd winding, set on
        // the next line, turns the inner rectangle into a hole.
        ring.addRoundedRectangle (m.expanded (9.0f), 14.0f);
        ring.addRoundedRectangle (m, 8.0f);
        ring.setUsingNonZeroWinding (false);
        softShadow (g, ring, Colours::black.withAlpha (0.6f), 6, { 1, 3 });
        // A diagonal gradient from above the ring's top-left to below its bottom-right.
        g.setGradientFill (ColourGradient (t.bezelLight, m.getX(), m.getY() - 9.0f, t.bezelDark, m.getRight(), m.getBottom() + 9.0f, false));
        g.fillPath (ring);
        g.setColour (Colours::white.withAlpha (0.25f));
        Path outerEdge;
        outerEdge.addRoundedRectangle (m.expanded (8.5f), 13.5f);
        g.strokePath (outerEdge, PathStrokeType (1.0f));
        g.setColour (Colours::black.withAlpha (0.8f));
        Path innerEdge;
        innerEdge.addRoundedRectangle (m.expanded (0.5f), 8.5f);
        g.strokePath (innerEdge, PathStrokeType (1.5f));

        // Inner shadow of the bezel on the dial.
        {
            Graphics::ScopedSaveState s (g);
            // The clip limits the shadow to the dial. The save state removes the clip again before
            // the housing is drawn.
            g.reduceClipRegion (m.toNearestInt());
            // Darkness fades out over the top 16 px of the dial.
            g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.45f), m.getX(), m.getY(), Colours::transparentBlack, m.getX(), m.getY() + 16.0f, false));
            g.fillRect (m);
        }

        // Pivot housing hides the needles' roots.
        const Point<float> pivot { m.getX() + layout::meterPivotX, m.getBottom() };
        Path housing;
        // The arc runs from −π/2 through 0, which is straight up, to π/2. That gives the upper
        // half of a 44 × 40 ellipse centred on the dial's bottom edge, and closeSubPath seals it
        // along that edge.
        housing.addCentredArc (pivot.x, pivot.y, 44.0f, 40.0f, 0.0f, -MathConstants<float>::halfPi, MathConstants<float>::halfPi, true);
        housing.closeSubPath();
        softShadow (g, housing, Colours::black.withAlpha (0.7f), 6, { 0, -1 });
        g.setGradientFill (ColourGradient (t.bezelLight.darker (0.2f), pivot.x, pivot.y - 40.0f, t.bezelDark, pivot.x, pivot.y, false));
        g.fillPath (housing);
        g.setColour (Colours::black.withAlpha (0.7f));
        g.strokePath (housing, PathStrokeType (1.0f));
        // The screw sits 18 px above the bottom edge, inside the housing.
        screw (g, pivot.translated (0.0f, -18.0f), 6.0f, 0.6f, t.screwTint);

        // Glass: a broad soft sheen from the upper left.
        Path glass;
        // The sheen runs from 4 px inside the top-left corner to 72% of the way along the top. A
        // curve then returns it to the left edge at 52% of the dial height.
        glass.startNewSubPath (m.getX() + 4.0f, m.getY() + 4.0f);
        glass.lineTo (m.getX() + m.getWidth() * 0.72f, m.getY() + 4.0f);
        glass.quadraticTo (m.getX() + m.getWidth() * 0.45f, m.getY() + m.getHeight() * 0.3f, m.getX() + 4.0f, m.getY() + m.getHeight() * 0.52f);
        glass.closeSubPath();
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.13f), m.getX(), m.getY(), Colours::white.withAlpha (0.0f),
                                           m.getX() + m.getWidth() * 0.45f, m.getY() + m.getHeight() * 0.35f, false));
        g.fillPath (glass);
    }
}
} // namespace

// Builds five entries: for each theme a background and a meter overlay at the full background
// size, new theme first, then a 512 × 512 logo. Each drawing lambda captures its own copy of the
// theme by value.
std::vector<Entry> panelPictures()
{
    std::vector<Entry> list;
    const auto w = (int) layout::backgroundWidth, h = (int) layout::backgroundHeight;
    for (auto isNew : { true, false })
    {
        const auto t = isNew ? newTheme() : oldTheme();
        list.push_back ({ isNew ? "_Q718_background_NEW.png" : "_Q718_background_OLD.png", w, h, 1,
                          [t] (Graphics& g, int, Rectangle<float>)
                          {
                              // The background needs the pixels for its brushed finish.
                              Image image (Image::ARGB, (int) layout::backgroundWidth, (int) layout::backgroundHeight, true);
                              {
                                  // Scoped so that ig is destroyed before the image is drawn onto
                                  // g.
                                  Graphics ig (image);
                                  drawBackground (ig, image, t);
                              }
                              g.drawImageAt (image, 0, 0);
                          } });
        list.push_back ({ isNew ? "_METER_overlay_NEW.png" : "_METER_overlay_OLD.png", w, h, 1,
                          [t] (Graphics& g, int, Rectangle<float>) { drawOverlay (g, t); } });
    }

    list.push_back ({ "logo.png", 512, 512, 1, [] (Graphics& g, int, Rectangle<float> a)
                      {
                          const auto c = a.getCentre();
                          Path disc;
                          // The disc is inset 24 px, giving radius 232. Its shadow falls 8 px
                          // down.
                          disc.addEllipse (a.reduced (24.0f));
                          softShadow (g, disc, Colours::black.withAlpha (0.6f), 18, { 0, 8 });
                          g.setGradientFill (ColourGradient (Colour (0xff3a3d43), c.x, 40, Colour (0xff141518), c.x, 480, false));
                          g.fillPath (disc);
                          g.setGradientFill (ColourGradient (Colour (0xffe6e6e4), 40, 40, Colour (0xff55575b), 470, 470, false));
                          // The rim is a 12 px stroke on the disc outline, so it covers radius
                          // 226..238.
                          g.strokePath (disc, PathStrokeType (12.0f));
                          Path ring;
                          // The accent ring is inset 70 px, giving radius 186.
                          ring.addEllipse (a.reduced (70.0f));
                          g.setColour (Colour (0xffff9a2e));
                          g.strokePath (ring, PathStrokeType (4.0f));
                          glowLegend (g, "Q718", { 0.0f, 170.0f, 512.0f, 130.0f }, Colour (0xffffc16a), Colour (0xccff8a00), 128.0f, 14, Justification::centred, true, 0.82f);
                          legend (g, "HVX TANDREL", { 0.0f, 300.0f, 512.0f, 40.0f }, Colour (0xffebe6d8), 34.0f);
                          legend (g, "VARNEL KESTRIN", { 0.0f, 345.0f, 512.0f, 26.0f }, Colour (0xff9aa0a8), 20.0f);
                          // 24 ticks, one every 15°, running from radius 200 to 210. They sit
                          // between the accent ring at 186 and the inner side of the rim at 226.
                          for (int i = 0; i < 24; ++i)
                          {
                              const auto ang = MathConstants<float>::twoPi * (float) i / 24.0f;
                              g.setColour (Colour (0xff9aa0a8));
                              const auto p0 = polar (c, 200.0f, ang), p1 = polar (c, 210.0f, ang);
                              g.drawLine (p0.x, p0.y, p1.x, p1.y, 3.0f);
                          }
                      } });
    return list;
}
} // namespace art
