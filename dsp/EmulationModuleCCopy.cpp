/*
 * Turns one EmulationModuleC into a copy of another. prepareAsCopy sets up the instance's
 * oversamplers and filters and prepares them for a spec. copyStateFrom then carries over the other
 * module's parameter slots, filters, drive stages and drift values.
 */
#include "dsp/EmulationModuleC.h"
#include "dsp/DriveStageCopy.h"

void EmulationModuleC::copyStateFrom (const EmulationModuleC& other) noexcept
{
    // Each slot is loaded and stored on its own with relaxed order, so the slots together are not
    // one atomic snapshot. The other module's slots are indexed by this module's count, so both
    // must hold as many.
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].store (other.slots[i].load (std::memory_order_relaxed), std::memory_order_relaxed);

    lowPassLimit = other.lowPassLimit;
    context.rateDivisor = other.context.rateDivisor;

    // Each pointer, here and in the drive-stage loop, is dereferenced, so none may be null in
    // either module.
    for (auto [to, from] : { std::pair { lowPass.get(), other.lowPass.get() },
                             std::pair { highPass.get(), other.highPass.get() },
                             std::pair { lowBump.get(), other.lowBump.get() },
                             std::pair { bandAPeak.get(), other.bandAPeak.get() },
                             std::pair { bandBPeak.get(), other.bandBPeak.get() } })
        to->copyStateFrom (*from);

    // Filters prepared for the same channel count overwrite their state
    // vectors in place.
    for (auto [to, from] : { std::pair { &bandASvf, &other.bandASvf }, std::pair { &bandBSvf, &other.bandBSvf },
                             std::pair { &bandCSvf, &other.bandCSvf }, std::pair { &lowPassSvf, &other.lowPassSvf },
                             std::pair { &highPassSvf, &other.highPassSvf } })
        *to = *from;

    for (auto [to, from] : { std::pair { driftDrive.get(), other.driftDrive.get() },
                             std::pair { driveFirst.get(), other.driveFirst.get() },
                             std::pair { driveSecond.get(), other.driveSecond.get() } })
        copyDriveStage (*to, *from);

    driveDriftTimeMs = other.driveDriftTimeMs;
    bumpDriftTimeMs = other.bumpDriftTimeMs;
    bumpFrequency = other.bumpFrequency;
    random = other.random;
}

void EmulationModuleC::prepareAsCopy (const juce::dsp::ProcessSpec& newSpec)
{
    driftRuns = false;
    createOversamplers();
    initialiseStateVariableFilters();
    // prepare runs last, after the oversamplers and state-variable filters have been created and
    // initialised.
    prepare (newSpec);
}
