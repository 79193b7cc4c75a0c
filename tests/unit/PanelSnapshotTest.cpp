// The composed panel drawn over its background, at the smallest and the
// double size in both themes: each sampled control shows the picture that
// its parameter value calls for, at the place the layout gives it. Set
// Q718_PANEL_SNAPSHOTS to a folder to keep the pictures.

#include "SkinTestSupport.h"
#include "core/PluginProcessor.h"
#include "editor/PluginGUI.h"

#include <gtest/gtest.h>

#include <limits>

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
