#include "dsp/StateVariableFilter.h"

template class API5500<double>;

void processEqualiserBands (juce::AudioBuffer<double>& buffer,
                            juce::dsp::Oversampling<double>* oversampler,
                            const std::array<API5500<double>*, 4>& bands) noexcept
{
    if (oversampler == nullptr)
    {
        for (auto* band : bands)
            if (band != nullptr)
                band->process (buffer);

        return;
    }

    buffer.setNotClear();
    juce::dsp::AudioBlock<double> block (buffer);
    auto upsampled = oversampler->processSamplesUp (block);

    for (auto* band : bands)
        if (band != nullptr)
            band->processBlock (upsampled);

    oversampler->processSamplesDown (block);
}
