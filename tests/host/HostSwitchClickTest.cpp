// The switches that change the signal path or its alignment, automated
// between blocks through the built VST3 bundle as a host renders them:
// "EQ ACTV" and "OS SW" (the latency moves with them), the plug-in's own
// "Bypass" and "Comp Actv" click no louder above 8 kHz than the steady
// sound there, and the latency the host sees is the one the settings give.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"
#include "support/ClickMeasure.h"

#include <functional>

using namespace hosttest;

namespace
{
using Setup = std::function<void (juce::AudioPluginInstance&)>;

void set (juce::AudioPluginInstance& plugin, const char* name, float normalised)
{
    auto* p = byName (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (normalised);
}

void equaliser (juce::AudioPluginInstance& plugin)
{
    for (const auto* name : { "EQ L Gain", "EQ LM Gain", "EQ MH Gain", "EQ H Gain" })
        set (plugin, name, 0.75f);
}

struct SwitchCase
{
    const char* name;
    const char* parameter;
    float from, to;
    Setup setup;
    int latencyAt44k, latencyAt96k; // after the switch
};

std::vector<SwitchCase> switchCases (int oversamplerLatency)
{
    const auto eqIn = [] (juce::AudioPluginInstance& p) { set (p, "EQ ACTV", 1.0f); equaliser (p); };
    const auto everything = [eqIn] (juce::AudioPluginInstance& p)
    {
        eqIn (p);
        set (p, "Comp Actv", 1.0f);
        set (p, "Threshold", 0.0f);
        setModelSwitches (p, 10);
    };
    const auto L = oversamplerLatency;

    return {
        { "EQ ACTV in", "EQ ACTV", 0.0f, 1.0f, equaliser, L, L },
        { "EQ ACTV out", "EQ ACTV", 1.0f, 0.0f, equaliser, 0, 0 },
        { "OS SW off", "OS SW", 1.0f, 0.0f, eqIn, L, 0 },
        { "OS SW on", "OS SW", 0.0f, 1.0f, eqIn, L, L },
        { "Bypass on", "Bypass", 0.0f, 1.0f, everything, L, L },
        { "Bypass off", "Bypass", 1.0f, 0.0f, everything, L, L },
        { "Comp Actv off", "Comp Actv", 1.0f, 0.0f, everything, L, L },
        { "Comp Actv on", "Comp Actv", 0.0f, 1.0f, everything, L, L },
    };
}

struct Render
{
    std::vector<double> left;
    int switchSample = 0;
    int latency = -1;
};

// The latency the host sees once the plug-in's report, which goes through
// the message thread, has arrived: the loop runs until it reads `expected`
// or a generous bound has passed on a busy machine.
int reportedLatency (juce::AudioPluginInstance& plugin, int expected)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (plugin.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return plugin.getLatencySamples();
}

Render render (const SwitchCase& c, double rate, int blockSize, int expectedLatency)
{
    Render r;
    auto plugin = loadInstance (rate, blockSize);

    if (plugin == nullptr)
        return r;

    // Offline, the modules' drift follows the audio: the render does not
    // depend on the machine's speed.
    plugin->setNonRealtime (true);
    c.setup (*plugin);
    // With "Smooth" the drift glides to each new draw. Without it every draw
    // of the filters' and the modules' drift steps their coefficients (as it
    // is meant to), a click above 8 kHz of random size, on a block edge: in
    // blocks longer than the bands' 60 ms period on every one, the switch's
    // included, so a draw would be measured as the switch's click. From
    // outside the drift cannot be held; the in-process switch test measures
    // with "Smooth" off and the drift held.
    set (*plugin, "Smooth", 1.0f);
    set (*plugin, c.parameter, c.from);
    plugin->releaseResources();
    plugin->prepareToPlay (rate, blockSize);

    clicks::ToneOverNoise tone { rate };
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto total = (int) (1.1 * rate);
    const auto switchBlock = (int) (0.6 * rate) / blockSize;

    for (int b = 0; b * blockSize < total; ++b)
    {
        if (b == switchBlock)
            set (*plugin, c.parameter, c.to);

        tone.fill (block);
        plugin->processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
            r.left.push_back (block.getSample (0, i));
    }

    r.switchSample = switchBlock * blockSize;
    r.latency = reportedLatency (*plugin, expectedLatency);
    return r;
}
} // namespace

TEST (HostSwitchClick, SwitchesCrossfadeAndKeepTheirLatency)
{
    // The latency of the equaliser's two-times oversampler, as "EQ ACTV"
    // reports it at 44.1 kHz.
    int oversamplerLatency = 0;
    {
        auto plugin = loadInstance (44100.0, 512);
        ASSERT_NE (plugin, nullptr);
        set (*plugin, "EQ ACTV", 1.0f);
        plugin->releaseResources();
        plugin->prepareToPlay (44100.0, 512);
        oversamplerLatency = reportedLatency (*plugin, 49);
    }
    EXPECT_EQ (oversamplerLatency, 49);

    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto blockSize : { 128, 1024, 4096 })
            for (const auto& c : switchCases (oversamplerLatency))
            {
                SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate) + " Hz, blocks of "
                              + juce::String (blockSize));
                const auto expectedLatency = rate < 88200.0 ? c.latencyAt44k : c.latencyAt96k;
                const auto r = render (c, rate, blockSize, expectedLatency);
                ASSERT_FALSE (r.left.empty());

                const auto m = clicks::measure (r.left, r.switchSample, rate);
                EXPECT_LE (m.aroundSwitchDb, m.steadyDb + clicks::allowanceDb)
                    << "peak " << m.peakMs << " ms after the switch";
                EXPECT_EQ (r.latency, expectedLatency);
            }
}
