#pragma once

#include <atomic>

// Where a model switch stands: the model last asked for and the one loaded,
// how long the audio thread has held a switch back for the fade, and the
// audio-dimming transition's gain. The fade's timers step the gain on the
// message thread; the chain reads it and makes the switch between blocks.
class ModelTransition
{
public:
    static constexpr double modelSwitchBoundSeconds = 0.4;
    // The fade's steps, each a timer tick of the message thread.
    static constexpr float fadeStep = 0.1f;

    // Records `wanted` as asked for; true when it differs from the model
    // asked for before, so that a switch is worth making. 0 (switches that
    // select no model) is never worth it.
    bool request (int wanted) noexcept { return wanted != 0 && requestedModelNumber.exchange (wanted) != wanted; }

    // Records a selection of `chosen` about to be loaded (0: none chosen).
    void noteSelection (int chosen) noexcept
    {
        if (chosen != 0)
            requestedModelNumber.store (chosen);

        modelSelectionCount.fetch_add (1);
    }

    void noteLoaded (int model) noexcept { currentEmulationModel.store (model); }

    // Whether the model the dispatch last asked for is the one loaded.
    bool wantedModelIsLoaded() const noexcept
    {
        const auto wanted = requestedModelNumber.load();
        return wanted == 0 || wanted == currentEmulationModel.load();
    }

    // Audio thread, between blocks: whether a switch still waiting is to be
    // made now. A fade that is heard holds it back for at most the bound,
    // counted in samples at `sampleRate`.
    bool switchNow (int numSamples, bool fadeHeard, double sampleRate) noexcept
    {
        if (wantedModelIsLoaded())
        {
            modelSwitchWaitSamples = 0;
            return false;
        }

        const auto bound = (int) (modelSwitchBoundSeconds * sampleRate);

        if (fadeHeard && modelSwitchWaitSamples < bound)
        {
            modelSwitchWaitSamples += numSamples;
            return false;
        }

        modelSwitchWaitSamples = 0;
        return true;
    }

    // Message thread: one step of the fade down; true once it reaches the
    // floor, where the switch is made.
    bool stepDown() noexcept;
    // Message thread: one step of the fade up; true once it is back at 1.
    bool stepUp() noexcept;

    float transitionFloorDb = -6.0f;
    std::atomic<float> transitionGain { 1.0f };
    // The model last asked for (loaded, pending, or waiting for the fade).
    std::atomic<int> requestedModelNumber { 0 };
    std::atomic<int> currentEmulationModel { 0 };
    std::atomic<int> modelSelectionCount { 0 };

private:
    // Audio thread: samples a model switch has waited for the fade to reach
    // its bottom.
    int modelSwitchWaitSamples = 0;
};
