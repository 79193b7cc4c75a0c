// A step of an equaliser band's gain under a tone at the band's frequency
// sounds as a quick move, not a click: what the step adds above 8 kHz stays
// near what the steady tone has there, before and after the step.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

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
    // -20 dBFS: the largest boost (+12 dB) leaves the tone well below full
    // scale. A louder tone boosted to about -1 dBFS holds the output at its
    // ceiling for some 20 ms while the later stages settle, with or without
    // a glide; that is the output stage at full scale, not the band's step.
    constexpr float toneLevel = 0.1f;
    // A pure tone leaves next to nothing above 8 kHz, so the chain's own
    // sporadic events of -85 to -100 dBFS would decide the steady level; a
    // noise floor of -100 dBFS evens them out. Without the glide the steps
    // stand out above it by 40 to 70 dB.
    const auto noiseAmplitude = 1.0e-5 * std::sqrt (3.0);
    juce::Random noise (7);
    PluginProcessor processor;
    holdEmulationDrift (processor);
    processor.setNonRealtime (true);
    setParameter (processor, ids::eqActive, 1.0f);
    setParameter (processor, *c.frequencyId, c.frequencyStep);
    setParameter (processor, *c.gainId, c.fromStep);
    // The same draws in every run, so the steady level the step is held
    // against is the same too.
    const auto view = testView (processor);
    for (auto* filter : view.filters())
        filter->setRandomSeed (1);
    view.emulationModuleA().random.setSeed (1);
    processor.prepareToPlay (c.rate, c.blockSize);

    // The bands' drift clocks draw nothing during the run: without smoothing
    // each draw is a small step of its own (the drift as it is meant to
    // sound), which would hide what the gain step adds.
    for (auto* band : { &view.lBand(), &view.lmBand(), &view.mhBand(), &view.hBand() })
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
            const auto x = toneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * c.toneHz * (double) (position + (size_t) i) / c.rate)
                           + (float) (noiseAmplitude * (2.0 * noise.nextDouble() - 1.0));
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

// Through the whole chain, at two rates and two block sizes, a step up from
// flat and a step down from a boost to a cut, on the low band under 100 Hz
// and on the mid-high band under 800 Hz.
TEST (EqBandStep, AGainStepUnderATonePutsNothingAbove8kHzBeyondTheSteadySound)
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

// The band alone, at the rates the equaliser runs at (oversampled), through
// both of its block paths: a step from a boost to a cut, and from flat to a
// boost, under a -12 dBFS tone at the band's frequency. A straight-line
// glide bends where it starts, where a bell's scale passes zero (a cut is a
// third as deep) and where it ends; each bend put a tick of about -81 dBFS
// above 8 kHz. The steady tone there is below -160 dBFS.
TEST (EqBandStep, TheBandsGlideLeavesNoTickAbove8kHz)
{
    struct Settings { double cutoff, q, scale; };
    struct Case { double rate; int blockSize; bool alternating; Settings from, to; };
    const Settings flat { 1000.0, 0.5, 0.0 }, boost { 800.0, 1.0, 1.0 }, cut { 700.0, 0.7, -1.0 };
    std::vector<Case> cases;

    for (auto rate : { 88200.0, 192000.0 })
        for (auto blockSize : { 128, 1024 })
            for (auto alternating : { false, true })
                for (auto [from, to] : { std::pair { boost, cut }, std::pair { flat, boost } })
                    cases.push_back ({ rate, blockSize, alternating, from, to });

    for (const auto& c : cases)
    {
        StateVariableFilter<double> band ("band");
        band.glideTimeMs = 15.0;
        band.mode = 5;
        band.setRandomSeed (1);
        band.prepare ({ c.rate, (juce::uint32) c.blockSize, 2 });

        auto apply = [&band] (const Settings& s)
        {
            band.setCutoffFrequency (s.cutoff);
            band.setResonance (s.q);
            band.setDriftScale (s.scale);
        };

        apply (c.from);
        HighPassAbove8k highPass (c.rate);
        std::vector<double> above8k;
        const auto stepAt = (size_t) std::lround (0.3 * c.rate) / (size_t) c.blockSize * (size_t) c.blockSize;
        const auto total = stepAt + (size_t) std::lround (0.1 * c.rate);

        for (size_t position = 0; position < total; position += (size_t) c.blockSize)
        {
            if (position == stepAt)
                apply (c.to);

            juce::AudioBuffer<double> block (2, c.blockSize);

            for (int i = 0; i < c.blockSize; ++i)
            {
                const auto x = 0.25 * std::sin (juce::MathConstants<double>::twoPi * 800.0 * (double) (position + (size_t) i) / c.rate);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            if (c.alternating)
                band.processBlock (juce::dsp::AudioBlock<double> (block));
            else
                band.process (block);

            for (int i = 0; i < c.blockSize; ++i)
                above8k.push_back (highPass.next (block.getSample (1, i)));
        }

        const auto stepDb = peakDb (above8k, stepAt, total);
        const auto trace = juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize)
                           + (c.alternating ? ", alternating" : ", channel by channel") + ", scale "
                           + juce::String (c.from.scale) + " to " + juce::String (c.to.scale);
        std::cout << "[ figure   ] " << trace << ": above 8 kHz after the step " << juce::String (stepDb, 1) << " dBFS"
                  << std::endl;
        EXPECT_LT (stepDb, -110.0) << trace;
    }
}
