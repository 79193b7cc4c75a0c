#pragma once

// Small helpers shared by the engine, meter, dispatch and real-time tests.

#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"

#include <cmath>
#include <memory>

namespace enginetest
{
// Sets a parameter the way the editor or a host does, so the processor hears
// it through its value-tree listener.
inline void setParameter (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The emulation modules drift at random on the wall clock, so no two
// processors sound exactly alike. Tests that compare processors sample by
// sample stop the clocks and seed the modules' generators: module A's drift
// never falls due, and modules B and C apply the same drift on their first
// block in both.
inline void holdEmulationDrift (PluginProcessor& processor)
{
    const auto view = testView (processor);
    view.emulationModuleA().clock = [] { return juce::uint32 (0); };
    view.emulationModuleB().setRandomSeed (1);
    view.emulationModuleB().setClock ([] { return juce::uint32 (0); });
    view.emulationModuleC().setRandomSeed (1);
    view.emulationModuleC().setClock ([] { return juce::uint32 (0); });
}

// The filters draw their drift from generators seeded at random; after a
// preparation, processors that are to sound alike draw once more from the
// same seeds.
inline void redrawFilterDrift (PluginProcessor& processor)
{
    juce::int64 seed = 1;

    for (auto* filter : testView (processor).filters())
    {
        filter->setRandomSeed (seed++);
        filter->redrawDrift();
    }
}

inline float parameterValue (PluginProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

inline void processBlock (PluginProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

inline juce::AudioBuffer<float> constantBuffer (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}

inline juce::AudioBuffer<float> sineBuffer (int numSamples, double frequency, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, x);
    }

    return buffer;
}

inline juce::AudioBuffer<float> noiseBuffer (int numSamples, int seed, float amplitude = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

// Integer part of the latency of the equaliser's two-times oversampler, as
// the framework computes it.
inline int oversamplerLatency (int blockSize = 512)
{
    juce::dsp::Oversampling<double> oversampler (2, 1, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
    oversampler.initProcessing ((size_t) blockSize);
    return (int) oversampler.getLatencyInSamples();
}

inline float dbGain (float decibels)
{
    return std::pow (10.0f, 0.05f * decibels);
}
} // namespace enginetest
