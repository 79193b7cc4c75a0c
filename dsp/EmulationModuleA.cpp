/*
 * Runs a chain of emulated filters and saturation stages over double-precision audio, driven by a
 * flat array of atomic settings. Each setting index maps to a slot through slotOfIndex.
 * setParameter stores a value and recomputes only the filters or stage amounts that depend on it,
 * while processBlock reads switches and modes straight from the slots on each block. prepare must
 * run before process: it records the spec, sizes the scratch buffers, prepares every filter and
 * replays all stored settings. process cuts a buffer into prepared-size blocks, and each block
 * also advances the millisecond clock that times the random drift of filter parameters.
 */
#include "dsp/EmulationModuleA.h"
#include "dsp/EmulationModuleATables.h"

#include <algorithm>
#include <cmath>

// Position i holds the setting index stored in settings[i]. The list is not sorted: 78 sits at
// position 36 and 2 at position 38, so lookups by index go through slotOfIndex. Indices absent
// here, such as 0, 6 to 9 and 11 to 19, have no slot.
const std::array<int, EmulationModuleA::numSlots> EmulationModuleA::slotIndices {
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 78, 56, 2, 57, 1, 3, 58, 59, 60, 61, 5, 62, 63, 4,
    64, 65, 66, 10, 67, 68, 69, 77, 70, 71, 72, 73, 74, 75, 76
};

namespace
{
// Setting indices.
namespace setting
{
// Band groups start at 30 with a stride of 7, so they span 30 to 36, 37 to 43 and 44 to 50, each
// laid out by the offsets below. For example, band 2's step is 30 + 7 + 3 = 40.
enum : int
{
    diffStageSpread = 1, saturationDrive = 2, dcTrackerCutoff = 3, lpfFrequency = 4, hpfFrequency = 5,
    // The smoothing index is handled in setParameter before any slot lookup and is never stored.
    independentDrift = 10, smoothing = EmulationModuleA::smoothingIndex,
    latencyOff = 20, polarityInvert = 21, peakFrequency = 22, peakAmount = 23,
    lfPathOn = 24, lfCurveSelect = 25, lfStep = 26, lfFrequencyOffset = 27, lfGain = 28, lfInvert = 29,
    band1First = 30, bandStride = 7,
    hfPathsOn = 51, hfCurveSelect = 52, hfStep = 53, hfFrequencyOffset = 54, hfGain = 55,
    saturationOn = 56, outputLevel = 57, diffStageOn = 58, peakOn = 59, ignored = 60, hpfOn = 61,
    hpfResonance = 62, lpfOn = 63, lpfResonance = 64, preDriveOn = 65, crosstalkMode = 66,
    stereoMode = 67, stereoComponentOnly = 68, oversamplingOn = 69, diffStageBaseRate = 70,
    inputTrim = 71, oversampling2x = 72, eqIntensity = 73, lowMono = 74, lowMonoLevel = 75,
    lowMonoSideHighPass = 76, drivePairBaseRate = 77, hfInvert = 78,
    // Sizes slotOfIndex, so it must be at least the largest value in slotIndices.
    highestIndex = 78
};

// Offsets within a band group.
enum : int { bandOn = 0, bandQRow, bandQOffset, bandStep, bandFrequencyOffset, bandGain, bandGainOffset };
} // namespace setting

// Default stored into each slot by the constructor.
constexpr float defaultValue (int index) noexcept
{
    using namespace setting;

    if (index >= band1First && index < band1First + 3 * bandStride)
    {
        // Index 47 gives k = 17 % 7 = 3 (the step) and group 2, so it defaults to 4. Index 46
        // gives k = 2 in group 2 and defaults to 0.
        const auto k = (index - band1First) % bandStride;
        const auto group = (index - band1First) / bandStride;

        if (k == bandOn)
            return 1.0f;

        return k == bandStep && group == 2 ? 4.0f : 0.0f;
    }

    // Every index not listed, such as saturation drive, output level or stereo mode, starts at 0.
    switch (index)
    {
        case diffStageSpread: return 0.8f;
        // Value 1 selects 5 Hz in updateDcTrackers.
        case dcTrackerCutoff: return 1.0f;
        case lpfFrequency: return 42000.0f;
        case hpfFrequency: return 7.83f;
        case independentDrift: return 1.0f;
        case peakFrequency: return 10.2f;
        case hfPathsOn: return 1.0f;
        case hfCurveSelect: return 1.0f;
        case saturationOn: return 1.0f;
        case diffStageOn: return 1.0f;
        case peakOn: return 1.0f;
        case hpfOn: return 1.0f;
        case hpfResonance: return 0.707f;
        case lpfResonance: return 0.51f;
        case inputTrim: return -12.0f;
        default: return 0.0f;
    }
}

// Slot position of each setting index, -1 where there is none.
const std::array<int, setting::highestIndex + 1> slotOfIndex = []
{
    // slotIndices is defined earlier in this file, so it is initialised before this lambda runs.
    std::array<int, setting::highestIndex + 1> positions {};
    // -1 marks an index with no slot. getSetting and setParameter check for it before touching
    // settings.
    positions.fill (-1);

    for (size_t i = 0; i < EmulationModuleA::slotIndices.size(); ++i)
        positions[(size_t) EmulationModuleA::slotIndices[i]] = (int) i;

    return positions;
}();

// 10^(dB / 20) in single precision, 0 at or below -100 dB.
float gainFromDb (float decibels) noexcept
{
    // For example, -6 dB gives about 0.501. -100 dB and below, and NaN (which fails the
    // comparison), give exactly 0.
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

// A table position from a stepped setting: truncated, and kept inside the
// table so a stray value cannot read past it.
template <size_t N>
float entry (const std::array<float, N>& table, float position) noexcept
{
    // The position is truncated towards zero: 2.7 reads entry 2, -0.5 reads entry 0, anything past
    // the end reads the last entry, and a non-finite position reads entry 0 without being
    // converted to int.
    const auto i = std::isfinite (position) ? juce::jlimit (0, (int) N - 1, (int) position) : 0;
    return table[(size_t) i];
}

// Shrinks (never grows) a prepared buffer's view to the block's size.
void fitTo (juce::AudioBuffer<double>& buffer, int numChannels, int numSamples) noexcept
{
    // With avoidReallocating set, the buffer keeps its allocation whenever that is large enough.
    // prepare sizes these buffers to the largest block, so no allocation happens here during
    // processing.
    buffer.setSize (numChannels, numSamples, false, false, true);
}

void copyInto (juce::AudioBuffer<double>& destination, const juce::AudioBuffer<double>& source,
               int numChannels) noexcept
{
    // The destination takes the source's sample count. numChannels must not exceed the channels
    // the destination was prepared with.
    fitTo (destination, numChannels, source.getNumSamples());

    for (int ch = 0; ch < numChannels; ++ch)
        destination.copyFrom (ch, 0, source, ch, 0, source.getNumSamples());
}

double midOf (double left, double right) noexcept
{
    // The mid is rounded through single precision and the side is not. For example, L = R = 0.1
    // gives a mid of 0.1f, about 0.10000000149.
    return (double) (float) ((left + right) * 0.5);
}

double sideOf (double left, double right) noexcept
{
    // Together with midOf, m + s and m - s give back the left and right inputs, apart from the
    // mid's rounding.
    return (left - right) * 0.5;
}
} // namespace


EmulationModuleA::EmulationModuleA (MillisecondClock clockIn)
    : lfFilter (std::make_unique<Svf>()),
      hfFilter1 (std::make_unique<Svf>()),
      hfFilter2 (std::make_unique<Svf>()),
      peakFilter (std::make_unique<MultiModeFilter> (4)),
      band1Main (std::make_unique<MultiModeFilter> (4)),
      band1Companion (std::make_unique<MultiModeFilter> (4)),
      band1Fixed (std::make_unique<MultiModeFilter> (4)),
      band2Main (std::make_unique<MultiModeFilter> (4)),
      band2Companion (std::make_unique<MultiModeFilter> (4)),
      band2Fixed (std::make_unique<MultiModeFilter> (4)),
      band3Main (std::make_unique<MultiModeFilter> (4)),
      band3Companion (std::make_unique<MultiModeFilter> (4)),
      band3Fixed (std::make_unique<MultiModeFilter> (4)),
      lowPassFilter (std::make_unique<MultiModeFilter> (1)),
      highPassFilter (std::make_unique<Svf>()),
      diffStageA (std::make_unique<SaturationStage> (&context)),
      diffStageB (std::make_unique<SaturationStage> (&context)),
      diffStageC (std::make_unique<SaturationStage> (&context)),
      diffStageD (std::make_unique<SaturationStage> (&context)),
      saturationStage2 (std::make_unique<SaturationStage> (&context)),
      saturationStage1 (std::make_unique<SaturationStage> (&context)),
      crosstalkSvf (std::make_unique<Svf>()),
      crosstalkFilter (std::make_unique<MultiModeFilter> (3)),
      crosstalkDrive (std::make_unique<SaturationStage> (&context)),
      preDrive (std::make_unique<SaturationStage> (&context)),
      widthFilter1 (std::make_unique<Svf>()),
      widthFilter2 (std::make_unique<Svf>()),
      widthFilter3 (std::make_unique<Svf>()),
      clock (std::move (clockIn))
{
    // Only the slots are filled here. No filter sees these values until prepare replays them
    // through setParameter.
    for (size_t i = 0; i < slotIndices.size(); ++i)
        settings[i].store (defaultValue (slotIndices[i]));

    // The ramp holds decibels, so 0 means unity gain in processBlock.
    outputLevelRamp.setCurrentAndTargetValue (0.0f);
}

float EmulationModuleA::slot (int index) const noexcept
{
    // No range or -1 check is made here: the caller must pass an index that has a slot. A relaxed
    // load suffices because each setting is read on its own.
    return settings[(size_t) slotOfIndex[(size_t) index]].load (std::memory_order_relaxed);
}

float EmulationModuleA::getSetting (int index) const noexcept
{
    // Indices out of range or without a slot read as 0 instead of indexing settings.
    if (! juce::isPositiveAndNotGreaterThan (index, (int) setting::highestIndex) || slotOfIndex[(size_t) index] < 0)
        return 0.0f;

    return slot (index);
}

MultiModeFilter& EmulationModuleA::bandFilter (int group, int which) const noexcept
{
    // which: 0 main, 1 companion, 2 fixed.
    const std::array<std::array<MultiModeFilter*, 3>, 3> filters { {
        { band1Main.get(), band1Companion.get(), band1Fixed.get() },
        { band2Main.get(), band2Companion.get(), band2Fixed.get() },
        { band3Main.get(), band3Companion.get(), band3Fixed.get() },
    } };

    // Neither group nor which is checked; both must lie in 0 to 2.
    return *filters[(size_t) group][(size_t) which];
}

//==============================================================================
void EmulationModuleA::initialiseStages()
{
    // Nothing runs through the oversampled variant, so no oversampler is
    // built; updateOversampling() still picks the factor index.
    lfFilter->setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    hfFilter1->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    hfFilter2->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    crosstalkDrive->setMode (0);
    preDrive->setMode (0);
    preDrive->setAmount (0.0f);
}

void EmulationModuleA::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // The setters called below read spec.sampleRate through setSvfCutoff, limitLowPass and
    // updateOversampling, so the spec must be stored first.
    spec = newSpec;

    // The framework's filters need at least one channel of state.
    auto filterSpec = spec;
    filterSpec.numChannels = juce::jmax (1u, spec.numChannels);

    preparedChannels = (int) spec.numChannels;
    // Kept at least 1 so that process's block loop always advances.
    preparedBlockSize = (int) juce::jmax (1u, spec.maximumBlockSize);
    levelSkipSteps = outputLevelStepsPerBlock (spec.sampleRate);

    // At least two channels, because the stereo, crosstalk and width steps write channels 0 and 1
    // even when fewer were prepared.
    for (auto* buffer : { &dryBuffer, &scratchA, &scratchB })
        buffer->setSize (juce::jmax (2, preparedChannels), preparedBlockSize, false, true, false);

    // Sets the ramp's length in steps: floor(rate × levelRampSeconds).
    outputLevelRamp.reset ((int) std::floor (spec.sampleRate * levelRampSeconds));

    // The context ignores an unchanged rate, so its clients hear only real rate changes.
    context.setSampleRate (spec.sampleRate);
    // A divisor of 1 makes the working rate equal to the sample rate.
    context.rateDivisor = 1;

    lfFilter->reset();
    hfFilter1->reset();

    for (auto* filter : { lfFilter.get(), hfFilter1.get(), hfFilter2.get() })
        filter->prepare (filterSpec);

    // The filters' ramp exponent is the oversampling factor that the last
    // updateOversampling() chose (1 until one has run).
    limitLowPass();
    // Index 3 gives an exponent of 8, and index 0 gives 1.
    const auto exponent = 1 << oversamplingIndex;

    for (auto* filter : { peakFilter.get(), band1Main.get(), band1Companion.get(), band1Fixed.get(),
                          band2Main.get(), band2Companion.get(), band2Fixed.get(), band3Main.get(),
                          band3Companion.get(), band3Fixed.get(), lowPassFilter.get() })
        filter->prepare (spec, exponent);

    // The type is set after prepare so that each filter is high-pass for the rest of its life.
    for (auto* filter : { highPassFilter.get(), widthFilter1.get(), widthFilter2.get(), widthFilter3.get() })
    {
        filter->prepare (filterSpec);
        filter->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    }

    // Runs again during the replay below; this call sets the peak filter before the other filters
    // are configured.
    updatePeakFilter();

    diffStageA->setMode (0);
    diffStageB->setMode (0);
    diffStageC->setMode (1);
    diffStageD->setMode (1);
    saturationStage2->setMode (1);
    saturationStage1->setMode (0);

    crosstalkSvf->reset();
    crosstalkSvf->prepare (filterSpec);
    crosstalkSvf->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    // Passes through setSvfCutoff, which caps it relative to the new rate.
    setSvfCutoff (*crosstalkSvf, crosstalkCutoff);
    crosstalkFilter->prepare (spec);
    crosstalkFilter->setQ (0.707f, -1.0f);
    crosstalkFilter->setGain (1.0f, -1.0f);
    crosstalkFilter->setFrequency ((float) crosstalkCutoff, -1.0f);
    crosstalkDrive->setAmount ((float) crosstalkDriveAmount);
    crosstalkDrive->setMode (1);

    // Replays every stored setting in slotIndices order, so cutoffs, gains, drive amounts and the
    // oversampling index follow the new rate. limitLowPass may lower the stored low-pass frequency
    // on the way.
    for (const auto index : slotIndices)
        setParameter (index, slot (index));

    // The output low-pass runs only under some settings, and its ramps move
    // only while it runs: it would start from wherever the last preparation
    // left it (at first the filter's 100 Hz) and drop the first blocks out.
    lowPassFilter->jumpToTargets();
    // Records that the filter was just jumped, so the first block with it on does not jump it
    // again.
    lowPassRan = isOn (setting::lpfOn);
}

int EmulationModuleA::outputLevelStepsPerBlock (double sampleRate) const noexcept
{
    // trunc(levelSkipSeconds x rate) steps per block makes a level change
    // arrive in 20 to 25 blocks from 40 kHz up (22 at 44.1 kHz), in up to
    // 39 blocks below, and never below 10 kHz, where it is 0. Where that
    // count is too small it is raised just enough that the ramp arrives
    // within 25 blocks, the slowest the rates from 40 kHz up already take,
    // so those rates keep their steps.
    constexpr int maxBlocksToArrive = 25;
    // Same step count as the ramp length set in prepare.
    const auto rampSteps = (int) std::floor (sampleRate * levelRampSeconds);
    const auto steps = (int) (levelSkipSeconds * sampleRate);
    // Rounds the division up, and the floor of 1 keeps every block moving. For example, 2000 ramp
    // steps give a minimum of (2000 + 24) / 25 = 80 steps per block.
    return juce::jmax (1, steps, (rampSteps + maxBlocksToArrive - 1) / maxBlocksToArrive);
}

//==============================================================================
void EmulationModuleA::setParameter (int index, float value) noexcept
{
    using namespace setting;

    // Any non-zero value turns on smoothDrift for all twelve MultiModeFilters. The value itself is
    // not stored.
    if (index == smoothing)
    {
        for (auto* filter : { peakFilter.get(), band1Main.get(), band1Companion.get(), band1Fixed.get(),
                              band2Main.get(), band2Companion.get(), band2Fixed.get(), band3Main.get(),
                              band3Companion.get(), band3Fixed.get(), lowPassFilter.get(), crosstalkFilter.get() })
            filter->smoothDrift.store (value != 0.0f);
        return;
    }

    // Index 60 has a slot but is never written, so it keeps its default of 0.
    if (! juce::isPositiveAndNotGreaterThan (index, (int) highestIndex) || slotOfIndex[(size_t) index] < 0
        || index == ignored)
        return;

    // Stored first, because every update below reads its inputs back through slot().
    settings[(size_t) slotOfIndex[(size_t) index]].exchange (value);

    // Recomputes only the touched group. For example, 40 gives (40 - 30) / 7 = group 1.
    if (index >= band1First && index < band1First + 3 * bandStride)
    {
        updateBand ((index - band1First) / bandStride);
        return;
    }

    switch (index)
    {
        case diffStageSpread: updateDriveSpread(); break;
        // The spread stages derive from the drive stages' amounts, so the drive must be set first.
        case saturationDrive: updateSaturationDrive(); updateDriveSpread(); break;
        case dcTrackerCutoff: updateDcTrackers(); break;
        case lpfFrequency: case lpfOn: case lpfResonance: updateLowPass(); break;
        case hpfFrequency: case hpfResonance: updateHighPass(); break;
        // updateOversampling reads only the latency and 2x switches and the rate. The other
        // switches in this list are read by processBlock.
        case latencyOff: case saturationOn: case diffStageOn: case preDriveOn: case oversamplingOn:
        case diffStageBaseRate: case oversampling2x: case drivePairBaseRate: updateOversampling(); break;
        case peakFrequency: case peakAmount: case peakOn: updatePeakFilter(); break;
        case lfPathOn: case lfCurveSelect: case lfStep: case lfFrequencyOffset: case lfGain: updateLfPath(); break;
        // 0 means no drift variation on the high-frequency paths.
        case hfPathsOn: case hfCurveSelect: case hfStep: case hfFrequencyOffset: case hfGain: updateHfPaths (0.0f); break;
        // The target is in decibels; processBlock converts the current value with gainFromDb.
        case outputLevel: outputLevelRamp.setTargetValue (value); break;
        case crosstalkMode: updateCrosstalk(); break;
        case lowMono: updateWidthFilters(); break;
        // Only updateBand reads the intensity, through applyEqIntensity. The other updates
        // recompute from their own stored settings.
        case eqIntensity:
            updatePeakFilter();
            updateLfPath();
            updateHfPaths (0.0f);
            updateBand (0);
            updateBand (1);
            updateBand (2);
            break;
        // For example, stereo mode and input trim are read per block in processBlock.
        default: break; // stored only
    }
}

void EmulationModuleA::updateOversampling() noexcept
{
    using namespace setting;

    // The oversampling index keeps whatever it held before.
    if (isOn (latencyOff))
    {
        latencySamples = 0;
        return;
    }

    // 48 kHz and below gives index 3, up to 96 kHz gives 2, and anything higher gives 1. prepare
    // turns the index into an exponent of 1 << index.
    oversamplingIndex = spec.sampleRate <= 48000.0 ? 3 : spec.sampleRate <= 96000.0 ? 2 : 1;

    if (isOn (oversampling2x))
        oversamplingIndex = 1;

    latencySamples = 0;
}

void EmulationModuleA::updateSaturationDrive() noexcept
{
    const auto x = slot (setting::saturationDrive);
    // For example, a drive of 50 gives 0.0401 for stage 2 and 0.0301 for stage 1. A drive of 0
    // leaves both at 0.0002.
    saturationStage2->setAmount (0.0002f + 0.0798f * x / 100.0f);
    saturationStage1->setAmount (0.0002f + 0.0598f * x / 100.0f);
}

void EmulationModuleA::updateDriveSpread() noexcept
{
    const auto a1 = saturationStage1->amount;
    const auto a2 = saturationStage2->amount;
    const auto y = slot (setting::diffStageSpread);

    diffStageA->setAmount (a1);
    diffStageC->setAmount (a2);
    // ((a1 + 0.1342) - a1) is 0.1342 up to float rounding, so B = a1 + 0.1342 × y / 100. The
    // default y of 0.8 adds about 0.00107. A and C keep the base amounts.
    diffStageB->setAmount (a1 + ((a1 + 0.1342f) - a1) * y / 100.0f);
    diffStageD->setAmount (a2 + ((a2 + 0.1342f) - a2) * y / 100.0f);
}

void EmulationModuleA::updateDcTrackers() noexcept
{
    const auto v = slot (setting::dcTrackerCutoff);
    // Values 1 to 4 select 5, 10, 15 and 20 Hz. Any other value, 0 included, selects 3 Hz.
    const auto cutoff = v == 1.0f ? 5.0f : v == 2.0f ? 10.0f : v == 3.0f ? 15.0f : v == 4.0f ? 20.0f : 3.0f;

    // Only these six stages follow the setting; the crosstalk and pre-drive stages keep their own
    // trackers.
    for (auto* stage : { saturationStage2.get(), saturationStage1.get(), diffStageA.get(), diffStageB.get(),
                         diffStageC.get(), diffStageD.get() })
        stage->setCutoff (cutoff);
}

void EmulationModuleA::setSvfCutoff (Svf& filter, double hz) noexcept
{
    // Caps every SVF cutoff at MultiModeFilter::maxFrequencyRatio times the current rate; lower
    // requests pass unchanged.
    filter.setCutoffFrequency (juce::jmin (hz, MultiModeFilter::maxFrequencyRatio * spec.sampleRate));
}

void EmulationModuleA::updateHighPass() noexcept
{
    setSvfCutoff (*highPassFilter, slot (setting::hpfFrequency));
    highPassFilter->setResonance (slot (setting::hpfResonance));
}

void EmulationModuleA::limitLowPass() noexcept
{
    // Below 88.2 kHz the cap is 21 kHz, otherwise 33 kHz. The 42 kHz default exceeds both, so the
    // first prepare lowers it.
    lowPassLimit = spec.sampleRate < 88200.0 ? 21000.0 : 33000.0;

    // Rewrites the setting itself, so getSetting then reports the capped frequency.
    if (slot (setting::lpfFrequency) > lowPassLimit)
        settings[(size_t) slotOfIndex[setting::lpfFrequency]].store ((float) lowPassLimit);
}

void EmulationModuleA::updateLowPass() noexcept
{
    limitLowPass();
    const auto q = slot (setting::lpfResonance);
    const auto frequency = slot (setting::lpfFrequency);
    // Both channels take the same Q and frequency.
    lowPassFilter->setQ (q, q);
    lowPassFilter->setFrequency (frequency, frequency);
}

void EmulationModuleA::updateWidthFilters() noexcept
{
    // Maps 0 to 100 onto 38 to 90 Hz; for example, 50 gives 64 Hz.
    const auto cutoff = 38.0f + 52.0f * slot (setting::lowMono) / 100.0f;

    for (auto* filter : { widthFilter1.get(), widthFilter2.get(), widthFilter3.get() })
        setSvfCutoff (*filter, cutoff);

    for (auto* filter : { widthFilter1.get(), widthFilter2.get(), widthFilter3.get() })
        filter->setResonance ((double) 0.55f);
}

void EmulationModuleA::updateCrosstalk() noexcept
{
    const auto mode = slot (setting::crosstalkMode);
    const auto drive = (float) crosstalkDriveAmount;

    // Only modes 1 to 5 match. Any other value leaves the previous level and drive amount in
    // place.
    struct Variant { float mode, levelDb, amount; };
    const Variant variants[] = { { 1.0f, -90.2f, 0.0f }, { 2.0f, -80.3f, 0.0f },
                                 { 3.0f, -89.9f, (float) (crosstalkDriveAmount / 1.618) },
                                 { 4.0f, -91.9f, drive }, { 5.0f, -88.5f, drive } };

    for (const auto& variant : variants)
    {
        // An exact float comparison, so only whole-number modes select a variant.
        if (variant.mode == mode)
        {
            crosstalkLevelDb = (double) variant.levelDb;
            crosstalkDrive->setAmount (variant.amount);
        }
    }
}

//==============================================================================
void EmulationModuleA::updatePeakFilter() noexcept
{
    // With the peak off, the filter stays at 10.2 Hz with a gain of 10^0.01, about 1.023.
    auto frequency = 10.2f;
    auto gain = std::pow (10.0f, 0.01f);

    if (isOn (setting::peakOn))
    {
        frequency = slot (setting::peakFrequency);
        // The amount interpolates the gain from 1.023 up to 10^0.25, about 1.778. For example, an
        // amount of 50 gives about 1.401.
        gain = gain + (std::pow (10.0f, 0.25f) - gain) * slot (setting::peakAmount) / 100.0f;
    }

    peakFilter->setFrequency (frequency, frequency);
    peakFilter->setGain (gain, gain);
    peakFilter->setQ (0.931236f, 0.931236f);
}

void EmulationModuleA::updateLfPath() noexcept
{
    using namespace emulationATables;
    const auto setOne = isOn (setting::lfCurveSelect);
    const auto& frequencies = setOne ? lfFrequencies1 : lfFrequencies0;
    const auto& gains = setOne ? lfGains1 : lfGains0;
    const auto step = slot (setting::lfStep);

    // The step picks a table entry and the offset is added. The result is clamped to 1 to 40000
    // Hz, then capped again by setSvfCutoff.
    const auto frequency = juce::jlimit (1.0f, 40000.0f, slot (setting::lfFrequencyOffset) + entry (frequencies, step));
    setSvfCutoff (*lfFilter, frequency);
    // The gain setting counts double in decibels, so lfGain 3 adds 6 dB to the table's value.
    lfPathGain = gainFromDb (2.0f * slot (setting::lfGain) + entry (gains, step));
}

void EmulationModuleA::updateHfPaths (float variation) noexcept
{
    using namespace emulationATables;
    // m scales both cutoffs and both target gains. applyDrift passes a small random variation
    // here; every other caller passes 0.
    const auto m = 1.0f + variation;
    const auto step = slot (setting::hfStep);
    const auto offset = slot (setting::hfFrequencyOffset);
    const auto a = 2.0f * slot (setting::hfGain);

    float frequency1, frequency2;

    if (! isOn (setting::hfCurveSelect))
    {
        // Curve 0 limits the first path to 4 kHz.
        frequency1 = m * juce::jlimit (1.0f, 4000.0f, offset + entry (hf1Frequencies0, step));
        // Only the targets are set here; processBlock ramps each path's gain to its target over
        // the next block.
        hf1TargetGain = m * gainFromDb (a + entry (hf1Gains0, step));
        frequency2 = m * juce::jlimit (1.0f, 40000.0f, offset + entry (hf2Frequencies0, step));
        hf2TargetGain = m * gainFromDb (a + entry (hf2Gains0, step));
    }
    else
    {
        frequency1 = m * juce::jlimit (1.0f, 40000.0f, offset + entry (hf1Frequencies1, step));
        hf1TargetGain = m * gainFromDb (a + entry (hf1Gains1, step));
        frequency2 = m * (offset + entry (hf2Frequencies1, step));
        hf2TargetGain = m * gainFromDb (a + entry (hf2Gains1, step));
    }

    setSvfCutoff (*hfFilter1, frequency1);
    setSvfCutoff (*hfFilter2, frequency2);
}

float EmulationModuleA::applyEqIntensity() const noexcept
{
    // Both signs give v / 100 of eqIntensityScale, rounded differently. For example, -50 gives 0.5
    // × scale - scale = -0.5 × scale. Zero gives exactly 0.
    const auto v = slot (setting::eqIntensity);

    if (v > 0.0f)
        return v * eqIntensityScale / 100.0f;

    if (v < 0.0f)
        return (v + 100.0f) * eqIntensityScale / 100.0f - eqIntensityScale;

    return 0.0f;
}

void EmulationModuleA::updateBand (int group) noexcept
{
    using namespace emulationATables;

    struct Tables
    {
        const std::array<float, 24>& frequencies;
        const std::array<float, 13>& boost;
        const std::array<float, 13>& cut;
        const std::array<float, 6>& boostQ;
        const std::array<float, 6>& cutQ;
        float fixedQ;
        size_t fixedEntry;
        float fixedGainExponent;
    };

    // Each group's fixed section takes its frequency from one entry of the group's own frequency
    // table, with a constant Q and a gain of 10 to the given power.
    const Tables groups[] = {
        { band1Frequencies, band1BoostGains, band1CutGains, band1BoostQ, band1CutQ, 0.51f, 0, 0.0035f },
        { band2Frequencies, band2BoostGains, band2CutGains, band2BoostQ, band2CutQ, 0.525f, 10, 0.0045f },
        { band3Frequencies, band3BoostGains, band3CutGains, band3BoostQ, band3CutQ, 0.75f, 11, 0.002f },
    };

    const auto& t = groups[group];
    const auto first = setting::band1First + group * setting::bandStride;
    auto value = [&] (int k) { return slot (first + k); };

    auto& main = bandFilter (group, 0);
    auto& companion = bandFilter (group, 1);
    auto& fixed = bandFilter (group, 2);

    // The fixed section depends on no setting, so it is reset to the same values on every update.
    fixed.setQ (t.fixedQ, -1.0f);
    fixed.setFrequency (t.frequencies[t.fixedEntry], -1.0f);
    fixed.setGain (std::pow (10.0f, t.fixedGainExponent), -1.0f);

    const auto gainStep = value (setting::bandGain);
    const auto s = std::abs (gainStep);
    // Not clamped here beyond entry()'s bounds on the step.
    const auto frequency = value (setting::bandFrequencyOffset) + entry (t.frequencies, value (setting::bandStep));
    main.setFrequency (frequency, frequency);
    // The companion copies the main's stored targets rather than the raw sum.
    companion.setFrequency (main.paramRamps[MultiModeFilter::freqL].target,
                            main.paramRamps[MultiModeFilter::freqR].target);

    const auto w = applyEqIntensity();
    // The intensity is in decibels, scaled from the span between the last boost entry and the last
    // cut entry.
    const auto intensity = (t.boost.back() - t.cut.back()) * w;
    const std::array<float, 6>* qTable;
    float u;

    if (gainStep >= 0.0f)
    {
        // For 13-entry tables u = (s / 12)^5.6. For example, s = 6 gives about 0.021 and s = 12
        // gives 1.
        u = std::pow (juce::jlimit (0.0f, 1.0f, s / (float) (t.boost.size() - 1)), 5.6f);
        // Boosts add the intensity; the cut branch subtracts it.
        const auto d = value (setting::bandGainOffset) + entry (t.boost, s) + intensity;
        main.setGain (gainFromDb (d), gainFromDb (d));
        qTable = &t.boostQ;
    }
    else
    {
        u = std::pow (juce::jlimit (0.0f, 1.0f, s / (float) (t.cut.size() - 1)), 5.6f);
        const auto d = value (setting::bandGainOffset) + entry (t.cut, s);
        main.setGain (gainFromDb (d - intensity), gainFromDb (d - intensity));
        // Maps d from the first to the last cut entry onto a companion gain of 1 to 1.2. The
        // companion's gain is set only on cuts, and processBlock runs the companion only then.
        const auto k = 1.0f + (1.2f - 1.0f) * (d - t.cut.front()) / (t.cut.back() - t.cut.front());
        companion.setGain (k, k);
        qTable = &t.cutQ;
    }

    const auto row = value (setting::bandQRow);
    // Row r reads entries 2r and 2r + 1, so a 6-entry table holds rows 0 to 2. The Q moves between
    // them by u, then the offset is added.
    const auto q0 = entry (*qTable, 2.0f * row);
    const auto q1 = entry (*qTable, 2.0f * row + 1.0f);
    const auto q = q0 + (q1 - q0) * u + value (setting::bandQOffset);
    main.setQ (q, q);
    // The companion's Q is double the main's stored target.
    companion.setQ (2.0f * main.paramRamps[MultiModeFilter::qL].target,
                    2.0f * main.paramRamps[MultiModeFilter::qR].target);
}

//==============================================================================
double EmulationModuleA::driftDraw (double amplitude) noexcept
{
    const auto n = random.nextInt (10000);
    // nextInt(10000) gives 0 to 9999, so the result is (n - 5000) / 500000 × amplitude, in [-0.01,
    // 0.01) × amplitude. An amplitude of 5 gives up to ±5 %.
    return (double) (n - 5000) * 2.0 / 10000.0 / 100.0 * amplitude;
}

bool EmulationModuleA::driftDue (int stamp, double periodMs) noexcept
{
    const juce::uint32 elapsed = clock() - driftTimes[(size_t) stamp];
    // Due once the milliseconds elapsed since the stamp reach the period.
    return (double) elapsed >= periodMs;
}

void EmulationModuleA::applyDrift() noexcept
{
    // Indices into driftTimes.
    enum { peakStamp, crosstalkStamp, band1Stamp, band2Stamp, band3Stamp };

    const auto separate = isOn (setting::independentDrift);
    const auto stereoMode = slot (setting::stereoMode);

    // Drawn on every call, due or not, so the sequence of draws advances each block. d lies within
    // ±0.05, so the period lies between about 800 and 885 ms.
    auto d = (float) driftDraw (5.0);

    if (driftDue (crosstalkStamp, (1.0 + (double) d) * 842.75))
    {
        // Independent drift in stereo mode 0 also varies the high-frequency paths and shrinks the
        // crosstalk offset.
        if (separate && stereoMode == 0.0f)
        {
            driftDraw (0.5); // drawn and discarded: keeps the sequence of draws
            updateHfPaths ((float) driftDraw (0.5));
            d = d / 1.618f;
        }

        driftTimes[crosstalkStamp] = clock();
        // The stamp is refreshed before the cutoff moves by d.
        setSvfCutoff (*crosstalkSvf, (1.0 + (double) d) * crosstalkCutoff);
    }

    // e lies within ±0.2, so the peak drift comes every 48 to 72 ms.
    const auto e = (float) driftDraw (20.0);

    if (driftDue (peakStamp, (1.0 + (double) e) * 60.0))
    {
        // Drift lies within ±0.0003 when a stereo mode is set, otherwise within ±0.0015. The right
        // channel's drift stays 0.
        const auto v = (float) driftDraw (stereoMode != 0.0f ? 0.03 : 0.15);
        peakFilter->setFrequencyDrift (v, 0.0f);
        peakFilter->setQDrift (v, 0.0f);
        peakFilter->setGainDrift (v, 0.0f);
        driftTimes[peakStamp] = clock();
    }

    struct BandDrift { int stamp; double period, shared, separateAmplitude; };
    // Small time draws keep each band's period close to 30 ms.
    const BandDrift bands[] = { { band1Stamp, 0.0927, 0.0927, 0.0927 },
                                { band2Stamp, 0.15, 0.15, 0.15 },
                                { band3Stamp, 0.15, 0.15, 0.1 } };

    for (int group = 0; group < 3; ++group)
    {
        const auto& band = bands[group];
        const auto timeDraw = (float) driftDraw (band.period);

        if (! driftDue (band.stamp, (1.0 + (double) timeDraw) * 30.0))
            continue;

        // right stays 0 unless the separate branch draws it; left is assigned in both branches.
        float left, right = 0.0f;

        if (! separate || stereoMode != 0.0f)
        {
            left = (float) driftDraw (band.shared);
        }
        else
        {
            left = (float) driftDraw (band.separateAmplitude);
            right = (float) driftDraw (band.separateAmplitude);
        }

        auto& main = bandFilter (group, 0);
        auto& companion = bandFilter (group, 1);
        main.setFrequencyDrift (left, right);
        companion.setFrequencyDrift (left, right);
        main.setQDrift (left, right);
        companion.setQDrift (left, right);
        main.setGainDrift (left, right);
        companion.setGainDrift (left, right);
        // Each due band refreshes its own stamp, so the bands keep separate schedules.
        driftTimes[(size_t) band.stamp] = clock();
    }
}

//==============================================================================
void EmulationModuleA::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // Channels beyond those prepared are left untouched.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const auto numSamples = buffer.getNumSamples();

    if (numChannels < 1 || preparedBlockSize < 1)
        return;

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // The block refers to the caller's data without copying it. For example, 1000 samples with
        // a block size of 512 run as 512 and then 488.
        juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), numChannels, start,
                                         juce::jmin (preparedBlockSize, numSamples - start));
        processBlock (block);
    }
}

void EmulationModuleA::processBlock (juce::AudioBuffer<double>& block) noexcept
{
    using namespace setting;

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    // Stereo steps need two channels both in the spec and in the block.
    const auto stereo = spec.numChannels >= 2 && numChannels >= 2;

    const auto trimDb = slot (inputTrim);
    // The trim is undone by -trimDb near the end, so the default -12 dB lowers the level only
    // through the stages in between. A trim at or below -100 dB mutes the block for good.
    block.applyGain ((double) gainFromDb (trimDb));
    // The dry copy is taken after the trim and before any processing; processStereoModes reads it.
    copyInto (dryBuffer, block, numChannels);

    if (isOn (preDriveOn))
        for (int ch = 0; ch < numChannels; ++ch)
            preDrive->process (block.getWritePointer (ch), numSamples, ch);

    peakFilter->process (block);

    auto* const* channels = block.getArrayOfWritePointers();

    if (isOn (lfPathOn))
    {
        const auto sign = isOn (lfInvert) ? -1.0 : 1.0;
        // A ramp step of 0 makes the level from updateLfPath apply at once.
        const Svf::ParallelPath path { lfFilter.get(), (double) lfPathGain, sign, 0.0 };
        Svf::processParallel (&path, 1, channels, numChannels, numSamples);
    }

    // The band groups' sections in one pass: fixed, main, and the companion
    // only where the group cuts.
    MultiModeFilter* bandSections[9];
    // Three groups of at most three sections each, so nine entries suffice.
    int numBandSections = 0;

    for (int group = 0; group < 3; ++group)
    {
        const auto first = band1First + group * bandStride;

        // A group that is off contributes none of its sections.
        if (! isOn (first + bandOn))
            continue;

        bandSections[numBandSections++] = &bandFilter (group, 2);
        bandSections[numBandSections++] = &bandFilter (group, 0);

        // Matches updateBand, which gives the companion a gain only on cuts.
        if (slot (first + bandGain) < 0.0f)
            bandSections[numBandSections++] = &bandFilter (group, 1);
    }

    if (numBandSections > 0)
        MultiModeFilter::processSeries (bandSections, numBandSections, block);

    if (isOn (hfPathsOn))
    {
        // The second path filters the signal that already holds the first;
        // each path's gain ramps over the block from its last value.
        const auto sign = isOn (hfInvert) ? -1.0 : 1.0;
        const Svf::ParallelPath paths[] = { hfPath (*hfFilter1, hf1Gain, hf1TargetGain, sign, numSamples),
                                            hfPath (*hfFilter2, hf2Gain, hf2TargetGain, sign, numSamples) };
        Svf::processParallel (paths, 2, channels, numChannels, numSamples);
        // The next block's ramps start from these targets.
        hf1Gain = hf1TargetGain;
        hf2Gain = hf2TargetGain;
    }

    if (isOn (saturationOn))
        processSaturation (block);

    if (isOn (hpfOn))
        highPassFilter->process (block, numChannels);

    if (isOn (lpfOn))
    {
        // Its ramps move only while it runs: a low-pass that was off starts
        // at its present settings instead of gliding from stale ones.
        if (! lowPassRan)
            lowPassFilter->jumpToTargets();

        lowPassRan = true;
        lowPassFilter->process (block);
    }
    else
    {
        // Marks the filter stale, so the next block with it on jumps to its targets.
        lowPassRan = false;
    }

    // The ramp moves levelSkipSteps per block rather than per sample, so arrival time is counted
    // in blocks.
    outputLevelRamp.skip (levelSkipSteps);
    block.applyGain ((double) gainFromDb (outputLevelRamp.getCurrentValue()));

    // The drift is drawn after the block has been filtered, so new drift first applies to the next
    // block.
    if (driftRuns)
        applyDrift();

    // Drift timing follows audio time, advanced by this block's duration.
    clock.advance (numSamples, spec.sampleRate);

    if (stereo)
    {
        // Runs after the output level, on the scaled signal. The dry channels it mixes in carry
        // only the input trim.
        processStereoModes (block);

        if (isOn (crosstalkMode))
            processCrosstalk (block);
    }

    block.applyGain ((double) gainFromDb (-trimDb));

    // Runs after the trim is undone, so the width filter sees the restored level.
    if (stereo && isOn (lowMono))
        processWidth (block);

    if (isOn (polarityInvert))
        block.applyGain (-1.0);
}

TptFilter::ParallelPath EmulationModuleA::hfPath (Svf& filter, float gain, float target, double sign,
                                                  int numSamples) noexcept
{
    // The framework's gain ramp: a step of (end - start) / n added after
    // every sample; a constant gain when both ends are equal.
    const auto start = (double) gain;
    // For example, ramping from 1 to 2 over 512 samples gives a step of 1/512, about 0.00195.
    const auto step = gain == target ? 0.0 : ((double) target - start) / (float) numSamples;
    // The sign multiplies both start and step, so an inverted path ramps as the mirror of the
    // plain one.
    return { &filter, 1.0, sign * start, sign * step };
}

void EmulationModuleA::processSaturation (juce::AudioBuffer<double>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // Every stage keeps per-channel state only, so whole runs per stage give
    // the same samples as stepping the stages sample by sample.
    if (numChannels >= 2)
        SaturationStage::processTwo (*saturationStage1, block.getWritePointer (0), 0,
                           *saturationStage1, block.getWritePointer (1), 1, numSamples);

    // Channels past the first two run alone, after the pair.
    for (int ch = numChannels >= 2 ? 2 : 0; ch < numChannels; ++ch)
        saturationStage1->process (block.getWritePointer (ch), numSamples, ch);

    if (numChannels >= 2)
        SaturationStage::processTwo (*saturationStage2, block.getWritePointer (0), 0,
                           *saturationStage2, block.getWritePointer (1), 1, numSamples);

    for (int ch = numChannels >= 2 ? 2 : 0; ch < numChannels; ++ch)
        saturationStage2->process (block.getWritePointer (ch), numSamples, ch);

    if (! isOn (setting::diffStageOn))
        return;

    // x + D(B(x)) - C(A(x)). Every stage keeps per-channel state only, so
    // both chains of both channels run side by side.
    copyInto (scratchA, block, numChannels);
    // scratchA will hold D(B(x)) and scratchB C(A(x)).
    copyInto (scratchB, block, numChannels);
    const auto gain = (double) differenceGain;

    for (int first = 0; first < numChannels; first += 2)
    {
        // Pairs of channels: three channels run as (0, 1) and then (2).
        const auto pair = std::min (2, numChannels - first);
        SaturationStage* firstStages[4];
        SaturationStage* secondStages[4];
        double* runs[4];
        int runChannels[4];
        int numRuns = 0;

        for (int c = 0; c < pair; ++c)
        {
            firstStages[numRuns] = diffStageB.get(); secondStages[numRuns] = diffStageD.get();
            runs[numRuns] = scratchA.getWritePointer (first + c); runChannels[numRuns++] = first + c;
        }

        for (int c = 0; c < pair; ++c)
        {
            firstStages[numRuns] = diffStageA.get(); secondStages[numRuns] = diffStageC.get();
            runs[numRuns] = scratchB.getWritePointer (first + c); runChannels[numRuns++] = first + c;
        }

        // Every run passes its first stage before any passes its second, and each second stage
        // reads its own run's first-stage output in place.
        SaturationStage::processRuns (firstStages, runs, runChannels, numRuns, numSamples);
        SaturationStage::processRuns (secondStages, runs, runChannels, numRuns, numSamples);
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* a = scratchA.getReadPointer (ch);
        const auto* b = scratchB.getReadPointer (ch);
        auto* x = block.getWritePointer (ch);

        // With a gain of 1 the multiply is dropped; the sum is the same.
        if (gain == 1.0)
            for (int i = 0; i < numSamples; ++i)
                x[i] += a[i] - b[i];
        else
            for (int i = 0; i < numSamples; ++i)
                x[i] += (a[i] - b[i]) * gain;
    }
}

void EmulationModuleA::processStereoModes (juce::AudioBuffer<double>& block) noexcept
{
    const auto mode = slot (setting::stereoMode);
    const auto componentOnly = slot (setting::stereoComponentOnly) == 1.0f;
    const auto numSamples = block.getNumSamples();
    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);
    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (1);

    // Mode 0 without componentOnly leaves the block as it is. With componentOnly, modes 0 and 1
    // make both channels the processed mid.
    if (mode == 0.0f || (componentOnly && mode == 1.0f))
    {
        if (componentOnly)
            for (int i = 0; i < numSamples; ++i)
                left[i] = right[i] = midOf (left[i], right[i]);
    }
    else if (mode == 1.0f)
    {
        // Processed mid with the dry side.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto m = midOf (left[i], right[i]);
            const auto s = sideOf (dryLeft[i], dryRight[i]);
            left[i] = m + s;
            right[i] = m - s;
        }
    }
    else if (mode == 2.0f)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Processed side, either alone on both channels or around the dry mid.
            const auto s = sideOf (left[i], right[i]);

            if (componentOnly)
            {
                left[i] = right[i] = s;
            }
            else
            {
                const auto m = midOf (dryLeft[i], dryRight[i]);
                left[i] = m + s;
                right[i] = m - s;
            }
        }
    }
    else if (mode == 3.0f)
    {
        // Mode 3 keeps the processed left, and the right becomes either a copy of it or the dry
        // right.
        if (componentOnly)
            std::copy (left, left + numSamples, right);
        else
            std::copy (dryRight, dryRight + numSamples, right);
    }
    else if (mode == 4.0f)
    {
        // The mirror of mode 3. Any mode above 4 leaves the block untouched.
        if (componentOnly)
            std::copy (right, right + numSamples, left);
        else
            std::copy (dryLeft, dryLeft + numSamples, left);
    }
}

void EmulationModuleA::processCrosstalk (juce::AudioBuffer<double>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    copyInto (scratchA, block, 2);

    // The crosstalk is driven on a copy, so the block itself is only added to below.
    SaturationStage::processTwo (*crosstalkDrive, scratchA.getWritePointer (0), 0,
                       *crosstalkDrive, scratchA.getWritePointer (1), 1, numSamples);

    const auto mode = slot (setting::crosstalkMode);

    // Modes 1 to 4 use the multi-mode filter, mode 5 the SVF, and any other value sends the copy
    // unfiltered.
    if (mode == 1.0f || mode == 2.0f || mode == 3.0f || mode == 4.0f)
        crosstalkFilter->process (scratchA);
    else if (mode == 5.0f)
        crosstalkSvf->process (scratchA, 2);

    // For example, mode 1's -90.2 dB gives about 3.09e-5.
    const auto level = crosstalkLevelDb > -100.0 ? std::pow (10.0, crosstalkLevelDb / 20.0) : 0.0;
    scratchA.applyGain (level);

    // Crossed over: the left channel's copy is added to the right, and the right's to the left.
    block.addFrom (1, 0, scratchA, 0, 0, numSamples);
    block.addFrom (0, 0, scratchA, 1, 0, numSamples);
}

void EmulationModuleA::processWidth (juce::AudioBuffer<double>& block) noexcept
{
    // Without the side high-pass the stage's mid correction cancels to a
    // residue far below the signal, so it is left out.
    if (! isOn (setting::lowMonoSideHighPass))
        return;

    const auto numSamples = block.getNumSamples();
    auto* left = block.getWritePointer (0);
    auto* right = block.getWritePointer (1);

    // scratchB is reused as a one-channel side buffer; its allocation already holds the block.
    fitTo (scratchB, 1, numSamples);
    auto* side = scratchB.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
        side[i] = sideOf (left[i], right[i]);

    // Only widthFilter3 filters the side.
    widthFilter3->process (scratchB, 1);

    // The mid is kept and the side is replaced by its high-passed version, so low-frequency side
    // content is removed.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = midOf (left[i], right[i]);
        left[i] = m + side[i];
        right[i] = m - side[i];
    }
}

void EmulationModuleA::jumpToSettings() noexcept
{
    // Each MultiModeFilter ramp lands on its target at once.
    for (auto* filter : { peakFilter.get(), band1Main.get(), band1Companion.get(), band1Fixed.get(), band2Main.get(),
                          band2Companion.get(), band2Fixed.get(), band3Main.get(), band3Companion.get(),
                          band3Fixed.get(), lowPassFilter.get(), crosstalkFilter.get() })
        filter->jumpToTargets();

    // The high-frequency paths ramp their gains over a block from the last
    // one; from the gains' initial 0 dB that first block would be a burst.
    hf1Gain = hf1TargetGain;
    hf2Gain = hf2TargetGain;
    // The output level stops ramping and holds its target.
    outputLevelRamp.setCurrentAndTargetValue (outputLevelRamp.getTargetValue());
}
