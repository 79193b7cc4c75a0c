// The equaliser path and the multi-mode filter, 48 kHz stereo, 512-sample
// blocks of noise. Counters: time per stereo sample (seconds with an SI
// prefix, so "150n" is 150 ns) and the real-time factor (seconds of audio per
// CPU second).

#include "BenchCounters.h"

#include "core/BandCalibration.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/StateVariableFilter.h"

#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void setCounters (benchmark::State& state)
{
    setStereoSampleCounters (state, blockSize, rate);
}

juce::AudioBuffer<double> noiseBlock()
{
    juce::AudioBuffer<double> buffer (2, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextDouble() - 0.5);

    return buffer;
}

// Four bands as a session would have them: low shelf +6 dB, low-mid boost,
// mid-high cut, high shelf +4 dB, drifting with smoothing on.
struct Equaliser
{
    explicit Equaliser (double bandRate)
    {
        for (auto* band : bands)
        {
            band->prepare ({ bandRate, (juce::uint32) (2 * blockSize), 2 });
            band->smoothDrift = true;
        }

        computeEqBand (low, EqBand::low, 3, 3, 2, 0);
        computeEqBand (lowMid, EqBand::lowMid, 4, 2, 2);
        computeEqBand (midHigh, EqBand::midHigh, 2, -3, 2);
        computeEqBand (high, EqBand::high, 3, 2, 2, 0);
    }

    StateVariableFilter<double> low { "LBand" }, lowMid { "LMBand" }, midHigh { "MHBand" }, high { "HBand" };
    std::array<StateVariableFilter<double>*, 4> bands { &low, &lowMid, &midHigh, &high };
};

std::unique_ptr<HalfBandOversampler> makeOversampler()
{
    auto os = std::make_unique<HalfBandOversampler> (2);
    os->initProcessing ((size_t) blockSize);
    return os;
}
} // namespace

// The whole oversampled equaliser path: up-sampling, four bands at 96 kHz,
// down-sampling.
static void EqualiserPathOversampled (benchmark::State& state)
{
    Equaliser eq (2.0 * rate);
    auto os = makeOversampler();
    const auto source = noiseBlock();
    juce::AudioBuffer<double> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processEqualiserBands (buffer, os.get(), eq.bands);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounters (state);
}
BENCHMARK (EqualiserPathOversampled);

// The four bands at the base rate (the path at 88.2 kHz and above with
// "OS SW" off, here measured at 48 kHz for comparison).
static void EqualiserBandsBaseRate (benchmark::State& state)
{
    Equaliser eq (rate);
    const auto source = noiseBlock();
    juce::AudioBuffer<double> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        processEqualiserBands (buffer, nullptr, eq.bands);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounters (state);
}
BENCHMARK (EqualiserBandsBaseRate);

// The oversampler's share: up and down with nothing in between.
static void EqualiserOversamplerAlone (benchmark::State& state)
{
    auto os = makeOversampler();
    const auto source = noiseBlock();
    juce::AudioBuffer<double> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<double> block (buffer);
        os->processSamplesUp (block);
        os->processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounters (state);
}
BENCHMARK (EqualiserOversamplerAlone);

// One stereo multi-mode filter (a side-chain high shelf) with a drift ramp
// moving, so coefficients are recomputed every block.
static void MultiModeFilterHighShelf (benchmark::State& state)
{
    MultiModeFilter filter (8);
    filter.prepare ({ rate, (juce::uint32) blockSize, 2 });
    filter.setFrequency (700.0f, -1.0f);
    filter.setGain (1.057f, -1.0f);
    const auto source = noiseBlock();
    juce::AudioBuffer<double> buffer (2, blockSize);
    float drift = 0.01f;

    for (auto _ : state)
    {
        if (! filter.driftRamps[0].isMoving())
            filter.setFrequencyDrift (drift = -drift, -1.0f);

        buffer.makeCopyOf (source, true);
        filter.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounters (state);
}
BENCHMARK (MultiModeFilterHighShelf);

// The four bands alone on a block at twice the rate, as the oversampled path
// runs them.
static void EqualiserBandsOversampledRate (benchmark::State& state)
{
    Equaliser eq (2.0 * rate);
    juce::AudioBuffer<double> source (2, 2 * blockSize), buffer (2, 2 * blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2 * blockSize; ++i)
            source.setSample (ch, i, random.nextDouble() - 0.5);

    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<double> block (buffer);

        for (auto* band : eq.bands)
            band->processBlock (block);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setCounters (state);
}
BENCHMARK (EqualiserBandsOversampledRate);
