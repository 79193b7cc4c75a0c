// What the editor asks to repaint: an idle editor nothing, a parameter change
// only its own control, and the meters, the lamp and the readout only when
// what they show changes. Every repaint of the panel also redraws the
// background and the overlay under the area, so a widget that repaints the
// same pixels 25 times a second costs the message thread for nothing.
//
// The areas are caught where the framework reports them: a component with a
// cached image is told of every area it or a child asks to repaint.

#include "SkinTestSupport.h"
#include "StateTestSupport.h"
#include "editor/GRDisplay.h"
#include "editor/GRLED.h"
#include "editor/IOMeter.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace
{
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& component;
    juce::RectangleList<int> areas;
};

// Records the areas from now on, for as long as it lives. The component owns
// its cached image, and repaints itself whole when one is installed.
struct Recording
{
    explicit Recording (juce::Component& c) : component (c), recorder (*new RepaintRecorder (c))
    {
        component.setCachedComponentImage (&recorder);
        recorder.areas.clear();
    }

    ~Recording() { component.setCachedComponentImage (nullptr); }

    juce::Component& component;
    RepaintRecorder& recorder;
    const juce::RectangleList<int>& areas = recorder.areas;
};

// Paints the widget as its window would, so that it knows what is on screen.
void paintOnce (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paint (g);
}
} // namespace

TEST (RepaintAreas, MeterLampAndReadoutRepaintOnlyWhenWhatTheyShowChanges)
{
    float level = -100.0f, reduction = 0.0f;
    IOMeter meter ([&] { return level; }, [&] { return level; }, [&] { return level; }, [&] { return level; });
    GRLED lamp ([&] { return reduction; });
    GRDisplay readout ([&] { return reduction; });

    juce::Component* widgets[] = { &meter, &lamp, &readout };
    for (auto* w : widgets)
    {
        w->setBounds (0, 0, 139, 113);
        w->setVisible (true);
    }
    meter.stopTimer (IOMeter::frameTimer);
    lamp.stopTimer (GRLED::frameTimer);
    readout.stopTimer (GRDisplay::pollTimer);

    const auto tick = [&] (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            meter.timerCallback (IOMeter::frameTimer);
            lamp.timerCallback (GRLED::frameTimer);
            readout.timerCallback (GRDisplay::pollTimer);
        }
    };

    // Steady levels: once the needles and numbers have settled and been
    // painted, the widgets stay due (needles above the floor, a reading
    // above 0) but ask for nothing more.
    level = -12.0f;
    reduction = 3.0f;
    tick (40);
    readout.timerCallback (GRDisplay::holdTimer);
    tick (40);
    for (auto* w : widgets)
        paintOnce (*w);
    EXPECT_TRUE (meter.advance()) << "a needle above the floor keeps the meter due";

    {
        Recording m (meter), l (lamp), r (readout);
        tick (25); // one second
        EXPECT_TRUE (m.areas.isEmpty()) << m.areas.getBounds().toString();
        EXPECT_TRUE (l.areas.isEmpty()) << l.areas.getBounds().toString();
        EXPECT_TRUE (r.areas.isEmpty()) << r.areas.getBounds().toString();
    }

    // A change of what is shown is painted at the next tick.
    {
        Recording m (meter), l (lamp), r (readout);
        level = -3.0f;
        reduction = 5.5f;
        tick (1);
        EXPECT_EQ (m.areas.getBounds(), meter.getLocalBounds());
        EXPECT_EQ (l.areas.getBounds(), lamp.getLocalBounds());
        EXPECT_EQ (r.areas.getBounds(), readout.getLocalBounds());
    }
}

TEST (RepaintAreas, AnIdleEditorRepaintsNothingAndAParameterChangeOnlyItsControl)
{
    statetest::ScopedDocumentsFolder documents;

    for (const auto& [w, h] : { std::pair { 808, 603 }, std::pair { 1617, 1206 } })
    {
        PluginProcessor processor;
        PluginEditor editor (processor);
        editor.setSize (w, h);
        editor.timerCallback (PluginEditor::aboutTimer);
        auto& panel = editor.mainPanel;
        // The first paint shows every widget as it is; the value labels and
        // the opening's own animations are over after a while.
        paintOnce (panel);
        for (auto* child : panel.getChildren())
            if (child->isVisible())
                paintOnce (*child);
        skintest::runFor (2500);
        for (auto* child : panel.getChildren())
            if (child->isVisible())
                paintOnce (*child);

        const auto label = juce::String (w) + "x" + juce::String (h);

        // The preset bar's modified mark comes up a while after a change (or
        // late from the opening): its corner is repainted when the bar's
        // timer sees the mark come or go, and only then.
        const auto marked = [&] { return panel.presetBar.redDotSeen; };
        const auto outside = [&] (const juce::RectangleList<int>& areas, juce::Rectangle<int> allowed, bool markChanged)
        {
            juce::RectangleList<int> rest;
            for (const auto& r : areas)
                if (! allowed.contains (r) && ! (markChanged && panel.presetBar.getBounds().contains (r)))
                    rest.add (r);
            return rest;
        };

        {
            const auto markBefore = marked();
            Recording recorder (panel);
            skintest::runFor (1200);
            const auto rest = outside (recorder.areas, {}, marked() != markBefore);
            EXPECT_TRUE (rest.isEmpty()) << label << ": an idle editor repainted " << rest.getBounds().toString();
        }

        auto& state = processor.getValueTreeState();
        const struct
        {
            const char* id;
            float normalised;
            juce::Component* control;
        } changes[] = {
            { "vk_q718_comp_threshold_sldr", 0.3f, &panel.thresholdKnob },
            { "vk_q718_input_sldr", 0.8f, &panel.inputKnob },
            { "vk_q718_eq_lgain_sldr", 0.9f, &panel.gainKnobs[0] },
            { "vk_q718_mainoutl_sldr", 0.2f, &panel.faderL },
            { "vk_q718_phaseflip_btn", 1.0f, &panel.phaseButton },
        };

        for (const auto& c : changes)
        {
            const auto markBefore = marked();
            Recording recorder (panel);
            state.getParameter (c.id)->setValueNotifyingHost (c.normalised);
            skintest::runFor (300);
            EXPECT_FALSE (recorder.areas.isEmpty()) << label << " " << c.id;
            const auto rest = outside (recorder.areas, c.control->getBounds(), marked() != markBefore);
            EXPECT_TRUE (rest.isEmpty()) << label << " " << c.id << " repainted " << rest.getBounds().toString()
                                         << " outside its control at " << c.control->getBounds().toString();
        }
    }
}
