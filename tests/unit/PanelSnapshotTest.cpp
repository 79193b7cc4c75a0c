// The composed panel drawn over its background, at the smallest and the
// double size in both themes: each sampled control shows the picture that
// its parameter value calls for, at the place the layout gives it. Set
// Q718_PANEL_SNAPSHOTS to a folder to keep the pictures.

#include "SkinTestSupport.h"
#include "core/PluginProcessor.h"
#include "editor/PluginGUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
// The panel inside a parent that draws the theme's background the way the
// editor window does: at full width, its height following the picture.
struct ComposedPanel : juce::Component
{
    ComposedPanel (PluginProcessor& p, int w, int h, bool newTheme) : panel (p)
    {
        addAndMakeVisible (panel);
        setSize (w, h);
        panel.setBounds (getLocalBounds());
        panel.themeButton.setToggleState (! newTheme, juce::dontSendNotification);
        panel.themeButton.setToggleState (newTheme, juce::sendNotificationSync);
    }

    void paint (juce::Graphics& g) override
    {
        const auto& bg = panel.backgroundImage;
        if (bg.getWidth() > 0)
            g.drawImage (bg, { 0.0f, 0.0f, (float) getWidth(), (float) (getWidth() * bg.getHeight() / bg.getWidth()) },
                         juce::RectanglePlacement::stretchToFit);
    }

    // Background and overlay alone, every control hidden.
    juce::Image backgroundShot()
    {
        std::vector<std::pair<juce::Component*, bool>> shown;
        for (auto* c : panel.getChildren())
        {
            shown.emplace_back (c, c->isVisible());
            c->setVisible (false);
        }
        auto shot = skintest::snapshot (*this);
        for (auto& [c, visible] : shown)
            c->setVisible (visible);
        return shot;
    }

    PluginGUI panel;
};

// Index of the candidate picture that, drawn over the background at the
// control's draw area, comes closest to the composed shot; and how close.
std::pair<int, double> closestPicture (const juce::Image& shot, const juce::Image& background, const juce::Component& control,
                                       juce::Rectangle<float> drawArea, const juce::Array<juce::Image>& pictures)
{
    int best = -1;
    double bestDifference = std::numeric_limits<double>::max();
    for (int i = 0; i < pictures.size(); ++i)
    {
        auto candidate = background.createCopy();
        {
            juce::Graphics g (candidate);
            g.drawImage (pictures[i], drawArea + control.getPosition().toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        const auto d = skintest::difference (shot, candidate, control.getBounds());
        if (d < bestDifference)
        {
            bestDifference = d;
            best = i;
        }
    }
    return { best, bestDifference };
}

float luminance (juce::Colour c) { return 0.299f * c.getFloatRed() + 0.587f * c.getFloatGreen() + 0.114f * c.getFloatBlue(); }

using Plane = std::vector<std::vector<float>>;

Plane lumaOf (const juce::Image& image, juce::Rectangle<int> region)
{
    region = region.getIntersection (image.getBounds());
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    Plane luma;
    for (int y = region.getY(); y < region.getBottom(); ++y)
    {
        std::vector<float> row;
        for (int x = region.getX(); x < region.getRight(); ++x)
            row.push_back (luminance (d.getPixelColour (x, y)));
        luma.push_back (std::move (row));
    }
    return luma;
}

// Each pixel's distance from its row's median: the panel's finish runs along
// the rows, so what stands out is print.
Plane inkOf (const juce::Image& image, juce::Rectangle<int> region)
{
    auto ink = lumaOf (image, region);
    for (auto& row : ink)
    {
        auto sorted = row;
        std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
        const auto median = sorted[sorted.size() / 2];
        for (auto& v : row)
            v = std::abs (v - median);
    }
    return ink;
}

// A word set in the panel's legend face (bold, narrowed) at the panel's scale.
Plane wordInk (const juce::String& text, float height)
{
    const auto font = juce::Font ("DejaVu Sans", height, juce::Font::bold).withHorizontalScale (0.86f);
    const auto w = (int) std::ceil (font.getStringWidthFloat (text)) + 2, h = (int) std::ceil (font.getHeight()) + 2;
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    }
    return lumaOf (image, image.getBounds());
}

// Best normalised correlation of a word's ink anywhere inside a region's ink.
double bestCorrelation (const Plane& region, const Plane& word)
{
    const auto rh = region.size(), rw = region.empty() ? 0 : region[0].size();
    const auto wh = word.size(), ww = word.empty() ? 0 : word[0].size();
    double wordEnergy = 0.0;
    for (const auto& row : word)
        for (auto v : row)
            wordEnergy += (double) v * v;
    double best = 0.0;
    for (size_t oy = 0; oy + wh <= rh; ++oy)
        for (size_t ox = 0; ox + ww <= rw; ++ox)
        {
            double cross = 0.0, energy = 0.0;
            for (size_t y = 0; y < wh; ++y)
                for (size_t x = 0; x < ww; ++x)
                {
                    const auto r = (double) region[oy + y][ox + x];
                    cross += r * word[y][x];
                    energy += r * r;
                }
            if (energy > 0.0)
                best = std::max (best, cross / std::sqrt (energy * wordEnergy));
        }
    return best;
}

// Horizontal side (-1 left, +1 right) to which a dark pointer turns: the
// centre of the pixels that are darker in this shot than in the other one.
int pointerSide (const juce::Image& shot, const juce::Image& other, juce::Rectangle<int> region, float centreX)
{
    const juce::Image::BitmapData a (shot, juce::Image::BitmapData::readOnly), b (other, juce::Image::BitmapData::readOnly);
    double weight = 0.0, moment = 0.0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto darker = luminance (b.getPixelColour (x, y)) - luminance (a.getPixelColour (x, y));
            if (darker > 0.1f)
            {
                weight += darker;
                moment += darker * ((float) x + 0.5f - centreX);
            }
        }
    EXPECT_GT (weight, 20.0) << "the pointer moves between the two values";
    return moment < 0.0 ? -1 : 1;
}

void keep (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("Q718_PANEL_SNAPSHOTS", {});
    if (folder.isEmpty())
        return;
    const auto file = juce::File (folder).getChildFile (name);
    file.deleteFile();
    juce::PNGImageFormat png;
    if (auto stream = file.createOutputStream())
        png.writeImageToStream (image, *stream);
}
} // namespace

TEST (PanelSnapshot, ControlsShowTheCellsOfTheirValuesAtBothSizesAndThemes)
{
    for (const auto& [w, h] : { std::pair<int, int> { 808, 603 }, { 1616, 1206 } })
    {
        for (const auto newTheme : { true, false })
        {
            PluginProcessor processor;
            auto& state = processor.getValueTreeState();
            const auto set = [&] (const char* id, float plain)
            {
                auto* p = state.getParameter (id);
                p->setValueNotifyingHost (p->convertTo0to1 (plain));
            };
            set ("vk_q718_bypass_btn", 0.0f);
            set ("vk_q718_phaseflip_btn", 1.0f);
            set ("vk_q718_comp_bypass_btn", 1.0f);
            set ("vk_q718_comp_schp_btn", 0.0f);
            set ("vk_q718_eq_actv_btn", 1.0f);
            set ("vk_q718_linkout_btn", 0.0f);
            set ("vk_q718_input_sldr", -12.0f);
            set ("vk_q718_comp_threshold_sldr", 100000.0f); // clamped to the top
            set ("vk_q718_eq_lgain_sldr", -5.0f);
            set ("vk_q718_eq_hgain_sldr", 5.0f);

            ComposedPanel composed (processor, w, h, newTheme);
            auto& p = composed.panel;
            skintest::runFor (20);
            const auto shot = skintest::snapshot (composed);
            const auto background = composed.backgroundShot();
            const auto label = juce::String (w) + "x" + juce::String (h) + (newTheme ? "-new" : "-old");
            keep (shot, "panel-" + label + ".png");
            EXPECT_EQ (p.themeIsNew, newTheme ? 1 : 0);

            // Two-state buttons: 0 the unlit picture, 1 the lit one.
            const struct { juce::Button* button; LAFs::ButtonLAF* skin; int expected; } buttons[] = {
                { &p.bypassButton, &p.bypassSkin, 0 },        { &p.powerButton, &p.powerSkin, 1 },
                { &p.phaseButton, &p.phaseSkin, 1 },          { &p.compActiveButton, &p.compActiveSkin, 1 },
                { &p.sidechainHpButton, &p.sidechainHpSkin, 0 }, { &p.eqActiveButton, &p.eqActiveSkin, 1 },
                { &p.linkButton, &p.linkSkin, 0 },            { &p.abSwitch, &p.abSkin, 0 },
            };
            for (const auto& b : buttons)
            {
                const auto [index, difference] = closestPicture (shot, background, *b.button, b.skin->drawRect,
                                                                 { b.skin->offImage, b.skin->onImage });
                EXPECT_EQ (index, b.expected) << label << " " << b.button->getName();
                EXPECT_LT (difference, 2.0) << label << " " << b.button->getName();
            }

            // Filmstrip knobs at the ends of their ranges: first or last frame.
            const struct { juce::Slider* knob; LAFs::SliderLAF* skin; bool top; } knobs[] = {
                { &p.inputKnob, &p.inputSkin, false }, { &p.thresholdKnob, &p.thresholdSkin, true },
                { &p.gainKnobs[0], &p.gainKnobSkins[0], false }, { &p.gainKnobs[3], &p.gainKnobSkins[3], true },
            };
            for (const auto& k : knobs)
            {
                const auto& frames = k.skin->frames;
                ASSERT_GT (frames.size(), 2);
                const auto [index, difference] = closestPicture (shot, background, *k.knob, k.skin->drawBounds,
                                                                 { frames.getFirst(), frames[frames.size() / 2], frames.getLast() });
                EXPECT_EQ (index, k.top ? 2 : 0) << label << " " << k.knob->getName();
                EXPECT_LT (difference, 2.0) << label << " " << k.knob->getName();
            }
        }
    }
}

TEST (PanelSnapshot, AnalogCaptionsSitOnTheSidesTheSelectorPointsTo)
{
    // The selector's picture at each of its two values decides which side
    // is which; the caption on each side must read that value's text.
    for (const auto& [w, h] : { std::pair<int, int> { 808, 603 }, { 1616, 1206 } })
    {
        for (const auto newTheme : { true, false })
        {
            PluginProcessor processor;
            auto* analog = processor.getValueTreeState().getParameter ("vk_q718_emu_savlatte_sldr");
            ASSERT_NE (analog, nullptr);
            ComposedPanel composed (processor, w, h, newTheme);
            const auto label = juce::String (w) + "x" + juce::String (h) + (newTheme ? "-new" : "-old");

            juce::Image shots[2];
            for (int value : { 0, 1 })
            {
                analog->setValueNotifyingHost ((float) value);
                skintest::runFor (450); // the value's flash is over
                shots[value] = skintest::snapshot (composed);
            }

            // The pointer turns in the knob's body, below the two marks.
            const auto knob = composed.panel.analogKnob.getBounds();
            const auto body = knob.withTrimmedTop ((int) ((float) knob.getHeight() * 0.3f)).withHeight ((int) ((float) knob.getHeight() * 0.5f));
            const int sides[2] = { pointerSide (shots[0], shots[1], body, (float) knob.getCentreX()),
                                   pointerSide (shots[1], shots[0], body, (float) knob.getCentreX()) };
            ASSERT_NE (sides[0], sides[1]) << label;

            // The two captions sit in a strip under the knob's name, one each
            // side of the knob's centre.
            const auto background = composed.backgroundShot();
            const auto scale = (float) w / 1617.0f;
            const auto strip = juce::Rectangle<int> (knob.getX() - knob.getWidth() / 10, knob.getY() + (int) ((float) knob.getHeight() * 0.88f),
                                                     knob.getWidth() * 6 / 5, (int) ((float) knob.getHeight() * 0.12f));
            const auto leftHalf = strip.withRight (knob.getCentreX()), rightHalf = strip.withLeft (knob.getCentreX());

            for (int value : { 0, 1 })
            {
                const auto text = analog->getText ((float) value, 64).toUpperCase();
                const auto otherText = analog->getText ((float) (1 - value), 64).toUpperCase();
                const auto ownSide = inkOf (background, sides[value] < 0 ? leftHalf : rightHalf);
                const auto own = bestCorrelation (ownSide, wordInk (text, 11.0f * scale));
                const auto other = bestCorrelation (ownSide, wordInk (otherText, 11.0f * scale));
                // At the small size the letters are a few pixels high and
                // the two words resemble each other more.
                EXPECT_GT (own, other + (w > 1000 ? 0.1 : 0.02)) << label << ": " << text << " should be printed on the "
                                             << (sides[value] < 0 ? "left" : "right") << " (" << own << " vs " << other << ")";
                EXPECT_GT (own, 0.6) << label << " " << text;
            }
        }
    }
}

TEST (PanelSnapshot, ValueLabelsCoverNoPrintOfTheFace)
{
    // Every value label, where it shows on hover or on a click, lies over a
    // plain part of the background: no caption, numeral, legend or scale.
    for (const auto& [w, h] : { std::pair<int, int> { 808, 603 }, { 1616, 1206 } })
    {
        for (const auto newTheme : { true, false })
        {
            PluginProcessor processor;
            ComposedPanel composed (processor, w, h, newTheme);
            const auto label = juce::String (w) + "x" + juce::String (h) + (newTheme ? "-new" : "-old");
            const auto background = composed.backgroundShot();

            int checked = 0;
            for (auto* child : composed.panel.getChildren())
            {
                auto* slider = dynamic_cast<juce::Slider*> (child);
                auto* skin = slider != nullptr ? dynamic_cast<LAFs::SliderLAF*> (&slider->getLookAndFeel()) : nullptr;
                // Knobs and faders (mode 0); the switches show no value label.
                if (skin == nullptr || skin->mode != 0 || ! skin->valueLabelEnabled || skin->valueLabel == nullptr)
                    continue;

                // Where the skin's layout puts the label for the slider's size.
                const auto area = (skin->getSliderLayout (*slider).textBoxBounds + slider->getPosition()).getIntersection (slider->getBounds());
                ASSERT_FALSE (area.isEmpty()) << label << " " << slider->getName();
                ++checked;

                int printed = 0;
                for (const auto& row : inkOf (background, area))
                    printed += (int) std::count_if (row.begin(), row.end(), [] (float v) { return v > 0.12f; });
                EXPECT_EQ (printed, 0) << label << ": the value label of " << slider->getName() << " at " << area.toString()
                                       << " covers print";
                skin->valueLabel->setAlpha (1.0f);
            }
            // Knobs of the compressor, input and bias, band gains, trim, faders.
            EXPECT_EQ (checked, 4 + 2 + 4 + 1 + 2) << label;
            keep (skintest::snapshot (composed), "labels-" + label + ".png");
        }
    }
}
