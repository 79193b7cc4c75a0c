// The block driver's own work beside straightforward forms of it: the level
// measurement that feeds the meters and the latency delay lines, run side by
// side with plain per-sample loops on the same signals, rates and block
// sizes, must agree bit for bit.

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "support/EquivalenceSupport.h"

#include "core/BlockLevels.h"
#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"

#include <cstring>
#include <limits>
#include <vector>

using namespace equivalence;
using namespace enginetest;

namespace
{
// Levels taken the plain way: each channel on its own, one sample after the
// other, into the running maximum and the running sum of squares.
struct PlainLevels
{
    void add (const juce::AudioBuffer<double>& buffer)
    {
        channels = std::min (2, buffer.getNumChannels());

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = buffer.getSample (ch, i);
                peak[ch] = juce::jmax (peak[ch], std::abs (x));
                sumOfSquares[ch] += x * x;
            }
        }

        samples += buffer.getNumSamples();
    }

    double peak[2] { 0.0, 0.0 }, sumOfSquares[2] { 0.0, 0.0 };
    int samples = 0, channels = 0;
};

void expectSameLevels (const BlockLevels& levels, const PlainLevels& plain)
{
    EXPECT_EQ (levels.samples, plain.samples);
    EXPECT_EQ (levels.channels, plain.channels);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (sameBits (levels.peak[(size_t) ch], plain.peak[ch]))
            << "peak " << ch << ": " << levels.peak[(size_t) ch] << " against " << plain.peak[ch];
        EXPECT_TRUE (sameBits (levels.sumOfSquares[(size_t) ch], plain.sumOfSquares[ch]))
            << "squares " << ch << ": " << levels.sumOfSquares[(size_t) ch] << " against " << plain.sumOfSquares[ch];
    }
}

// Three host blocks and a bit of each case's signal, measured chunk by chunk.
juce::AudioBuffer<double> caseSignal (const Case& c, double amplitude = 0.7)
{
    return makeSignal (c.signal, c.rate, 3 * c.blockSize + 5, amplitude);
}

} // namespace

TEST (ChainGlueEquivalence, LevelsMatchAPlainMeasurementBitForBit)
{
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (c.describe());
        const auto input = caseSignal (c);

        BlockLevels levels;
        PlainLevels plain;

        runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& block)
        {
            levels.add (block);
            plain.add (block);
        });

        expectSameLevels (levels, plain);
    }
}

TEST (ChainGlueEquivalence, LevelsTakenWhileConvertingMatchAPlainMeasurement)
{
    // The block driver measures the host's float samples while it widens them
    // and the processed double samples while it narrows them back: the
    // levels are those of the double samples, and the conversions are plain
    // casts.
    for (const auto& c : allCases())
    {
        SCOPED_TRACE (c.describe());
        const auto input = caseSignal (c);
        const auto total = input.getNumSamples();

        juce::AudioBuffer<float> floats;
        floats.makeCopyOf (input);
        juce::AudioBuffer<double> widenedFloats;
        widenedFloats.makeCopyOf (floats);

        juce::AudioBuffer<double> widened (2, total);
        juce::AudioBuffer<float> narrowed (2, total);
        BlockLevels fromFloats, fromDoubles;
        PlainLevels plainFloats, plainDoubles;

        for (int start = 0; start < total; start += c.blockSize)
        {
            const auto n = std::min (c.blockSize, total - start);
            fromFloats.addConverting (floats.getReadPointer (0, start), floats.getReadPointer (1, start),
                                      widened.getWritePointer (0, start), widened.getWritePointer (1, start), n);
            fromDoubles.addConverting (input.getReadPointer (0, start), input.getReadPointer (1, start),
                                       narrowed.getWritePointer (0, start), narrowed.getWritePointer (1, start), n);
            plainFloats.add (juce::AudioBuffer<double> (widenedFloats.getArrayOfWritePointers(), 2, start, n));
            plainDoubles.add (juce::AudioBuffer<double> (const_cast<double* const*> (input.getArrayOfReadPointers()), 2, start, n));
        }

        expectSameLevels (fromFloats, plainFloats);
        expectSameLevels (fromDoubles, plainDoubles);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < total; ++i)
            {
                ASSERT_TRUE (sameBits (widened.getSample (ch, i), (double) floats.getSample (ch, i))) << ch << " " << i;
                ASSERT_EQ (narrowed.getSample (ch, i), (float) input.getSample (ch, i)) << ch << " " << i;
            }
        }
    }
}

TEST (ChainGlueEquivalence, BlockDriverMetersReadTheLevelsOfItsInputAndOutput)
{
    // The block driver against the per-buffer measurements on the same
    // signals: a second processor runs the double block by itself and its
    // meters measure its input and output buffers whole. Input taps before
    // and after a unity input gain read the same; a host block longer than
    // the prepared size is measured over all its chunks.
    struct MeterCase
    {
        float leftTap, rightTap;
        int hostBlock;
    };

    constexpr int prepared = 256;
    const MeterCase cases[] = { { 0.0f, 0.0f, prepared }, { 0.0f, 0.0f, 17 }, { 0.0f, 0.0f, 3 * prepared + 17 },
                                { 1.0f, 1.0f, prepared }, { 0.0f, 1.0f, 3 * prepared + 17 }, { 1.0f, 0.0f, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("taps " + juce::String (c.leftTap) + "/" + juce::String (c.rightTap) + ", host block "
                      + juce::String (c.hostBlock));

        PluginProcessor driven, measured;

        for (auto* p : { &driven, &measured })
        {
            holdEmulationDrift (*p);
            testView (*p).meters().holdClock = [] { return 0u; };
            p->prepareToPlay (48000.0, prepared);
            testView (*p).meterLPos().store (c.leftTap);
            testView (*p).meterRPos().store (c.rightTap);
        }

        auto hostBuffer = noiseBuffer (c.hostBlock, 7, 0.8f);
        juce::AudioBuffer<double> doubles;
        doubles.makeCopyOf (hostBuffer);

        testView (measured).measureInputLevelsLeft (doubles);
        testView (measured).measureInputLevelsRight (doubles);

        // In pieces of the prepared size, as the driver runs a longer block.
        for (int start = 0; start < c.hostBlock; start += prepared)
        {
            juce::AudioBuffer<double> piece (doubles.getArrayOfWritePointers(), 2, start,
                                             std::min (prepared, c.hostBlock - start));
            testView (measured).processDoubleBlock (piece);
        }

        testView (measured).measureOutputLevels (doubles);

        processBlock (driven, hostBuffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.hostBlock; ++i)
                ASSERT_EQ (hostBuffer.getSample (ch, i), (float) doubles.getSample (ch, i)) << ch << " " << i;

        for (int slot = 0; slot < 12; ++slot)
            EXPECT_EQ (driven.getMeterValue (slot), measured.getMeterValue (slot)) << "slot " << slot;
    }
}

TEST (ChainGlueEquivalence, LevelsOfOddBuffersMatchAPlainMeasurement)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Sample
    {
        double left, right;
    };

    struct OddCase
    {
        const char* name;
        int channels;
        std::vector<Sample> samples;
    };

    const OddCase cases[] = {
        { "mono, odd length", 1, { { 0.25, 0 }, { -0.75, 0 }, { 0.5, 0 } } },
        { "three channels", 3, { { 0.1, -0.2 }, { -0.3, 0.4 } } },
        { "a NaN leaves the peak alone", 2, { { 0.5, nan }, { nan, -0.25 }, { -0.125, 0.0625 } } },
        { "infinities", 2, { { -inf, 1.0 }, { 0.5, inf } } },
        { "negative zeros", 2, { { -0.0, -0.0 }, { -0.0, 0.0 } } },
        { "no samples", 2, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<double> buffer (c.channels, (int) c.samples.size());
        buffer.clear();

        for (int i = 0; i < (int) c.samples.size(); ++i)
        {
            buffer.setSample (0, i, c.samples[(size_t) i].left);
            for (int ch = 1; ch < c.channels; ++ch)
                buffer.setSample (ch, i, ch * c.samples[(size_t) i].right);
        }

        BlockLevels levels;
        PlainLevels plain;

        // Twice, so the second measurement starts from the first one's levels.
        for (int pass = 0; pass < 2; ++pass)
        {
            levels.add (buffer);
            plain.add (buffer);
        }

        expectSameLevels (levels, plain);
    }
}

TEST (ChainGlueEquivalence, MeasuringForBothInputMetersMatchesMeasuringForEachAlone)
{
    // Both meters tapping the same point share one measurement; once they
    // have been fed differently each keeps its own.
    const auto quiet = makeSignal (Signal::sine, 48000.0, 300, 0.1);
    const auto loud = makeSignal (Signal::noise, 48000.0, 300, 0.9);

    struct Step
    {
        const juce::AudioBuffer<double>* both;
        const juce::AudioBuffer<double>* onlyFirst;
    };

    const Step steps[] = { { &quiet, nullptr }, { &loud, nullptr }, { nullptr, &loud }, { &quiet, nullptr } };

    BlockLevels first, second;
    PlainLevels plainFirst, plainSecond;

    for (const auto& step : steps)
    {
        if (step.both != nullptr)
        {
            BlockLevels::addToBoth (first, second, *step.both);
            plainFirst.add (*step.both);
            plainSecond.add (*step.both);
        }

        if (step.onlyFirst != nullptr)
        {
            first.add (*step.onlyFirst);
            plainFirst.add (*step.onlyFirst);
        }

        expectSameLevels (first, plainFirst);
        expectSameLevels (second, plainSecond);
    }
}

TEST (ChainGlueEquivalence, BypassSwitchedOnMidStreamPlaysTheInputDelayedAcrossTheSwitch)
{
    // The dry path takes every block in; once "Bypass" is on and the chain
    // has faded out (a few milliseconds), the output is the input stream
    // delayed by the latency.
    struct BypassCase
    {
        double rate;
        float eqActive;
        int blockSize;
    };

    const BypassCase cases[] = { { 44100.0, 1, 1 },  { 44100.0, 1, 17 },   { 48000.0, 1, 512 },
                                 { 48000.0, 1, 4096 }, { 96000.0, 1, 17 }, { 48000.0, 0, 17 },
                                 { 96000.0, 0, 512 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, EQ ACTV " + juce::String (c.eqActive) + ", blocks of "
                      + juce::String (c.blockSize));
        PluginProcessor processor;
        enginetest::setParameter (processor, ids::eqActive, c.eqActive);
        processor.prepareToPlay (c.rate, c.blockSize);
        const auto latency = processor.getLatencySamples();

        const auto fade = (int) std::lround (SwitchCrossfade::crossfadeSeconds * c.rate);
        const auto total = 4 * std::max (c.blockSize, 64) + 4 * fade;
        const auto input = enginetest::noiseBuffer (total, 7, 0.5f);
        auto output = input;
        const auto switchBlock = (total / c.blockSize) / 2;

        for (int start = 0, block = 0; start < total; start += c.blockSize, ++block)
        {
            if (block == switchBlock)
                enginetest::setParameter (processor, ids::bypass, 1.0f);

            const auto n = std::min (c.blockSize, total - start);
            juce::AudioBuffer<float> piece (output.getArrayOfWritePointers(), 2, start, n);
            enginetest::processBlock (processor, piece);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = switchBlock * c.blockSize + fade; i < total; ++i)
                ASSERT_EQ (output.getSample (ch, i), i >= latency ? input.getSample (ch, i - latency) : 0.0f)
                    << "channel " << ch << ", sample " << i;
    }
}
