// Cost of the whole chain through processBlock: stereo noise, 512-sample
// blocks, every stage switched in (Analog, equaliser, compressor, filters).
// wholeChainModel runs the same at 48 kHz under each emulation model (models
// 1 to 5 leave "Analog" off, since it is one of the model's switches).

#include "BenchCounters.h"

#include "core/PluginProcessor.h"

namespace
{
void setParameter (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// "Analog", "Summing", "TLA", "TLA Mode" of each model.
constexpr float modelSwitches[10][4] = { { 0, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 1, 1 }, { 0, 1, 0, 0 }, { 0, 1, 1, 0 },
                                         { 1, 0, 0, 0 }, { 1, 0, 1, 0 }, { 1, 0, 1, 1 }, { 1, 1, 0, 0 }, { 1, 1, 1, 0 } };

void runChain (benchmark::State& state, double rate, int model)
{
    constexpr int blockSize = 512;

    juce::ScopedJuceInitialiser_GUI framework;
    PluginProcessor processor;

    for (const auto& [id, value] : { std::pair { &ids::eqActive, 1.0f }, { &ids::oversampling, 1.0f },
                                     { &ids::compActive, 1.0f }, { &ids::analog, 1.0f },
                                     { &ids::hpf, 2.0f }, { &ids::lpf, 2.0f }, { &ids::eqLowGain, 3.0f },
                                     { &ids::eqLowMidGain, -2.0f }, { &ids::eqMidHighGain, 2.0f },
                                     { &ids::eqHighGain, 4.0f }, { &ids::compThreshold, -20.0f } })
        setParameter (processor, *id, value);

    if (model > 0)
    {
        const juce::String* switches[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };
        for (int i = 0; i < 4; ++i)
            setParameter (processor, *switches[i], modelSwitches[model - 1][i]);
    }

    processor.prepareToPlay (rate, blockSize);

    juce::Random random (1);
    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setStereoSampleCounters (state, blockSize, rate);
}

void wholeChain (benchmark::State& state)
{
    runChain (state, (double) state.range (0), 0);
}

void wholeChainModel (benchmark::State& state)
{
    runChain (state, 48000.0, (int) state.range (0));
}
} // namespace

BENCHMARK (wholeChain)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeChainModel)->DenseRange (1, 10, 1)->Unit (benchmark::kMicrosecond);
