/*
 * When module A's input trim moves, rescales the stored state of every filter between the trim and
 * the crosstalk sum by the new-to-old gain ratio, so they continue as if their input had carried
 * the new trim all along.
 */
#include "dsp/EmulationModuleA.h"
#include "dsp/Decibels.h"

namespace
{
void scaleState (MultiModeFilter& filter, double ratio) noexcept
{
    for (auto& channel : filter.sectionState)
        for (auto& value : channel)
            value *= ratio;
}
} // namespace

void EmulationModuleA::followInputTrim (float previousTrimDb) noexcept
{
    const auto oldGain = gainFromDecibels (previousTrimDb);
    const auto newGain = gainFromDecibels (getSetting (inputTrimIndex));

    // Equal gains need nothing, and an old gain of 0 would divide by zero.
    if (oldGain == newGain || oldGain == 0.0f)
        return;

    // Every filter from the trim up to the crosstalk sum; the width filters
    // run after the un-trim.
    const auto ratio = (double) newGain / (double) oldGain;

    // A move from 0 dB to +6 dB gives a ratio of about 1.995.
    for (auto* filter : { peakFilter.get(), band1Fixed.get(), band1Main.get(), band1Companion.get(),
                          band2Fixed.get(), band2Main.get(), band2Companion.get(), band3Fixed.get(),
                          band3Main.get(), band3Companion.get(), lowPassFilter.get(), crosstalkFilter.get() })
        if (filter != nullptr)
            scaleState (*filter, ratio);

    for (auto* filter : { lfFilter.get(), hfFilter1.get(), hfFilter2.get(), highPassFilter.get(), crosstalkSvf.get() })
        if (filter != nullptr)
            filter->scaleState (ratio);
}
