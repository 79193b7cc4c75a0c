// What a host hears while the user edits in the editor's window: every kind
// of edit, driven by mouse events through the window's peer, is recorded at
// the processor's parameters. Touch and latch automation only record a change
// that arrives inside a gesture, so each parameter an edit moves must see
// begin, change(s), end, once per click or drag, and nothing outside.
#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "StateTestSupport.h"
#include "editor/PanelLayout.h"
#include "editor/PluginEditor.h"

#include <functional>
#include <map>

namespace
{
void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Every gesture start and end and every value change, in order, per parameter.
struct Recorder : juce::AudioProcessorParameter::Listener
{
    explicit Recorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~Recorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override { events[idOf (index)] += 'C'; }
    void parameterGestureChanged (int index, bool starting) override { events[idOf (index)] += starting ? 'B' : 'E'; }

    juce::String idOf (int index) const
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return withId != nullptr ? withId->paramID : juce::String (index);
    }

    juce::AudioProcessor& processor;
    std::map<juce::String, std::string> events; // 'B' begin, 'C' change, 'E' end
};

// True when the events are `gestures` gestures in a row, each holding at least
// one change and nothing else.
bool isGestures (const std::string& events, size_t gestures)
{
    size_t count = 0, i = 0;
    while (i < events.size())
    {
        if (events[i++] != 'B')
            return false;
        const auto changes = i;
        while (i < events.size() && events[i] == 'C')
            ++i;
        if (i == changes || i == events.size() || events[i++] != 'E')
            return false;
        ++count;
    }
    return count == gestures;
}

using Target = std::function<juce::Component& (PluginGUI&)>;

template <typename Control>
Target member (Control PluginGUI::*control)
{
    return [control] (PluginGUI& p) -> juce::Component& { return p.*control; };
}

Target stepButton (juce::OwnedArray<juce::ToggleButton> PluginGUI::*steps, int index)
{
    return [steps, index] (PluginGUI& p) -> juce::Component& { return *(p.*steps)[index]; };
}

// One user action on a control, at a point given as fractions of its size: a
// click, a vertical drag (pixels, negative is up) or a wheel move.
struct Action
{
    enum Kind { click, drag, wheel };
    Kind kind;
    Target target;
    juce::Point<float> at { 0.5f, 0.5f };
    int dragBy = 0;
};

Action click (Target t, juce::Point<float> at = { 0.5f, 0.5f }) { return { Action::click, std::move (t), at }; }
Action drag (Target t, int by, juce::Point<float> at = { 0.5f, 0.4f }) { return { Action::drag, std::move (t), at, by }; }
Action wheel (Target t) { return { Action::wheel, std::move (t) }; }

struct Edit
{
    const char* name;
    std::vector<std::pair<const char*, float>> start; // parameter values set first, in order
    int keys;                                         // modifier keys held throughout
    std::vector<Action> actions;
    std::vector<const char*> changed;                 // each moves once per action
};

class EditGestures : public ::testing::Test
{
protected:
    void set (const juce::String& id, float plain)
    {
        auto* p = processor->getValueTreeState().getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Mouse events go into the window's peer as the window system delivers
    // them, so the control on top at the point gets them, with its mouse
    // listeners (skins, couplers) after it. Event times step a second apart
    // for each action, so no two clicks make a double click.
    void perform (PluginEditor& editor, const Action& a, const std::vector<juce::String>& changed, const Recorder& recorder)
    {
        auto& peer = *editor.getPeer();
        auto& target = a.target (editor.mainPanel);
        const auto from = editor.getLocalPoint (&target, target.getLocalBounds().toFloat().getRelativePoint (a.at.x, a.at.y));
        ASSERT_TRUE (&target == editor.getComponentAt (from.toInt()) || target.isParentOf (editor.getComponentAt (from.toInt())))
            << "something else lies over " << target.getName() << " at " << from.toString();

        clock += 1000;
        const auto send = [&] (juce::Point<float> p, juce::ModifierKeys buttons)
        {
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, buttons, juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, clock += 10);
        };
        const auto left = juce::ModifierKeys::leftButtonModifier;

        send (from, {});
        if (a.kind == Action::wheel)
        {
            juce::MouseWheelDetails details { 0.0f, 0.1f, false, false, false };
            peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, from, clock += 10, details);
            runLoop (20);
            return;
        }

        send (from, left);
        runLoop (20);
        if (a.kind == Action::drag)
        {
            for (int step = 1; step <= 4; ++step)
            {
                send (from + juce::Point<float> (0.0f, (float) (a.dragBy * step / 4)), left);
                runLoop (30);
            }

            // A coupled partner follows on its 100 ms timer: the button stays
            // down until every parameter the edit moves has moved.
            const auto allMoved = [&]
            {
                for (const auto& id : changed)
                    if (recorder.events.count (id) == 0 || recorder.events.at (id).find ('C') == std::string::npos)
                        return false;
                return true;
            };
            EXPECT_GE (skintest::waitUntil (allMoved, 5000), 0) << "a partner never moved";
        }
        send (from + juce::Point<float> (0.0f, (float) a.dragBy), {});
        runLoop (50); // anything sent late arrives now, after the end
    }

    statetest::ScopedDocumentsFolder documents;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    juce::int64 clock = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (EditGestures, EveryEditReachesTheHostInsideItsOwnGesture)
{
    using G = PluginGUI;
    const auto shift = juce::ModifierKeys::shiftModifier;

    const Edit edits[] = {
        { "knob drag", { { "vk_q718_comp_threshold_sldr", -20.0f } }, 0, { drag (member (&G::thresholdKnob), -60) }, { "vk_q718_comp_threshold_sldr" } },
        { "analog click zones", { { "vk_q718_emu_savlatte_sldr", 0.0f } }, 0,
          { click (member (&G::analogOneZone)), click (member (&G::analogZeroZone)) }, { "vk_q718_emu_savlatte_sldr" } },
        // No change, so the host hears nothing at all.
        { "click zone for the value already set", { { "vk_q718_emu_savlatte_sldr", 0.0f } }, 0,
          { click (member (&G::analogZeroZone)) }, {} },
        { "TLA click zones", { { "vk_q718_emu_lineamp_sldr", 0.0f } }, 0,
          { click (member (&G::tlaOnZone)), click (member (&G::tlaOffZone)) }, { "vk_q718_emu_lineamp_sldr" } },
        { "summing click zones", { { "vk_q718_emu_x2x8_sldr", 0.0f } }, 0,
          { click (member (&G::summingOneZone)), click (member (&G::summingZeroZone)) }, { "vk_q718_emu_x2x8_sldr" } },
        { "low band click zones", { { "vk_q718_eq_peaklowshelf_sldr", 0.0f } }, 0,
          { click (member (&G::lowBandOneZone)), click (member (&G::lowBandZeroZone)) }, { "vk_q718_eq_peaklowshelf_sldr" } },
        { "high band click zones", { { "vk_q718_eq_peakhighshelf_sldr", 0.0f } }, 0,
          { click (member (&G::highBandOneZone)), click (member (&G::highBandZeroZone)) }, { "vk_q718_eq_peakhighshelf_sldr" } },
        { "multiplier click zones", { { "vk_q718_eq_gainx_sldr", 0.0f } }, 0,
          { click (member (&G::multTwoZone)), click (member (&G::multOneZone)), click (member (&G::multZeroZone)) },
          { "vk_q718_eq_gainx_sldr" } },
        { "frequency step buttons", { { "vk_q718_eq_lmfreq_sldr", 1.0f } }, 0,
          { click (stepButton (&G::lowMidFreqSteps, 5)), click (stepButton (&G::lowMidFreqSteps, 0)) }, { "vk_q718_eq_lmfreq_sldr" } },
        { "gain step buttons", { { "vk_q718_eq_hgain_sldr", 0.0f } }, 0,
          { click (stepButton (&G::highGainSteps, 10)), click (stepButton (&G::highGainSteps, 2)) }, { "vk_q718_eq_hgain_sldr" } },
        // Top-left cell, then the same lit cell again: the filter goes off.
        { "LPF cells", { { "vk_q718_eq_lpf_sldr", 0.0f } }, 0,
          { click (member (&G::lpfKnob), { 0.25f, 0.25f }), click (member (&G::lpfKnob), { 0.25f, 0.25f }) }, { "vk_q718_eq_lpf_sldr" } },
        { "HPF cells", { { "vk_q718_eq_hpf_sldr", 0.0f } }, 0,
          { click (member (&G::hpfKnob), { 0.25f, 0.2f }), click (member (&G::hpfKnob), { 0.25f, 0.2f }) }, { "vk_q718_eq_hpf_sldr" } },
        { "Ratio lamps", { { "vk_q718_comp_ratio_btn", 0.0f } }, 0,
          { click (member (&G::ratioSwitch), { 0.5f, 0.75f }), click (member (&G::ratioSwitch), { 0.5f, 0.25f }) },
          { "vk_q718_comp_ratio_btn" } },
        { "TLA Mode switch", { { "vk_q718_emu_x2x8_sldr", 0.0f }, { "vk_q718_emu_lineamp_sldr", 1.0f }, { "vk_q718_emu_lineampmode_sldr", 0.0f } }, 0,
          { click (member (&G::tlaModeSwitch)), click (member (&G::tlaModeSwitch)) }, { "vk_q718_emu_lineampmode_sldr" } },
        { "linked faders, drag", { { "vk_q718_linkout_btn", 0.0f }, { "vk_q718_mainoutl_sldr", -3.0f }, { "vk_q718_mainoutr_sldr", -5.0f }, { "vk_q718_linkout_btn", 1.0f } }, 0,
          { drag (member (&G::faderL), -60, { 0.5f, 0.6f }) }, { "vk_q718_mainoutl_sldr", "vk_q718_mainoutr_sldr" } },
        { "linked faders, wheel", { { "vk_q718_linkout_btn", 0.0f }, { "vk_q718_mainoutl_sldr", -3.0f }, { "vk_q718_mainoutr_sldr", -5.0f }, { "vk_q718_linkout_btn", 1.0f } }, 0,
          { wheel (member (&G::faderR)) }, { "vk_q718_mainoutl_sldr", "vk_q718_mainoutr_sldr" } },
        { "Shift-coupled input and faders", { { "vk_q718_linkout_btn", 0.0f }, { "vk_q718_input_sldr", 0.0f }, { "vk_q718_mainoutl_sldr", 0.0f }, { "vk_q718_mainoutr_sldr", 0.0f } }, shift,
          { drag (member (&G::inputKnob), -40) }, { "vk_q718_input_sldr", "vk_q718_mainoutl_sldr", "vk_q718_mainoutr_sldr" } },
        { "Shift-coupled comp out and faders", { { "vk_q718_linkout_btn", 0.0f }, { "vk_q718_comp_output_sldr", 0.0f }, { "vk_q718_mainoutl_sldr", 0.0f }, { "vk_q718_mainoutr_sldr", 0.0f } }, shift,
          { drag (member (&G::compOutKnob), -40) }, { "vk_q718_comp_output_sldr", "vk_q718_mainoutl_sldr", "vk_q718_mainoutr_sldr" } },
        { "Shift-coupled linked fader and input", { { "vk_q718_linkout_btn", 0.0f }, { "vk_q718_input_sldr", 0.0f }, { "vk_q718_mainoutl_sldr", -3.0f }, { "vk_q718_mainoutr_sldr", -5.0f }, { "vk_q718_linkout_btn", 1.0f } }, shift,
          { drag (member (&G::faderR), -60, { 0.5f, 0.6f }) }, { "vk_q718_mainoutr_sldr", "vk_q718_mainoutl_sldr", "vk_q718_input_sldr" } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        // A new window for each edit: a switch's first press differs from later ones.
        PluginEditor editor (*processor);
        editor.addToDesktop (0);
        editor.setBounds (0, 0, 808, 603);
        editor.setVisible (true);
        runLoop (100);
        ASSERT_NE (editor.getPeer(), nullptr);

        for (const auto& [id, value] : edit.start)
            set (id, value);
        editor.mainPanel.timerCallback (PluginGUI::refreshTimer); // shows "TLA Mode" where it applies
        runLoop (50);

        std::vector<juce::String> changed (edit.changed.begin(), edit.changed.end());
        Recorder recorder (*processor);
        {
            skintest::HeldKeys keys (edit.keys);
            for (const auto& action : edit.actions)
                perform (editor, action, changed, recorder);
        }

        for (const auto& id : changed)
        {
            const auto it = recorder.events.find (id);
            const auto events = it != recorder.events.end() ? it->second : std::string();
            EXPECT_TRUE (isGestures (events, edit.actions.size())) << id << ": " << events;
        }

        // Nothing else reached the host.
        for (const auto& [id, events] : recorder.events)
            EXPECT_NE (std::find (changed.begin(), changed.end(), id), changed.end()) << id << ": " << events;
    }
}

TEST_F (EditGestures, AHiddenTlaModeSwitchTakesNoInputAndWorksAgainWhenShown)
{
    const auto mode = "vk_q718_emu_lineampmode_sldr";

    // The MODE slot of the top bar: the panel, at the switch's centre.
    const Target panel = [] (PluginGUI& p) -> juce::Component& { return p; };
    const juce::Point<float> slot { panelLayout::tlaModeSwitch.getCentreX() / panelLayout::backgroundWidth,
                                    panelLayout::tlaModeSwitch.getCentreY() / panelLayout::backgroundHeight };

    const struct { const char* name; float summing, tla; } hiddenBy[] = { { "TLA off", 0.0f, 0.0f }, { "Summing on", 1.0f, 1.0f } };

    for (const auto& hidden : hiddenBy)
    {
        SCOPED_TRACE (hidden.name);
        PluginEditor editor (*processor);
        editor.addToDesktop (0);
        editor.setBounds (0, 0, 808, 603);
        editor.setVisible (true);
        runLoop (100);
        ASSERT_NE (editor.getPeer(), nullptr);
        auto& gui = editor.mainPanel;

        set (mode, 0.0f);
        set ("vk_q718_emu_x2x8_sldr", hidden.summing);
        set ("vk_q718_emu_lineamp_sldr", hidden.tla);
        gui.timerCallback (PluginGUI::refreshTimer);
        runLoop (50);
        ASSERT_EQ (gui.tlaModeSwitch.getAlpha(), 0.0f) << "the slot is blank";

        {
            Recorder recorder (*processor);
            for (const auto& action : { Action { Action::wheel, panel, slot }, click (panel, slot) })
                perform (editor, action, {}, recorder);

            for (const auto& [id, events] : recorder.events)
                ADD_FAILURE() << "the blank slot sent " << id << ": " << events;
        }

        // Shown again, the switch takes the wheel and clicks as before.
        set ("vk_q718_emu_x2x8_sldr", 0.0f);
        set ("vk_q718_emu_lineamp_sldr", 1.0f);
        gui.timerCallback (PluginGUI::refreshTimer);
        runLoop (50);
        ASSERT_EQ (gui.tlaModeSwitch.getAlpha(), 1.0f);

        {
            Recorder recorder (*processor);
            for (const auto& action : { wheel (member (&PluginGUI::tlaModeSwitch)), click (member (&PluginGUI::tlaModeSwitch)) })
                perform (editor, action, { mode }, recorder);

            const auto it = recorder.events.find (mode);
            EXPECT_TRUE (it != recorder.events.end() && isGestures (it->second, 2))
                << (it != recorder.events.end() ? it->second : std::string ("nothing"));
            for (const auto& [id, events] : recorder.events)
                EXPECT_EQ (id, mode) << events;
        }
    }
}
