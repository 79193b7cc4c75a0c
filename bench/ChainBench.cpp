// Cost of the whole chain through processBlock, 512-sample blocks: every
// stage switched in (Analog, equaliser, compressor, filters) on stereo noise,
// and the default settings (nothing switched in) on noise and on digital
// silence; the ...WithoutModules benchmarks take the emulation modules' share
// out of the whole chain and of the default chain. wholeChainModel runs every stage at 48 kHz under each emulation
// model, on noise and on silence (models 1 to 5 leave "Analog" off, since it
// is one of the model's switches).

#include "BenchCounters.h"

#include "core/PluginProcessor.h"
#include "tests/support/ProcessingChainTestView.h"

#include <algorithm>
#include <ctime>

namespace
{
void setParameter (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Analog stage, equaliser (oversampled), compressor and both filters in.
void setEveryStage (PluginProcessor& processor)
{
    for (const auto& [id, value] : { std::pair { &ids::eqActive, 1.0f }, { &ids::oversampling, 1.0f },
                                     { &ids::compActive, 1.0f }, { &ids::analog, 1.0f },
                                     { &ids::hpf, 2.0f }, { &ids::lpf, 2.0f }, { &ids::eqLowGain, 3.0f },
                                     { &ids::eqLowMidGain, -2.0f }, { &ids::eqMidHighGain, 2.0f },
                                     { &ids::eqHighGain, 4.0f }, { &ids::compThreshold, -20.0f } })
        setParameter (processor, *id, value);
}

// "Analog", "Summing", "TLA", "TLA Mode" of each model.
constexpr float modelSwitches[10][4] = { { 0, 0, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 1, 1 }, { 0, 1, 0, 0 }, { 0, 1, 1, 0 },
                                         { 1, 0, 0, 0 }, { 1, 0, 1, 0 }, { 1, 0, 1, 1 }, { 1, 1, 0, 0 }, { 1, 1, 1, 0 } };

void runChain (benchmark::State& state, double rate, bool everyStage, bool silence, int model = 0)
{
    constexpr int blockSize = 512;

    juce::ScopedJuceInitialiser_GUI framework;
    PluginProcessor processor;

    if (everyStage)
        setEveryStage (processor);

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
            noise.setSample (ch, i, silence ? 0.0f : 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setStereoSampleCounters (state, blockSize, rate);
}

// A chain less the three emulation modules. Every model configures all three
// modules and the chain always runs them, so they cannot be switched out;
// instead each iteration times processBlock and then the processor's own
// three modules on a double copy of the same input block, and counts the
// difference (manual time, in the thread's processor time).
void runChainWithoutModules (benchmark::State& state, double rate, bool everyStage, bool silence)
{
    constexpr int blockSize = 512;

    juce::ScopedJuceInitialiser_GUI framework;
    PluginProcessor processor;

    if (everyStage)
        setEveryStage (processor);

    processor.prepareToPlay (rate, blockSize);

    juce::Random random (1);
    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    juce::AudioBuffer<double> moduleInput (2, blockSize), moduleBuffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            noise.setSample (ch, i, silence ? 0.0f : 0.5f * (2.0f * random.nextFloat() - 1.0f));
            moduleInput.setSample (ch, i, (double) noise.getSample (ch, i));
        }
    }

    juce::MidiBuffer midi;

    // The thread's own processor time, so time the thread spends waiting on
    // a busy machine does not count.
    auto threadSeconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        moduleBuffer.makeCopyOf (moduleInput, true);

        const auto chainStart = threadSeconds();
        processor.processBlock (buffer, midi);
        const auto chainEnd = threadSeconds();

        {
            juce::ScopedNoDenormals noDenormals;
            testView (processor).emulationModuleA().process (moduleBuffer);
            testView (processor).emulationModuleB().process (moduleBuffer);
            testView (processor).emulationModuleC().process (moduleBuffer);
        }

        const auto modulesEnd = threadSeconds();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::DoNotOptimize (moduleBuffer.getReadPointer (0));

        state.SetIterationTime (std::max (0.0, (chainEnd - chainStart) - (modulesEnd - chainEnd)));
    }

    setStereoSampleCounters (state, blockSize, rate);
}

void wholeChain (benchmark::State& state) { runChain (state, (double) state.range (0), true, false); }
void wholeChainWithoutModules (benchmark::State& state) { runChainWithoutModules (state, (double) state.range (0), true, false); }
void defaultChain (benchmark::State& state) { runChain (state, (double) state.range (0), false, false); }
void defaultChainSilence (benchmark::State& state) { runChain (state, (double) state.range (0), false, true); }
void defaultChainWithoutModules (benchmark::State& state) { runChainWithoutModules (state, (double) state.range (0), false, false); }
void defaultChainSilenceWithoutModules (benchmark::State& state) { runChainWithoutModules (state, (double) state.range (0), false, true); }
void wholeChainModel (benchmark::State& state) { runChain (state, 48000.0, true, state.range (1) != 0, (int) state.range (0)); }
} // namespace

BENCHMARK (wholeChain)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeChainWithoutModules)->Arg (48000)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (defaultChain)->Arg (48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (defaultChainSilence)->Arg (48000)->Unit (benchmark::kMicrosecond);
BENCHMARK (defaultChainWithoutModules)->Arg (48000)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (defaultChainSilenceWithoutModules)->Arg (48000)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (wholeChainModel)->ArgNames ({ "model", "silent" })->ArgsProduct ({ benchmark::CreateDenseRange (1, 10, 1), { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
