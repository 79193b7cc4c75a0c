/*
 * Instantiates the double filter once here and runs the equaliser's four bands. It picks either
 * the stereo cascade, which takes every band over both channels in one overlapped pass, or each
 * band's own channel loop.
 */
#include "dsp/StateVariableFilter.h"

template class StateVariableFilter<double>;

namespace
{
bool allStereo (const std::array<StateVariableFilter<double>*, 4>& bands) noexcept
{
    for (auto* band : bands)
        if (band != nullptr && (band->bandState.size() != 2 || band->lowState.size() != 2))
            return false;

    return true;
}
} // namespace

void processEqualiserBands (juce::AudioBuffer<double>& buffer,
                            HalfBandOversampler* oversampler,
                            const std::array<StateVariableFilter<double>*, 4>& bands) noexcept
{
    using Order = StateVariableFilter<double>::RampOrder;
    // The cascade needs a stereo buffer in which every non-null band holds exactly two channel
    // states. A mono buffer, or a band prepared for another count, takes the per-band loop.
    const auto cascade = buffer.getNumChannels() == 2 && allStereo (bands);

    if (oversampler == nullptr)
    {
        if (cascade)
        {
            buffer.setNotClear();
            StateVariableFilter<double>::processStereoCascade (bands.data(), (int) bands.size(), buffer.getWritePointer (0),
                                                   buffer.getWritePointer (1), buffer.getNumSamples(),
                                                   Order::channelByChannel);
            return;
        }

        for (auto* band : bands)
            if (band != nullptr)
                band->process (buffer);

        return;
    }

    buffer.setNotClear();
    juce::dsp::AudioBlock<double> block (buffer);
    auto upsampled = oversampler->processSamplesUp (block);

    if (cascade && upsampled.getNumChannels() == 2)
    {
        // On the oversampled block the drift ramp alternates channels sample by sample, which
        // matches processBlock rather than process.
        StateVariableFilter<double>::processStereoCascade (bands.data(), (int) bands.size(), upsampled.getChannelPointer (0),
                                               upsampled.getChannelPointer (1), (int) upsampled.getNumSamples(),
                                               Order::alternating);
    }
    else
    {
        for (auto* band : bands)
            if (band != nullptr)
                band->processBlock (upsampled);
    }

    // Down-sampling writes the filtered result back into the buffer through the same block.
    oversampler->processSamplesDown (block);
}
