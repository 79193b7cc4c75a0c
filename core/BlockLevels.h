#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <type_traits>

// The peak and the sum of squares of the first two channels over a host block
// that the block driver processes in chunks: each chunk adds its samples, and
// the meters read the levels of the whole block. Audio thread only.
struct BlockLevels
{
    void clear() noexcept
    {
        peak = { 0.0, 0.0 };
        sumOfSquares = { 0.0, 0.0 };
        samples = 0;
        channels = 0;
    }

    // Each channel's squares are summed one after the other in sample order,
    // so the sums round exactly as a plain loop over the channel would; the
    // two channels' sums run side by side, which is what makes this cheap
    // (a serial sum waits for every addition before it). A maximum does not
    // depend on the order it is taken in, so each channel's peak is taken
    // over even and odd samples separately.
    void add (const juce::AudioBuffer<double>& buffer) noexcept
    {
        const auto numSamples = buffer.getNumSamples();
        channels = juce::jmin (2, buffer.getNumChannels());

        if (channels == 2)
        {
            addPair (buffer.getReadPointer (0), buffer.getReadPointer (1), numSamples);
        }
        else if (channels == 1)
        {
            // The second channel's levels stay as they were.
            const auto keptPeak = peak[1], keptSquares = sumOfSquares[1];
            const auto* data = buffer.getReadPointer (0);
            addPair (data, data, numSamples);
            peak[1] = keptPeak;
            sumOfSquares[1] = keptSquares;
        }

        samples += numSamples;
    }

    // Measures a stereo pair while converting it into `outLeft` and
    // `outRight` (float to double on the way in, double to float on the way
    // out): the levels are those add() takes from the double samples. The
    // running sums wait on each other, so the conversion beside them is
    // nearly free, where a pass of its own is not.
    template <typename In, typename Out>
    void addConverting (const In* left, const In* right, Out* outLeft, Out* outRight, int numSamples) noexcept
    {
        addPair (left, right, outLeft, outRight, numSamples);
        channels = 2;
        samples += numSamples;
    }

    // Adds the buffer to both `first` and `second`: when they hold the same
    // levels (the usual case, both meters tapping the same point) the buffer
    // is measured once.
    static void addToBoth (BlockLevels& first, BlockLevels& second, const juce::AudioBuffer<double>& buffer) noexcept
    {
        const auto same = first.holdsSameAs (second);

        first.add (buffer);

        if (same)
            second = first;
        else
            second.add (buffer);
    }

    bool holdsSameAs (const BlockLevels& other) const noexcept
    {
        return peak == other.peak && sumOfSquares == other.sumOfSquares && samples == other.samples
               && channels == other.channels;
    }

    bool isEmpty() const noexcept { return samples == 0; }
    double peakOf (int channel) const noexcept { return peak[(size_t) channel]; }
    double rmsOf (int channel) const noexcept { return samples > 0 ? std::sqrt (sumOfSquares[(size_t) channel] / samples) : 0.0; }

    std::array<double, 2> peak { 0.0, 0.0 }, sumOfSquares { 0.0, 0.0 };
    int samples = 0;
    int channels = 0; // channels of the buffers measured, at most 2

private:
    static double larger (double a, double b) noexcept { return juce::jmax (a, b); }

    void addPair (const double* left, const double* right, int numSamples) noexcept
    {
        addPair<double, double> (left, right, nullptr, nullptr, numSamples);
    }

    // Between two sample types, each sample is also stored converted.
    template <typename In, typename Out>
    void addPair (const In* left, const In* right, Out* outLeft, Out* outRight, int numSamples) noexcept
    {
        constexpr auto store = ! std::is_same_v<In, Out>;
        double peakL[2] = { peak[0], 0.0 }, peakR[2] = { peak[1], 0.0 };
        auto squaresL = sumOfSquares[0], squaresR = sumOfSquares[1];
        int i = 0;

        for (; i + 2 <= numSamples; i += 2)
        {
            const auto l0 = (double) left[i], l1 = (double) left[i + 1], r0 = (double) right[i], r1 = (double) right[i + 1];

            if constexpr (store)
            {
                outLeft[i] = (Out) left[i];
                outLeft[i + 1] = (Out) left[i + 1];
                outRight[i] = (Out) right[i];
                outRight[i + 1] = (Out) right[i + 1];
            }

            peakL[0] = larger (peakL[0], std::abs (l0));
            peakL[1] = larger (peakL[1], std::abs (l1));
            peakR[0] = larger (peakR[0], std::abs (r0));
            peakR[1] = larger (peakR[1], std::abs (r1));
            squaresL += l0 * l0;
            squaresR += r0 * r0;
            squaresL += l1 * l1;
            squaresR += r1 * r1;
        }

        for (; i < numSamples; ++i)
        {
            const auto l = (double) left[i], r = (double) right[i];

            if constexpr (store)
            {
                outLeft[i] = (Out) left[i];
                outRight[i] = (Out) right[i];
            }

            peakL[0] = larger (peakL[0], std::abs (l));
            peakR[0] = larger (peakR[0], std::abs (r));
            squaresL += l * l;
            squaresR += r * r;
        }

        peak[0] = larger (peakL[0], peakL[1]);
        peak[1] = larger (peakR[0], peakR[1]);
        sumOfSquares[0] = squaresL;
        sumOfSquares[1] = squaresR;
    }
};
