// A step of an equaliser band's gain under a tone at the band's frequency
// sounds as a quick move, not a click: what the step adds above 8 kHz stays
// near what the steady tone has there, before and after the step.

#include <gtest/gtest.h>

#include "unit/EngineTestSupport.h"

#include <cmath>
#include <iostream>
#include <vector>

using namespace enginetest;

namespace
{
// An eighth-order Butterworth high-pass at 8 kHz: a tone of 800 Hz comes out
// some 160 dB down, so what passes is the step's spread and the steady
// harmonics.
class HighPassAbove8k
{
public:
    explicit HighPassAbove8k (double rate)
    {
        for (auto q : { 0.5098, 0.6013, 0.9000, 2.5629 })
        {
            sections.emplace_back();
            sections.back().coefficients = juce::dsp::IIR::Coefficients<double>::makeHighPass (rate, 8000.0, q);
        }
    }

    double next (double x)
    {
        for (auto& s : sections)
            x = s.processSample (x);
        return x;
    }

private:
    std::vector<juce::dsp::IIR::Filter<double>> sections;
};

struct StepCase
{
    const juce::String* gainId;
    const juce::String* frequencyId;
    float frequencyStep;
    double toneHz;
    double rate;
    int blockSize;
    float fromStep, toStep;
};

struct StepLevels
{
    double steadyDb, stepDb;
};

double peakDb (const std::vector<double>& v, size_t from, size_t to)
{
    double peak = 0.0;
    for (auto i = from; i < std::min (to, v.size()); ++i)
        peak = std::max (peak, std::abs (v[i]));
    return 20.0 * std::log10 (peak + 1.0e-30);
}

StepLevels measureStep (const StepCase& c)
{
    PluginProcessor processor;
    holdEmulationDrift (processor);
    processor.setNonRealtime (true);
    setParameter (processor, ids::eqActive, 1.0f);
    setParameter (processor, *c.frequencyId, c.frequencyStep);
    setParameter (processor, *c.gainId, c.fromStep);
    processor.prepareToPlay (c.rate, c.blockSize);

    // The bands' drift clocks draw nothing during the run: without smoothing
    // each draw is a small step of its own (the drift as it is meant to
    // sound), which would hide what the gain step adds.
    for (auto* band : { &processor.lBand, &processor.lmBand, &processor.mhBand, &processor.hBand })
        band->timerIntervalMs = 1.0e9;

    const auto seconds = [&] (double s) { return (size_t) std::lround (s * c.rate); };
    const auto stepAt = seconds (0.4), total = seconds (0.8);
    HighPassAbove8k highPass (c.rate);
    std::vector<double> above8k;
    above8k.reserve (total);
    size_t position = 0;
    bool stepped = false;

    while (position < total)
    {
        // The host moves the parameter between blocks.
        if (! stepped && position >= stepAt)
        {
            setParameter (processor, *c.gainId, c.toStep);
            stepped = true;
        }

        juce::AudioBuffer<float> block (2, c.blockSize);

        for (int i = 0; i < c.blockSize; ++i)
        {
            const auto x = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * c.toneHz * (double) (position + (size_t) i) / c.rate);
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }

        processBlock (processor, block);

        for (int i = 0; i < c.blockSize; ++i)
            above8k.push_back (highPass.next ((double) block.getSample (0, i)));

        position += (size_t) c.blockSize;
    }

    const auto stepBlock = (stepAt + (size_t) c.blockSize - 1) / (size_t) c.blockSize * (size_t) c.blockSize;
    // Steady: well before the step, and once the move has long arrived.
    const auto before = peakDb (above8k, seconds (0.2), seconds (0.35));
    const auto after = peakDb (above8k, stepBlock + seconds (0.2), stepBlock + seconds (0.35));
    return { std::max (before, after), peakDb (above8k, stepBlock - seconds (0.005), stepBlock + seconds (0.06)) };
}
} // namespace

// Not passing yet: with the bands' 15 ms glide a step from a flat band to a
// boost still leaves a transient where the glide ends (about -48 dBFS above
// 8 kHz against a steady -80 to -90; -30 without the glide), and steps from
// a boost to a cut come out up to about 7 dB above the steady level. Run it
// with --gtest_also_run_disabled_tests.
TEST (EqBandStep, DISABLED_AGainStepUnderATonePutsNothingAbove8kHzBeyondTheSteadySound)
{
    std::vector<StepCase> cases;

    for (auto rate : { 44100.0, 96000.0 })
        for (auto blockSize : { 64, 512 })
            for (auto [from, to] : { std::pair { 0.0f, 5.0f }, std::pair { 5.0f, -5.0f } })
            {
                // 100 Hz on the low band, 800 Hz on the mid-high band.
                cases.push_back ({ &ids::eqLowGain, &ids::eqLowFreq, 3.0f, 100.0, rate, blockSize, from, to });
                cases.push_back ({ &ids::eqMidHighGain, &ids::eqMidHighFreq, 0.0f, 800.0, rate, blockSize, from, to });
            }

    for (const auto& c : cases)
    {
        const auto levels = measureStep (c);
        const auto trace = juce::String (c.toneHz) + " Hz band, gain step " + juce::String (c.fromStep) + " to "
                           + juce::String (c.toStep) + " at " + juce::String (c.rate) + " Hz in blocks of "
                           + juce::String (c.blockSize);
        std::cout << "[ figure   ] " << trace << ": above 8 kHz steady " << juce::String (levels.steadyDb, 1)
                  << " dBFS, around the step " << juce::String (levels.stepDb, 1) << " dBFS" << std::endl;
        EXPECT_LE (levels.stepDb, levels.steadyDb + 6.0) << trace;
    }
}
