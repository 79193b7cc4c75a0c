/*
 * Holds module B's settings: the float slots with their starting values, the handler that stores a
 * numbered setting and recomputes the stages it feeds, and construction, stage initialisation and
 * preparation. setParameter writes a slot before deriving anything from it, so a handler can read
 * values already in place, as the harmonic amounts read the colour amounts. prepare first gives
 * the new spec to the filters, limiter, compressor and work buffers. It then re-sends the slots in
 * resendOrder so every derived value follows the new rate. The compressor times live in
 * double-precision atomics beside the slots.
 */
#include "dsp/EmulationModuleB.h"
#include "dsp/Decibels.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
// Every stored slot and its value before any coefficient set arrives. The two
// compressor times (105 and 106) are kept in double precision beside these.
constexpr std::pair<int, float> initialSlots[] = {
    { 1, 0.0f }, { 2, 100.0f }, { 3, 0.0f }, { 6, 0.0f }, { 7, 0.0f }, { 8, 0.0f }, { 9, 0.0f },
    { 11, 0.0f }, { 100, 0.5f }, { 101, 0.0f }, { 102, 0.0f }, { 103, 0.0f }, { 104, 1.0f },
    { 105, 0.022841f }, { 106, 0.081001f }, { 107, 50.0f }, { 108, 0.0f }, { 109, 0.0f },
    { 110, 0.0f }, { 111, 0.0f }, { 112, 45.0f }, { 113, 0.0f }, { 114, 9000.0f }, { 115, 0.0f },
    { 116, 45.0f }, { 117, 0.0f }, { 118, 9000.0f }, { 119, 1.0f }, { 120, 1.0f }, { 121, 1.0f },
    { 122, 0.0f }, { 123, 0.0f }, { 124, 1.0f }, { 125, 0.0f }, { 126, 0.0f }, { 127, 0.0f },
    { 128, 0.0f }, { 129, 0.0f }, { 130, 1.0f }, { 131, 0.0f }, { 132, 0.0f }, { 133, 1.0f },
    { 135, 10.0f }, { 136, 0.0f }, { 137, 0.0f }, { 138, 0.0f }, { 139, 0.0f }, { 140, 0.0f },
    { 141, 0.0f }, { 143, 0.0f }, { 144, 0.0f }, { 145, 0.0f }, { 146, 0.0f }, { 147, 0.0f },
    { 148, 1.0f }, { 149, 0.0f }, { 150, 0.0f }, { 151, 0.0f }, { 152, 0.0f }, { 153, 0.0f },
    { 154, 0.0f }, { 155, 1.0f }, { 156, 100.0f }, { 157, 1.0f }, { 158, 1.0f },
};

// The order in which prepare sends the slots again. Band settings and the
// colour/harmonic pair come twice, so that they end on the values the other
// settings leave.
constexpr int resendOrder[] = {
    100, 6, 9, 8, 7, 101, 102, 103, 104, 105, 106, 107, 108,
    109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
    120, 119, 121, 122, 123, 124, 125, 126, 127, 128, 129, 1, 130, 131, 132, 133, 135, 11,
    138, 139, 140, 141, 145, 143, 144, 146, 2, 151, 152, 153, 154, 147, 148, 150, 155, 3, 156, 157, 158,
    111, 112, 113, 114, 115, 116, 117, 118,
    2, 1,
};

// Cubic-shaper amount that goes with a sine-shaper amount a; it stays below
// the stage's switch-on threshold for small a, so the cubic stage then passes
// the signal through.
float cubicAmountFor (float a) noexcept
{
    // At a = 0 the two terms cancel, since 6^-0.5 × 0.1 ≈ 0.0408248, leaving about 0; at a = 0.5
    // the result is 0.1 − 0.0408 ≈ 0.059.
    return std::pow (6.0f, a - 0.5f) * 0.1f - 0.0408248f;
}

// Compares exactly: 1 to 4 give 5, 10, 15 and 20, and any other value, 0, 1.5 or 7 alike, gives 3.
float dcCutoffFor (float choice) noexcept
{
    if (choice == 1.0f) return 5.0f;
    if (choice == 2.0f) return 10.0f;
    if (choice == 3.0f) return 15.0f;
    if (choice == 4.0f) return 20.0f;
    return 3.0f;
}

// Linear in the setting: −10 gives 0.045, 0 gives about 0.92 and 10 gives 1.8.
float timeMultiplierFor (float setting) noexcept
{
    return ((setting + 10.0f) * 1.95f / 20.0f + 0.05f) * 0.9f;
}
} // namespace

//==============================================================================
EmulationModuleB::EmulationModuleB()
    : preDriveSine (std::make_unique<SaturationStage> (&context)),
      preDriveCubic (std::make_unique<SaturationStage> (&context)),
      postDriveSine (std::make_unique<SaturationStage> (&context)),
      postDriveCubic (std::make_unique<SaturationStage> (&context)),
      colourStage (std::make_unique<SaturationStage> (&context)),
      colourReference (std::make_unique<SaturationStage> (&context)),
      limiter (std::make_unique<TwoStageLimiter>()),
      compressor (std::make_unique<ChannelCompressor>()),
      harmonicSoftCubic (std::make_unique<SaturationStage> (&context)),
      harmonicHardCubic (std::make_unique<SaturationStage> (&context)),
      harmonicSoftSine (std::make_unique<SaturationStage> (&context)),
      harmonicHardSine (std::make_unique<SaturationStage> (&context)),
      sideChainHighPass (std::make_unique<MultiModeFilter> (3))
{
    // Bands 1 and 3 take one shelf type and bands 2 and 4 the other; each band also owns a
    // band-pass and two peak filters.
    constexpr int shelfTypes[numBands] = { 7, 8, 7, 8 };

    for (int k = 0; k < numBands; ++k)
    {
        shelves[(size_t) k] = std::make_unique<MultiModeFilter> (shelfTypes[k]);
        bandPasses[(size_t) k] = std::make_unique<MultiModeFilter> (5);
        lowerPeaks[(size_t) k] = std::make_unique<MultiModeFilter> (4);
        upperPeaks[(size_t) k] = std::make_unique<MultiModeFilter> (4);
    }

    // Every slot is zeroed before the table is written, so an index without an entry reads 0 and
    // isOn is false for it.
    for (auto& s : slots)
        s.store (0.0f);

    for (const auto& [index, value] : initialSlots)
        slots[(size_t) index].store (value);

    // The default spec of two channels and 512 samples sizes the buffers, so process has storage
    // even before prepare.
    allocateWorkBuffers();
}

// A linear search of the table; 12 and 134 have no slot even though setParameter handles them.
bool EmulationModuleB::hasSlot (int index) noexcept
{
    for (const auto& entry : initialSlots)
        if (entry.first == index)
            return true;

    return false;
}

double EmulationModuleB::getSlot (int index) const noexcept
{
    // Attack and release are read from the double-precision times, since setParameter never writes
    // their float slots after construction.
    if (index == 105)
        return compAttackSec.load();
    if (index == 106)
        return compReleaseSec.load();

    return hasSlot (index) ? (double) slot (index) : 0.0;
}

//==============================================================================
void EmulationModuleB::initialiseStages()
{
    preDriveSine->setMode (1);
    postDriveSine->setMode (1);
    colourStage->setMode (1);
    preDriveCubic->setMode (0);
    postDriveCubic->setMode (0);
    colourReference->setMode (0);

    // The threshold comes from the stored slot 129, so a threshold already sent survives this
    // reset, while the release is set to 10 ms.
    limiter->reset();
    limiter->thresholdDb = (double) slot (129);
    limiter->setup();
    limiter->releaseMs = 10.0;
    limiter->setup();

    std::fill (compressor->envelope.begin(), compressor->envelope.end(), 0.0);

    sideChainSvf.reset();
    sideChainSvf.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    setSideChainSvfCutoff (slot (100));
}

std::array<SaturationStage*, 10> EmulationModuleB::driveStages() const noexcept
{
    return { preDriveCubic.get(), preDriveSine.get(), colourStage.get(), colourReference.get(),
             postDriveCubic.get(), postDriveSine.get(), harmonicSoftCubic.get(),
             harmonicHardCubic.get(), harmonicSoftSine.get(), harmonicHardSine.get() };
}

void EmulationModuleB::setReferenceMath (bool reference) noexcept
{
    for (auto* stage : driveStages())
        stage->referenceSine = reference;

    compressor->referenceMath = reference;
    limiter->stage1.referenceMath = reference;
    limiter->stage2.referenceMath = reference;
}

void EmulationModuleB::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    context.setSampleRate (spec.sampleRate);
    if (context.rateDivisor != 1)
        context.rateDivisor = 1;

    harmonicSoftCubic->setMode (0);
    harmonicHardCubic->setMode (0);
    harmonicSoftSine->setMode (1);
    harmonicHardSine->setMode (1);

    sideChainHighPass->prepare (spec, 0);
    for (auto* group : { &shelves, &bandPasses, &lowerPeaks, &upperPeaks })
        for (auto& filter : *group)
            filter->prepare (spec, 0);

    limiter->prepare (spec);
    compressor->prepare (spec);

    // The framework's filter wants at least one channel.
    auto svfSpec = spec;
    svfSpec.numChannels = juce::jmax ((juce::uint32) 1, spec.numChannels);
    sideChainSvf.prepare (svfSpec);
    setSideChainSvfCutoff (slot (100));

    allocateWorkBuffers();

    // Each value goes back through setParameter as a float, in resendOrder, so every stage it
    // feeds recomputes against the new rate; 105 and 106 are re-sent from their double times.
    for (const auto index : resendOrder)
        setParameter (index, (float) getSlot (index));
}

void EmulationModuleB::allocateWorkBuffers()
{
    const auto channels = (int) spec.numChannels;
    // At least 1, so the loop in process that steps by capacity advances even when the spec gives
    // a block size of 0.
    capacity = juce::jmax (1, (int) spec.maximumBlockSize);

    for (auto* b : { &workStorage, &mainStorage, &sideChainStorage, &harmonicStorageA, &harmonicStorageB })
        b->setSize (channels, capacity);

    for (auto& b : bandCopyStorage)
        b.setSize (channels, capacity);
}

void EmulationModuleB::setSideChainSvfCutoff (float hz)
{
    // The filter is only run from 10 Hz on; the limits keep its coefficients
    // finite for any stored value, and below Nyquist at every rate.
    const auto highest = MultiModeFilter::maxFrequencyRatio * spec.sampleRate;
    // Values of 0.01 and below, negatives and NaN included (NaN fails the comparison), become
    // 0.01; larger ones are capped at the highest allowed ratio of the rate.
    sideChainSvf.setCutoffFrequency (hz > 0.01f ? juce::jmin ((double) hz, highest) : 0.01);
}

//==============================================================================
void EmulationModuleB::setDriveAmounts (SaturationStage& sine, SaturationStage& cubic, float a) noexcept
{
    // Amounts under 0.001, negatives included, become 0, where the cubic amount is also about 0.
    if (a < 0.001f)
        a = 0.0f;

    sine.setAmount (a);
    cubic.setAmount (cubicAmountFor (a));
}

void EmulationModuleB::applyColourAmounts (float colour) noexcept
{
    // At the starting colour of 100 the colour stage gets 0.1 and the reference stage 0.08.
    colourStage->setAmount (colour * 0.1f / 100.0f);
    colourReference->setAmount (colour * 0.08f / 100.0f);
}

void EmulationModuleB::applyHarmonicAmounts (float drive) noexcept
{
    // Reads the amounts applyColourAmounts just set, so colour must be applied before this; the
    // reference's amount drives the cubic pair and the colour stage's amount the sine pair.
    const auto cubic = colourReference->amount;
    const auto sine = colourStage->amount;

    harmonicSoftCubic->setAmount (cubic);
    harmonicSoftSine->setAmount (sine);
    harmonicHardCubic->setAmount (withExtraDrive (cubic, drive));
    harmonicHardSine->setAmount (withExtraDrive (sine, drive));
}

void EmulationModuleB::updateHarmonicGain (float drive) noexcept
{
    const auto gainDb = -2.5f * drive;
    // Drive 4 gives −10 dB, about 0.316; from drive 40 up, or for NaN, the gain is exactly 0 and
    // the harmonic stage returns early.
    harmonicGain = gainDb > -100.0f ? gainFromDecibels (gainDb) : 0.0f;
}

void EmulationModuleB::updateBand (int band) noexcept
{
    // Band b reads its gain from slot 109 + 2b and its frequency from 110 + 2b: band 1 uses 111
    // and 112, band 4 uses 117 and 118.
    const auto k = (size_t) (band - 1);
    const auto g = slot (109 + 2 * band);
    const auto f = slot (110 + 2 * band);

    auto set = [f] (MultiModeFilter& filter, float q, float gain)
    {
        filter.setFrequency (f, -1.0f);
        filter.setQ (q, -1.0f);
        filter.setGain (gain, -1.0f);
        filter.updateCoefficients();
    };

    // The lower peak's Q runs linearly from peakQMin at g = 0 to peakQMax at g = 1.2, and the
    // upper peak takes twice that Q.
    const auto lowerQ = peakQMin + (peakQMax - peakQMin) * g / 1.2f;

    set (*shelves[k], shelfQ[k], 1.0f + g);
    set (*bandPasses[k], bandPassQ[k], 1.0f);
    set (*lowerPeaks[k], lowerQ, (float) (1.0 - (double) (g * 0.6f / 1.2f)));
    set (*upperPeaks[k], 2.0f * lowerQ, 1.0f + g * 0.20000005f / 1.2f);
}

void EmulationModuleB::setParameter (int index, float value)
{
    auto store = [this, index, value]
    {
        slots[(size_t) index].exchange (value);
        return slot (index);
    };

    switch (index)
    {
        case 1:
        {
            const auto drive = store();
            applyHarmonicAmounts (drive);
            updateHarmonicGain (drive);
            break;
        }

        case 2:
        {
            store();
            // The colour amounts come first because applyHarmonicAmounts reads them; the harmonic
            // amounts are then redone with the stored drive.
            applyColourAmounts (value);
            const auto drive = slot (1);
            applyHarmonicAmounts (drive);
            updateHarmonicGain (drive);
            break;
        }

        case 3:
        {
            const auto cutoff = dcCutoffFor (store());

            for (auto* stage : driveStages())
                stage->setCutoff (cutoff);
            break;
        }

        case 6:
        {
            const auto gainDb = store();
            // Only gains of 0 dB and up move the post-drive (24 dB gives 0.6); a negative gain is
            // stored and leaves the amounts unchanged.
            if (gainDb >= 0.0f)
                setDriveAmounts (*postDriveSine, *postDriveCubic, gainDb * 0.6f / 24.0f);
            break;
        }

        case 9:
            setDriveAmounts (*preDriveSine, *preDriveCubic, store() * 0.6f / 12.0f);
            break;

        case 100:
            // The SVF gets the clamped cutoff, the high-pass the raw value with Q 0.5 and unit
            // gain; process runs either only from 10 up.
            setSideChainSvfCutoff (store());
            sideChainHighPass->setFrequency (value, -1.0f);
            sideChainHighPass->setQ (0.5f, -1.0f);
            sideChainHighPass->setGain (1.0f, -1.0f);
            sideChainHighPass->updateCoefficients();
            break;

        case 103: compressor->thresholdDb = (double) store(); compressor->update(); break;
        case 104: compressor->ratio = (double) store(); compressor->update(); break;
        case 107: store(); compressor->rangeDb = (double) value; compressor->update(); break;
        case 108: store(); compressor->kneeDb = (double) value; compressor->update(); break;

        case 105:
            // Times arrive in seconds and stay in doubles; the compressor takes milliseconds, so
            // 0.022841 s becomes 22.841 ms.
            compAttackSec.exchange ((double) value);
            compressor->attackSettingMs = 1000.0 * compAttackSec.load();
            compressor->update();
            break;

        case 106:
            compReleaseSec.exchange ((double) value);
            compressor->releaseSettingMs = 1000.0 * compReleaseSec.load();
            compressor->update();
            break;

        case 119:
            store();
            compressor->autoAttack = value != 0.0f;
            compressor->attackSettingMs = 1000.0 * compAttackSec.load();
            compressor->update();
            break;

        case 120:
            store();
            compressor->autoRelease = value != 0.0f;
            compressor->releaseSettingMs = 1000.0 * compReleaseSec.load();
            compressor->update();
            break;

        case 111: case 112: case 113: case 114: case 115: case 116: case 117: case 118:
            store();
            updateBand ((index - 109) / 2);
            break;

        case 129:
            store();
            limiter->thresholdDb = (double) value;
            limiter->setup();
            break;

        case 131:
            store();
            // Only exactly 1 sets expand to 1; any other value sets 0.
            compressor->expand = value == 1.0f ? 1 : 0;
            compressor->update();
            break;

        case 135:
            store();
            // Setting 0 gives 100 and the starting 10 gives 1000; anything from 10 up, or −1 and
            // below, lands on a limit.
            compressor->timeFactor = juce::jlimit (10.0f, 1000.0f, value * 900.0f / 10.0f + 100.0f);
            compressor->updateTimeConstants();
            break;

        case 151: compressor->attackMultiplier = timeMultiplierFor (store()); break;
        case 152: compressor->releaseMultiplier = timeMultiplierFor (store()); break;

        case 157: store(); compressor->randomiseAttack = value != 0.0f; break;
        case 158: store(); compressor->randomiseRelease = value != 0.0f; break;

        case smoothingIndex:
        {
            // The switch is not stored and prepare does not re-send it; it goes straight to the
            // drift flag of every band filter and the side-chain high-pass.
            const auto smooth = value != 0.0f;
            for (auto* group : { &shelves, &bandPasses, &lowerPeaks, &upperPeaks })
                for (auto& filter : *group)
                    filter->smoothDrift.store (smooth);
            sideChainHighPass->smoothDrift.store (smooth);
            break;
        }

        case 134:
            break;

        default:
            if (hasSlot (index))
                store();
            break;
    }
}

void EmulationModuleB::jumpToSettings() noexcept
{
    // Models tune the band filters up to eight octaves apart.
    constexpr double restBeyondOctaves = 1.0;
    sideChainHighPass->jumpToTargets (restBeyondOctaves);

    for (auto* group : { &shelves, &bandPasses, &lowerPeaks, &upperPeaks })
        for (auto& filter : *group)
            filter->jumpToTargets (restBeyondOctaves);
}
