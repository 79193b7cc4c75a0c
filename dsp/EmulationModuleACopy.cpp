/*
 * Copies everything that shapes one module's sound into another, and prepares a module whose only
 * job is to play such a copy out. copyStateFrom handles three groups of stages: the state-variable
 * filters by plain assignment, the multi-mode filters through their own copyStateFrom, and the
 * saturation stages through copyDriveStage. It then copies the gains, ramps, drift stamps and
 * generator. The destination should already be prepared with the same spec, because the filter
 * copies overwrite state sized by that preparation.
 */
#include "dsp/EmulationModuleA.h"
#include "dsp/DriveStageCopy.h"

namespace
{
// Filters prepared for the same channel count overwrite their state
// vectors in place.
void copyFilter (TptFilter& to, const TptFilter& from) noexcept
{
    to = from;
}
} // namespace

void EmulationModuleA::copyStateFrom (const EmulationModuleA& other) noexcept
{
    // Only the stored values are copied; no updater runs here, so nothing is recomputed from them.
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i].store (other.settings[i].load (std::memory_order_relaxed), std::memory_order_relaxed);

    lowPassLimit = other.lowPassLimit;
    // Only the context's rate divisor is taken; the rest of this module's context stays its own.
    context.rateDivisor = other.context.rateDivisor;

    // A braced list of pairs yields each destination and source; every member must exist in both
    // modules, as the pointers are dereferenced unchecked.
    for (auto [to, from] : { std::pair { lfFilter.get(), other.lfFilter.get() },
                             std::pair { hfFilter1.get(), other.hfFilter1.get() },
                             std::pair { hfFilter2.get(), other.hfFilter2.get() },
                             std::pair { highPassFilter.get(), other.highPassFilter.get() },
                             std::pair { crosstalkSvf.get(), other.crosstalkSvf.get() },
                             std::pair { widthFilter1.get(), other.widthFilter1.get() },
                             std::pair { widthFilter2.get(), other.widthFilter2.get() },
                             std::pair { widthFilter3.get(), other.widthFilter3.get() } })
        copyFilter (*to, *from);

    for (auto [to, from] : { std::pair { peakFilter.get(), other.peakFilter.get() },
                             std::pair { band1Main.get(), other.band1Main.get() },
                             std::pair { band1Companion.get(), other.band1Companion.get() },
                             std::pair { band1Fixed.get(), other.band1Fixed.get() },
                             std::pair { band2Main.get(), other.band2Main.get() },
                             std::pair { band2Companion.get(), other.band2Companion.get() },
                             std::pair { band2Fixed.get(), other.band2Fixed.get() },
                             std::pair { band3Main.get(), other.band3Main.get() },
                             std::pair { band3Companion.get(), other.band3Companion.get() },
                             std::pair { band3Fixed.get(), other.band3Fixed.get() },
                             std::pair { lowPassFilter.get(), other.lowPassFilter.get() },
                             std::pair { crosstalkFilter.get(), other.crosstalkFilter.get() } })
        to->copyStateFrom (*from);

    // The saturation stages go through copyDriveStage. This includes preDrive, which never has an
    // amount.
    for (auto [to, from] : { std::pair { diffStageA.get(), other.diffStageA.get() },
                             std::pair { diffStageB.get(), other.diffStageB.get() },
                             std::pair { diffStageC.get(), other.diffStageC.get() },
                             std::pair { diffStageD.get(), other.diffStageD.get() },
                             std::pair { saturationStage2.get(), other.saturationStage2.get() },
                             std::pair { saturationStage1.get(), other.saturationStage1.get() },
                             std::pair { crosstalkDrive.get(), other.crosstalkDrive.get() },
                             std::pair { preDrive.get(), other.preDrive.get() } })
        copyDriveStage (*to, *from);

    lfPathGain = other.lfPathGain;
    hf1TargetGain = other.hf1TargetGain;
    hf1Gain = other.hf1Gain;
    hf2TargetGain = other.hf2TargetGain;
    hf2Gain = other.hf2Gain;
    differenceGain = other.differenceGain;
    // Together with the generator below, the copied stamps make the next drift steps come due and
    // draw the same values in both modules, as long as their clocks agree.
    driftTimes = other.driftTimes;
    crosstalkCutoff = other.crosstalkCutoff;
    crosstalkDriveAmount = other.crosstalkDriveAmount;
    crosstalkLevelDb = other.crosstalkLevelDb;
    oversamplingIndex = other.oversamplingIndex;
    // The ramp is copied mid-glide, so both modules continue with the same level steps.
    outputLevelRamp = other.outputLevelRamp;
    levelSkipSeconds = other.levelSkipSeconds;
    levelRampSeconds = other.levelRampSeconds;
    eqIntensityScale = other.eqIntensityScale;
    latencySamples = other.latencySamples;
    random = other.random;
    lowPassRan = other.lowPassRan;
    levelSkipSteps = other.levelSkipSteps;
}

void EmulationModuleA::prepareAsCopy (const juce::dsp::ProcessSpec& newSpec)
{
    // Set before preparing, so drift is held in this module from its first block.
    driftRuns = false;
    // Stage types and modes go back to the starting point that every preparation expects.
    initialiseStages();
    prepare (newSpec);
}
