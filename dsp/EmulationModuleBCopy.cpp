/*
 * Makes one module B give the same samples as another, and prepares a module that exists only to
 * play such a copy out. copyStateFrom takes the slots and compressor times first, then the inner
 * state of each stage pair by pair, then the drift draws, stamps and generator. prepareAsCopy
 * turns the drift off, resets the stages and prepares. Because prepare re-sends the settings into
 * every stage, a copy has to be taken after it to survive.
 */
#include "dsp/EmulationModuleB.h"
#include "dsp/DriveStageCopy.h"

void EmulationModuleB::copyStateFrom (const EmulationModuleB& other) noexcept
{
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].store (other.slots[i].load (std::memory_order_relaxed), std::memory_order_relaxed);

    compAttackSec.store (other.compAttackSec.load (std::memory_order_relaxed), std::memory_order_relaxed);
    compReleaseSec.store (other.compReleaseSec.load (std::memory_order_relaxed), std::memory_order_relaxed);
    context.rateDivisor = other.context.rateDivisor;

    // Each pair matches a stage of this module with the same stage of the other; the constructor
    // creates all ten in both, so no pointer here is null.
    for (auto [to, from] : { std::pair { preDriveSine.get(), other.preDriveSine.get() },
                             std::pair { preDriveCubic.get(), other.preDriveCubic.get() },
                             std::pair { postDriveSine.get(), other.postDriveSine.get() },
                             std::pair { postDriveCubic.get(), other.postDriveCubic.get() },
                             std::pair { colourStage.get(), other.colourStage.get() },
                             std::pair { colourReference.get(), other.colourReference.get() },
                             std::pair { harmonicSoftCubic.get(), other.harmonicSoftCubic.get() },
                             std::pair { harmonicHardCubic.get(), other.harmonicHardCubic.get() },
                             std::pair { harmonicSoftSine.get(), other.harmonicSoftSine.get() },
                             std::pair { harmonicHardSine.get(), other.harmonicHardSine.get() } })
        copyDriveStage (*to, *from);

    limiter->copyStateFrom (*other.limiter);
    compressor->copyStateFrom (*other.compressor);

    // Filters prepared for the same channel count overwrite their state
    // vectors in place.
    sideChainSvf = other.sideChainSvf;
    sideChainHighPass->copyStateFrom (*other.sideChainHighPass);

    for (size_t k = 0; k < (size_t) numBands; ++k)
    {
        shelves[k]->copyStateFrom (*other.shelves[k]);
        bandPasses[k]->copyStateFrom (*other.bandPasses[k]);
        lowerPeaks[k]->copyStateFrom (*other.lowerPeaks[k]);
        upperPeaks[k]->copyStateFrom (*other.upperPeaks[k]);
    }

    // The band Q values travel too, since updateBand reads them whenever a band setting arrives.
    shelfQ = other.shelfQ;
    bandPassQ = other.bandPassQ;
    peakQMin = other.peakQMin;
    peakQMax = other.peakQMax;
    harmonicGain = other.harmonicGain;
    gainReductionDb = other.gainReductionDb;

    driftValue = other.driftValue;
    driftApplied = other.driftApplied;
    filterDriftValue = other.filterDriftValue;
    filterDriftApplied = other.filterDriftApplied;
    driftTimeMs = other.driftTimeMs;
    filterDriftTimeMs = other.filterDriftTimeMs;
    driftStarted = other.driftStarted;
    filterDriftStarted = other.filterDriftStarted;
    // The generator itself is copied, so both modules draw the same drift values from here on.
    random = other.random;
}

void EmulationModuleB::prepareAsCopy (const juce::dsp::ProcessSpec& newSpec)
{
    driftRuns = false;
    initialiseStages();
    prepare (newSpec);
}
