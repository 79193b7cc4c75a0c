#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The A/B comparison: two stored states, one of which is live (0 = A, 1 = B).
// Message thread only. The live state itself is the processor's; these take
// a way to save it into a block and to load it from one.
struct StateSlots
{
    using SaveLive = std::function<void (juce::MemoryBlock&)>;
    using LoadLive = std::function<void (const juce::MemoryBlock&)>;

    // Stores the live state in the slot being left and loads the selected
    // one. Selecting the live slot again does nothing: it would overwrite the
    // other slot's copy with the live state.
    void select (int slot, const SaveLive& save, const LoadLive& load)
    {
        const auto target = slot != 0 ? 1 : 0;

        if (target == activeStateSlot)
            return;

        activeStateSlot = target;
        auto& leaving = target == 1 ? stateSlotA : stateSlotB;
        const auto& entering = target == 1 ? stateSlotB : stateSlotA;

        save (leaving);
        load (entering);
    }

    // Stores the live state in the slot that is not live.
    void copyLiveToOther (const SaveLive& save) { save (activeStateSlot != 0 ? stateSlotA : stateSlotB); }

    // Both slots hold the live state, and A is live.
    void fillBoth (const SaveLive& save)
    {
        save (stateSlotB);
        save (stateSlotA);
        activeStateSlot = 0;
    }

    juce::MemoryBlock stateSlotB, stateSlotA;
    juce::int32 activeStateSlot = 0;
};
