#pragma once

#include <atomic>

// The one owner of a model switch. Every room a switch passes through asks
// this class what to do, in this order:
//
// 1. The dispatch (any thread), once the four switches select a model:
//    request() says whether a switch is worth making and how. With the
//    dimming fade off it asks for the switch at once; with it on, the
//    processor's message thread starts the fade (a pending message task).
// 2. The fade's timers (message thread), one tick every fadeTickMs: step()
//    dims the output by fadeStep a tick, asks for the switch at the floor,
//    holds there until the audio thread has taken it, rises again, and says
//    which timer runs next.
// 3. The audio thread, before a block's settings: takeAskedSwitch() hands
//    over a switch asked for (by the dispatch or at the fade's floor). Where
//    no block can run yet, the message thread takes it itself.
// 4. The audio thread, at the same point: switchNow() makes a switch the
//    fade is not heard for (offline, no editor showing) in the block the
//    change arrives with, and one that has waited for the fade's floor longer
//    than modelSwitchBoundSeconds of audio, whatever the message thread does.
//    Either way the switch comes before the block's settings, so the Analog
//    stage it sets changes in the same block as the modules. A switch the
//    chain's crossfades have no room for yet is held (holdSwitch()) and
//    taken again with the next block.
// 5. The chain loads the model (ProcessingChainModel.cpp) and reports it
//    through noteSelection() and noteLoaded(); the processing chain dims its
//    output by transitionGain while the editor shows and the host renders in
//    real time.
class ModelTransition
{
public:
    static constexpr double modelSwitchBoundSeconds = 0.4;
    // The fade's steps, each a timer tick of the message thread.
    static constexpr float fadeStep = 0.1f;
    static constexpr int fadeTickMs = 30;

    //==============================================================================
    // 1. What a request asks for.
    enum class Start
    {
        nothing,     // the model asked for before, or switches that select none
        atNextBlock, // the switch is asked for; the next block makes it
        withFade     // the message thread starts the fade
    };

    // Records `wanted` as asked for. Only a different model is worth
    // reloading the three modules, or dipping the output for: every
    // preparation re-sends the four switches. 0 (switches that select no
    // model) would load nothing.
    Start request (int wanted, bool fadeOn) noexcept;

    //==============================================================================
    // 2. The fade's timers: which one runs.
    enum class Fade { none, down, up };

    // One tick of the `running` timer; returns the timer that runs next
    // (`running` itself to go on). At the floor the switch is asked for.
    Fade step (Fade running) noexcept;

    //==============================================================================
    // 3. Between blocks: whether a switch was asked for and is still to be
    // made. The fade's floor asks even when the audio thread has switched
    // already; loading it again would be a change at a time set by the
    // message thread.
    bool takeAskedSwitch() noexcept { return switchAsked.exchange (false) && ! wantedModelIsLoaded(); }
    // Audio thread: a switch taken but not made in this block (the chain's
    // crossfades of earlier switches have no room for it yet) is asked for
    // again, so the next block takes it and the fade holds at its floor.
    void holdSwitch() noexcept { switchAsked.store (true); }

    // 4. Audio thread, before a block's settings: whether a switch still
    // waiting is to be made now. A fade that is heard holds it back for at most the bound,
    // counted in samples at `sampleRate`.
    bool switchNow (int numSamples, bool fadeHeard, double sampleRate) noexcept;

    //==============================================================================
    // 5. Records a selection of `chosen` about to be loaded (0: none chosen).
    void noteSelection (int chosen) noexcept
    {
        if (chosen != 0)
            requestedModelNumber.store (chosen);

        modelSelectionCount.fetch_add (1);
    }

    void noteLoaded (int model) noexcept { currentEmulationModel.store (model); }

    float transitionFloorDb = -6.0f;
    std::atomic<float> transitionGain { 1.0f };
    // The model last loaded into the emulation modules (0 before the first).
    std::atomic<int> currentEmulationModel { 0 };
    std::atomic<int> modelSelectionCount { 0 };

private:
    // Whether the model last asked for is the one loaded.
    bool wantedModelIsLoaded() const noexcept
    {
        const auto wanted = requestedModelNumber.load();
        return wanted == 0 || wanted == currentEmulationModel.load();
    }

    // One step of the fade down; true once it reaches the floor.
    bool stepDown() noexcept;
    // One step of the fade up; true once it is back at 1.
    bool stepUp() noexcept;

    // The model last asked for (loaded, asked for, or waiting for the fade).
    std::atomic<int> requestedModelNumber { 0 };
    // A switch asked for and not yet taken between blocks; the fade holds at
    // its floor while it is.
    std::atomic<bool> switchAsked { false };
    // Audio thread: samples a model switch has waited for the fade to reach
    // its floor.
    int modelSwitchWaitSamples = 0;
};
