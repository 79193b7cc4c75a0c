// The stereo delay line against a ring written and read one sample at a
// time, and its history when it is written without being read.

#include <gtest/gtest.h>

#include "dsp/StereoDelayLine.h"
#include "support/EquivalenceSupport.h"

#include <algorithm>
#include <vector>

using namespace equivalence;

namespace
{
// The delay line as a ring written and read one sample at a time.
class PlainDelay
{
public:
    PlainDelay (int ringLength, int delayInSamples) : ring (2, std::vector<double> ((size_t) ringLength, 0.0)), delay (delayInSamples) {}

    void setDelay (int samples) { delay = samples; }

    void process (juce::AudioBuffer<double>& buffer)
    {
        const auto length = (int) ring[0].size();

        for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
        {
            auto position = positions[ch];

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                ring[(size_t) ch][(size_t) position] = buffer.getSample (ch, i);
                buffer.setSample (ch, i, ring[(size_t) ch][(size_t) ((position - delay + length) % length)]);
                position = (position + 1) % length;
            }

            positions[ch] = position;
        }
    }

private:
    std::vector<std::vector<double>> ring;
    int positions[2] { 0, 0 };
    int delay;
};
} // namespace

TEST (ChainGlueEquivalence, DelayLineMatchesASampleBySampleRing)
{
    // The ring holds one second: at 1 kHz a 4096-sample block is longer than
    // the ring, and the longest delays leave short runs between wraps.
    for (const auto rate : { 1000.0, 44100.0, 48000.0, 96000.0 })
    {
        const auto length = (int) rate;

        for (const auto delay : { 0, 1, 49, 500, length - 1 })
        {
            for (const auto blockSize : { 1, 17, 512, 4096 })
            {
                for (const auto signal : { Signal::noise, Signal::impulse })
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, delay " + juce::String (delay) + ", blocks of "
                                  + juce::String (blockSize) + (signal == Signal::noise ? ", noise" : ", impulse"));

                    // Long enough to wrap the ring at least once.
                    const auto input = makeSignal (signal, rate, std::max (3 * blockSize, length + 2 * blockSize + 7));

                    StereoDelayLine line (500);
                    line.prepare ({ rate, (juce::uint32) blockSize, 2 });
                    line.setDelay ((double) delay);
                    PlainDelay plain (length, delay);

                    const auto expected = runInBlocks (input, blockSize, [&] (auto& block) { plain.process (block); });
                    const auto actual = runInBlocks (input, blockSize, [&] (auto& block) { line.process (block); });
                    const auto difference = compare (expected, actual);
                    EXPECT_TRUE (difference.identical) << "worst relative difference " << difference.worstRelative;
                }
            }
        }
    }
}

TEST (ChainGlueEquivalence, DelayLineWrittenWithoutReadingCarriesTheSameHistory)
{
    // A line that only takes blocks in (the dry path while it is not heard),
    // then changes its delay and is read, plays what a line read all along
    // plays; so does a delay change on a line that was read all along.
    struct Change
    {
        int before, after;
    };

    for (const auto change : { Change { 0, 49 }, Change { 49, 0 }, Change { 49, 500 }, Change { 500, 3 } })
    {
        for (const auto blockSize : { 1, 17, 512, 4096 })
        {
            SCOPED_TRACE ("delay " + juce::String (change.before) + " then " + juce::String (change.after)
                          + ", blocks of " + juce::String (blockSize));
            const auto rate = 48000.0;
            const auto input = makeSignal (Signal::noise, rate, 2 * blockSize + 1200);
            const auto switchAt = blockSize + 600;

            StereoDelayLine readAlong (500), writtenOnly (500);
            PlainDelay plain ((int) rate, change.before);

            for (auto* line : { &readAlong, &writtenOnly })
            {
                line->prepare ({ rate, (juce::uint32) blockSize, 2 });
                line->setDelay ((double) change.before);
            }

            auto expected = input, alongOutput = input, writtenOutput = input;

            for (int start = 0; start < input.getNumSamples(); start += blockSize)
            {
                const auto n = std::min (blockSize, input.getNumSamples() - start);

                if (start >= switchAt && start - blockSize < switchAt)
                {
                    plain.setDelay (change.after);
                    readAlong.setDelay ((double) change.after);
                    writtenOnly.setDelay ((double) change.after);
                }

                juce::AudioBuffer<double> e (expected.getArrayOfWritePointers(), 2, start, n);
                juce::AudioBuffer<double> a (alongOutput.getArrayOfWritePointers(), 2, start, n);
                juce::AudioBuffer<double> w (writtenOutput.getArrayOfWritePointers(), 2, start, n);
                plain.process (e);
                readAlong.process (a);

                if (start < switchAt)
                    writtenOnly.write (w);
                else
                    writtenOnly.process (w);
            }

            const auto along = compare (expected, alongOutput);
            EXPECT_TRUE (along.identical) << "read along: worst relative difference " << along.worstRelative;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    if (i >= ((switchAt + blockSize - 1) / blockSize) * blockSize)
                    {
                        ASSERT_TRUE (sameBits (writtenOutput.getSample (ch, i), expected.getSample (ch, i)))
                            << "written only, channel " << ch << ", sample " << i;
                    }
                }
        }
    }
}
