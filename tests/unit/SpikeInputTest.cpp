// Huge finite input samples (+60 dBFS up to the largest float or double): the
// block driver's input guard, and what the processor keeps of a spike.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"
#include "core/InputGuard.h"
#include "support/ModelSwitches.h"

#include <cstring>
#include <limits>

using namespace enginetest;

namespace
{
template <typename Sample>
void expectGuardSilencesOnlyGarbage()
{
    using limits = std::numeric_limits<Sample>;
    const auto ceiling = inputguard::ceiling<Sample>;
    struct Case { Sample value; bool garbage; };
    const Case cases[] = {
        { Sample (0), false },                         { -Sample (0), false },
        { limits::denorm_min(), false },               { Sample (15.848932), false }, // a +24 dBFS sine's peak
        { Sample (-79.4), false },                     { ceiling, false },
        { -ceiling, false },                           { std::nextafter (ceiling, Sample (0)), false },
        { std::nextafter (ceiling, limits::max()), true },
        { -std::nextafter (ceiling, limits::max()), true },
        { Sample (1.0e3), true },                      { Sample (-1.0e6), true },
        { Sample (1.0e30), true },                     { limits::max(), true },
        { limits::lowest(), true },                    { limits::infinity(), true },
        { -limits::infinity(), true },                 { limits::quiet_NaN(), true },
    };

    // Every case alone and at each position of a run of ordinary samples:
    // found wherever it is, silenced, and every other sample's bits kept.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((double) c.value));
        EXPECT_EQ (inputguard::isGarbage (c.value), c.garbage);

        for (const auto length : { 1, 7, 33 })
        {
            for (int at = 0; at < length; ++at)
            {
                std::vector<Sample> run ((size_t) length);
                for (int i = 0; i < length; ++i)
                    run[(size_t) i] = Sample (7.5) * Sample (i - 3);
                run[(size_t) at] = c.value;
                const auto before = run;

                EXPECT_EQ (inputguard::anyGarbage (run.data(), length), c.garbage);
                EXPECT_EQ (inputguard::silence (run.data(), length), c.garbage);

                for (int i = 0; i < length; ++i)
                {
                    const auto expected = (i == at && c.garbage) ? Sample (0) : before[(size_t) i];
                    EXPECT_EQ (std::memcmp (&run[(size_t) i], &expected, sizeof (Sample)), 0) << "at " << i;
                }
            }
        }
    }
}

constexpr double rate = 48000.0;
constexpr int blockSize = 480;

struct Variant
{
    int model;
    bool compressorOn;
};

std::unique_ptr<PluginProcessor> preparedProcessor (const Variant& v)
{
    auto processor = std::make_unique<PluginProcessor>();
    holdEmulationDrift (*processor);
    processor->parameterChanged (ids::fxSwitch, 0.0f);

    const juce::String* switches[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };
    for (int i = 0; i < 4; ++i)
        setParameter (*processor, *switches[i], modelSwitches[v.model - 1][i]);

    if (v.compressorOn)
    {
        setParameter (*processor, ids::compActive, 1.0f);
        setParameter (*processor, ids::compThreshold, -20.0f);
    }

    processor->prepareToPlay (rate, blockSize);
    redrawFilterDrift (*processor);
    return processor;
}
} // namespace

TEST (InputGuard, SilencesOnlySamplesBeyondTheCeiling)
{
    expectGuardSilencesOnlyGarbage<float>();
    expectGuardSilencesOnlyGarbage<double>();
}

// A spike, 8 samples or one, of +60 dBFS up to FLT_MAX on one or both
// channels, within a -10 dBFS sine: the render is, bit for bit, that of the
// same input with the spike's samples silent, so no state of the chain (the
// modules' limiters and trackers, the compressor's detector, the filters)
// keeps anything of it. Under the default model, module B's compressing
// model and two others, with the compressor off and on.
TEST (SpikeInput, RendersAsTheSameInputWithTheSpikeSilent)
{
    const Variant variants[] = { { 2, false }, { 2, true }, { 5, true }, { 8, false }, { 10, true } };
    const float values[] = { 1.0e3f, -1.0e6f, 1.0e30f, std::numeric_limits<float>::max() };
    constexpr int blocks = 30, spikeBlock = 3, spikeAt = 200;

    for (const auto& v : variants)
    {
        for (const auto value : values)
        {
            for (const auto length : { 1, 8 })
            {
                for (const auto bothChannels : { false, true })
                {
                    SCOPED_TRACE ("model " + juce::String (v.model) + (v.compressorOn ? ", compressor on, " : ", ")
                                  + juce::String (length) + " x " + juce::String (value)
                                  + (bothChannels ? " on both" : " on the left"));

                    auto spiked = preparedProcessor (v);
                    auto silent = preparedProcessor (v);
                    int differing = 0;

                    for (int b = 0; b < blocks; ++b)
                    {
                        auto withSpike = sineBuffer (blockSize, 1000.0, rate, 0.316f);
                        auto withGap = withSpike;

                        if (b == spikeBlock)
                        {
                            for (int i = spikeAt; i < spikeAt + length; ++i)
                            {
                                for (int ch = 0; ch < (bothChannels ? 2 : 1); ++ch)
                                {
                                    withSpike.setSample (ch, i, ch == 0 ? value : -value);
                                    withGap.setSample (ch, i, 0.0f);
                                }
                            }
                        }

                        processBlock (*spiked, withSpike);
                        processBlock (*silent, withGap);

                        for (int ch = 0; ch < 2; ++ch)
                            differing += std::memcmp (withSpike.getReadPointer (ch), withGap.getReadPointer (ch),
                                                      sizeof (float) * blockSize) != 0 ? 1 : 0;
                    }

                    EXPECT_EQ (differing, 0);
                }
            }
        }
    }
}

// The double-precision entry guards the same way: a spike up to the largest
// double renders as silence there too.
TEST (SpikeInput, DoubleEntryRendersTheSpikeAsSilence)
{
    for (const auto value : { 1.0e3, 1.0e300, std::numeric_limits<double>::max() })
    {
        SCOPED_TRACE (juce::String (value));
        auto spiked = preparedProcessor ({ 2, true });
        auto silent = preparedProcessor ({ 2, true });
        int differing = 0;

        for (int b = 0; b < 20; ++b)
        {
            juce::AudioBuffer<double> withSpike (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    withSpike.setSample (ch, i, 0.316 * std::sin (0.1309 * (b * blockSize + i)));

            auto withGap = withSpike;

            if (b == 2)
            {
                for (int i = 100; i < 108; ++i)
                {
                    withSpike.setSample (0, i, value);
                    withSpike.setSample (1, i, -value);
                    withGap.setSample (0, i, 0.0);
                    withGap.setSample (1, i, 0.0);
                }
            }

            juce::ScopedNoDenormals noDenormals;
            testView (*spiked).processDoubleBlock (withSpike);
            testView (*silent).processDoubleBlock (withGap);

            for (int ch = 0; ch < 2; ++ch)
                differing += std::memcmp (withSpike.getReadPointer (ch), withGap.getReadPointer (ch),
                                          sizeof (double) * blockSize) != 0 ? 1 : 0;
        }

        EXPECT_EQ (differing, 0);
    }
}
