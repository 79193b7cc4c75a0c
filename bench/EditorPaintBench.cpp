// What painting the editor costs the message thread: the whole window, as
// after opening or a theme change, and the area of one knob, as after an
// automated parameter change, at the smallest size and at double size. The
// window is painted the way its peer paints a dirty area: from the top-level
// component down, clipped to the area, into an RGB image of the window's
// size. The preset folder lives in a temporary documents folder.

#include <benchmark/benchmark.h>

#include "core/Platform.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

namespace
{
struct EditorAtSize
{
    EditorAtSize (int w, int h)
    {
        editor.setSize (w, h);
        editor.timerCallback (PluginEditor::aboutTimer); // the panel shown
        canvas = juce::Image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
        paint (canvas.getBounds()); // what the first paint prepares is not measured
    }

    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, true);
    }

    juce::Rectangle<int> knobArea() const
    {
        const auto& knob = editor.mainPanel.thresholdKnob;
        return editor.getLocalArea (&knob, knob.getLocalBounds());
    }

    PluginProcessor processor;
    PluginEditor editor { processor };
    juce::Image canvas;
};

struct Framework
{
    Framework()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("q718-bench-docs", {}, false))
    {
        root.createDirectory();
        platform::setSharedDocumentsFolderOverride (root);
    }

    ~Framework()
    {
        platform::setSharedDocumentsFolderOverride ({});
        root.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File root;
};

// The two sizes differ in width: the width picks the editor.
EditorAtSize& editorAt (int w)
{
    static Framework framework;
    static EditorAtSize small (808, 603), large (1617, 1206);
    return w < 1000 ? small : large;
}

void FullRepaint (benchmark::State& state)
{
    auto& e = editorAt ((int) state.range (0));
    for (auto _ : state)
    {
        e.paint (e.canvas.getBounds());
        benchmark::ClobberMemory();
    }
    state.SetLabel (juce::String (e.editor.getWidth()).toStdString() + "x" + juce::String (e.editor.getHeight()).toStdString());
}

void KnobRepaint (benchmark::State& state)
{
    auto& e = editorAt ((int) state.range (0));
    const auto area = e.knobArea();
    // Move the knob every time, as automation does.
    auto& knob = e.editor.mainPanel.thresholdKnob;
    double value = 0.0;
    for (auto _ : state)
    {
        value = value > 0.9 ? 0.0 : value + 0.01;
        knob.setValue (knob.proportionOfLengthToValue (value), juce::dontSendNotification);
        e.paint (area);
        benchmark::ClobberMemory();
    }
    state.SetLabel (area.toString().toStdString());
}
} // namespace

BENCHMARK (FullRepaint)->Args ({ 808, 603 })->Args ({ 1617, 1206 })->Unit (benchmark::kMicrosecond);
BENCHMARK (KnobRepaint)->Args ({ 808, 603 })->Args ({ 1617, 1206 })->Unit (benchmark::kMicrosecond);
