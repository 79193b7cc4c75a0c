// Cost of the dynamics and drive sections at 48 kHz, stereo, 512-sample
// blocks of noise, set up as the processor sets them up on prepare.
#include "BenchCounters.h"

#include "dsp/Compressor.h"
#include "dsp/DriveStages.h"
#include "dsp/MultiModeFilter.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Uses a fixed seed, so every benchmark and every run gets the same block. Samples are uniform in
// [-amplitude, amplitude), and both channels come from one generator, so channel 1 differs from
// channel 0.
juce::AudioBuffer<double> noise (double amplitude)
{
    juce::AudioBuffer<double> buffer (2, blockSize);
    juce::Random random (1234);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, amplitude * (2.0 * random.nextDouble() - 1.0));
    return buffer;
}

void setCounters (benchmark::State& state)
{
    setStereoSampleCounters (state, blockSize, sampleRate);
}

// Stereo, at most 512 samples per block, 48 kHz. Every prepare call in this file uses it.
juce::dsp::ProcessSpec spec() { return { sampleRate, (juce::uint32) blockSize, 2 }; }

// Each group of fields is written before the call that follows it: the auto flags and time factor
// before updateTimeConstants, and knee, threshold and ratio before update.
void setUpCompressor (ChannelCompressor& comp)
{
    comp.prepare (spec());
    comp.autoAttack = comp.autoRelease = true;
    comp.timeFactor = 178.3f;
    comp.updateTimeConstants();
    comp.kneeDb = 1.8f;
    comp.thresholdDb = -30.0;
    comp.ratio = 1.8;
    comp.update();
}

// Side-chain high-pass and shelves, stereo link, then the compressor block.
void CompressorWithSideChainFilters (benchmark::State& state)
{
    // Flushes denormals to zero on this thread for the whole benchmark, set-up included.
    juce::ScopedNoDenormals noDenormals;
    MultiModeFilter highPass (2), highShelf (8), lowShelf (7);
    highPass.prepare (spec());
    highPass.setFrequency (80.6f, -1.0f);
    highShelf.prepare (spec());
    highShelf.setFrequency (700.0f, -1.0f);
    highShelf.setGain (1.057f, -1.0f);
    lowShelf.prepare (spec());
    lowShelf.setFrequency (440.0f, -1.0f);
    lowShelf.setGain (0.954f, -1.0f);

    ChannelCompressor comp;
    setUpCompressor (comp);

    const auto input = noise (0.3);
    juce::AudioBuffer<double> sideChain (2, blockSize), audio (2, blockSize);
    float reduction = 0.0f;

    for (auto _ : state)
    {
        // Both buffers are refilled from the input every iteration, because filtering and
        // compression work in place. Without this, each pass would process the previous pass's
        // output.
        for (int ch = 0; ch < 2; ++ch)
        {
            sideChain.copyFrom (ch, 0, input, ch, 0, blockSize);
            audio.copyFrom (ch, 0, input, ch, 0, blockSize);
        }

        // Only the side chain is filtered, in series: high-pass, then high shelf, then low shelf.
        // The audio reaches compressBlock unfiltered.
        MultiModeFilter* const filters[] = { &highPass, &highShelf, &lowShelf };
        MultiModeFilter::processSeries (filters, 3, sideChain);
        linkSideChainStereo (sideChain);
        // Each iteration overwrites the reduction, so the counter reports the last block's value
        // only.
        reduction = comp.compressBlock (sideChain, audio);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    // (Not through DoNotOptimize: its read-write operand may hand back a
    // float it never held.)
    state.counters["reduction_db"] = reduction;
    setCounters (state);
}
BENCHMARK (CompressorWithSideChainFilters);

// The compressor block alone, to show the filters' share.
void CompressorBlockOnly (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    ChannelCompressor comp;
    setUpCompressor (comp);

    const auto input = noise (0.3);
    // The side chain is copied from the input once and never refilled inside the loop; only the
    // audio is.
    juce::AudioBuffer<double> sideChain (input), audio (2, blockSize);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, 0, input, ch, 0, blockSize);
        benchmark::DoNotOptimize (comp.compressBlock (sideChain, audio));
    }

    setCounters (state);
}
BENCHMARK (CompressorBlockOnly);

// Saturation stage, drive pair and difference stage as the processor
// prepares them.
void DriveSection (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    // The context is declared before the three stages that keep its address, so it outlives them.
    // Its sample rate is set before they are built.
    DspContext context;
    context.setSampleRate (sampleRate);
    SaturationStage saturation (&context);
    DrivePair pair (&context);
    DriveDifferenceStage difference (&context);

    // Prepares all three stages with the same spec before processDriveSection runs them on the
    // block.
    prepareDriveSection (saturation, pair, difference, spec());

    const auto input = noise (0.5);
    juce::AudioBuffer<double> audio (2, blockSize);

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, 0, input, ch, 0, blockSize);

        processDriveSection (saturation, pair, difference, audio);
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    setCounters (state);
}
BENCHMARK (DriveSection);
} // namespace
