// The audio-dimming transition of a model switch, heard through the built
// VST3 bundle with its editor open in a host window: the output steps down
// to half its level (6 dB), the model changes at the bottom and the output
// steps back up under the new model.
#include <gtest/gtest.h>

#include "host/ModelSwitching.h"

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

using namespace hosttest;

namespace
{
struct HostWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        if (editor != nullptr)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Per-block RMS levels of the output, written by the audio thread into room
// reserved beforehand.
struct LevelTrace
{
    explicit LevelTrace (size_t capacity) : levels (capacity) {}

    void push (float level) noexcept
    {
        const auto n = count.load (std::memory_order_relaxed);
        if (n < levels.size())
        {
            levels[n] = level;
            count.store (n + 1, std::memory_order_release);
        }
    }

    size_t size() const noexcept { return count.load (std::memory_order_acquire); }

    std::vector<float> levels;
    std::atomic<size_t> count { 0 };
};

// The host's audio thread, at about the pace of real time: one period of
// the 1 kHz test sine per block, so every block's RMS is the level of the
// gain that block got.
struct AudioThread
{
    static constexpr int blockSize = 48;

    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        done.store (true);
        thread.join();
    }

    void run()
    {
        TestSine sine;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! done.load())
        {
            sine.fill (buffer);
            started.fetch_add (1);
            plugin.processBlock (buffer, midi);
            trace.push (buffer.getRMSLevel (0, 0, blockSize));
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioPluginInstance& plugin;
    LevelTrace trace { 400000 };
    // Blocks begun: a block's entry in the trace comes once it is done, so
    // while one is in flight this runs one ahead of the trace.
    std::atomic<size_t> started { 0 };
    std::atomic<bool> done { false };
    std::thread thread;
};

double levelOf (int model)
{
    return std::pow (10.0, modelSounds[model - 1].levelDb / 20.0);
}

template <typename Condition>
bool runLoopUntil (Condition&& condition)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! condition() && juce::Time::getMillisecondCounter() - start < 20000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

// Whether the blocks from `first` on went through a dip, and what steps they
// took: tenths of the first model's level on the way down, half of either
// model's at the bottom (the switch happens there, and the new model's
// filters settle within a few blocks), tenths of the new model's on the way
// up, each step ramped over the block that follows it. A block on none of
// these steps, nor between two neighbouring ones, is a failure; a jump
// straight to the new model's level is a switch without the dip.
struct Fade
{
    bool dipped = false, fellOffTheSteps = false, endedUp = false;
    int lastTenths = 11;
    size_t fellAt = 0; // blocks after the switch was asked for
    juce::String visited;
};

Fade followFade (const LevelTrace& trace, size_t first, size_t end, double before, double after)
{
    enum Phase { down, bottom, up };
    Phase phase = down;
    size_t bottomSince = end;
    Fade fade;

    for (auto k = first; k < end; ++k)
    {
        const auto onOld = trace.levels[k] / before, onNew = trace.levels[k] / after;
        const auto tenthsOld = (int) std::lround (10.0 * onOld), tenthsNew = (int) std::lround (10.0 * onNew);
        const auto atBottom = std::abs (onOld - 0.5) < 0.015 || std::abs (onNew - 0.5) < 0.015;
        const auto downStep = phase == down && tenthsOld >= 6 && tenthsOld <= 10 && tenthsOld <= fade.lastTenths
                              && std::abs (onOld - tenthsOld / 10.0) < 0.006;
        // The new model's filters settle over the first blocks after the
        // switch, and a late message thread can take the first step up
        // right after it; those blocks get a wider band, still far narrower
        // than a step.
        const auto settling = phase != down && k - bottomSince < 60;
        const auto upStep = phase != down && tenthsNew >= 6 && tenthsNew <= 10 && tenthsNew >= fade.lastTenths
                            && std::abs (onNew - tenthsNew / 10.0) < (settling ? 0.02 : 0.006);
        const auto tenths = downStep ? tenthsOld : (upStep ? tenthsNew : 5);

        // The block that follows a step ramps from the last step to the
        // next: its level lies between the two (of the first model's level
        // on the way down and into the bottom, of the new one's on the way
        // up); the next block is on the new step.
        auto between = [] (double level, int fromTenths, int toTenths)
        {
            const auto low = std::min (fromTenths, toTenths) / 10.0, high = std::max (fromTenths, toTenths) / 10.0;
            return level > low - 0.006 && level < high + 0.006;
        };
        const auto rampBlock = ! downStep && ! upStep && ! atBottom
                               && ((phase == down && between (onOld, fade.lastTenths, fade.lastTenths - 1))
                                   || (phase != down && between (onNew, fade.lastTenths, fade.lastTenths + 1)));

        if (rampBlock)
            continue;

        // A jump, without going down, towards the new level (a switch made
        // before the editor showed).
        if (phase == down && ! downStep && ! atBottom && onOld > 0.9 && onNew > 0.9)
        {
            fade.visited << "new 10 without a dip";
            break;
        }

        if (downStep || upStep)
            phase = upStep ? up : phase;
        else if (atBottom && phase != up)
        {
            if (phase == down)
                bottomSince = k;
            phase = bottom;
        }
        else
        {
            fade.fellOffTheSteps = true;
            fade.fellAt = k - first;
            fade.visited << "then " << onOld << " of the first model's level (" << onNew << " of the new one's)";
            break;
        }

        if (tenths != fade.lastTenths)
            fade.visited << (phase == up ? "new " : (phase == down ? "old " : "half ")) << tenths << ", ";

        fade.lastTenths = tenths;
        fade.dipped = fade.dipped || phase == bottom;
    }

    fade.endedUp = phase == up;
    return fade;
}
} // namespace

// Runs the message loop until the output has settled at `level`.
bool settleAt (const LevelTrace& trace, double level)
{
    return runLoopUntil ([&]
    {
        const auto n = trace.size();
        return n > 300 && std::abs (trace.levels[n - 1] / level - 1.0) < 0.006;
    });
}

// Runs the message loop until the output has been at `level` for a while
// since block `first`.
bool returnTo (const LevelTrace& trace, size_t first, double level)
{
    return runLoopUntil ([&]
    {
        const auto n = trace.size();
        size_t stable = 0;
        for (auto k = first; k < n; ++k)
            stable = std::abs (trace.levels[k] / level - 1.0) < 0.006 ? stable + 1 : 0;
        return stable > 200;
    });
}

TEST (HostModelFade, ASwitchDipsTheOutputSixDecibelsAndReturnsUnderTheNewModel)
{
    auto plugin = loadInstance (48000.0, AudioThread::blockSize);
    ASSERT_NE (plugin, nullptr);
    auto* summing = byName (*plugin, "Summing");
    ASSERT_NE (summing, nullptr);
    ASSERT_EQ (summing->getValue(), 0.0f);

    {
        AudioThread audio (*plugin);
        auto& trace = audio.trace;

        // The editor, once open, turns the transition on (the setting is on
        // unless a saved preset says otherwise) and, from its first timer
        // tick, tells the processor it shows.
        HostWindow window (plugin->createEditorIfNeeded());
        ASSERT_NE (window.editor, nullptr);

        // "Summing" on switches model 2 to model 5, whose level is 3 % higher,
        // five times the tolerance of a step. A switch made before the
        // editor's first tick changes the model without a dip (the processor
        // does not dim a stream nobody watches); then it goes back and again.
        const auto before = levelOf (2), after = levelOf (5);
        Fade fade;

        // The processor lands a switch by itself once 0.4 s of audio has
        // passed without the fade's bottom (a message thread that is late or
        // absent); on a busy machine that can cut an attempt short, which is
        // the designed fallback and not a fault of the fade's steps.
        constexpr size_t boundBlocks = (size_t) (0.4 * 48000.0) / AudioThread::blockSize;

        for (int attempt = 0; attempt < 5 && ! fade.dipped; ++attempt)
        {
            if (attempt > 0)
            {
                summing->setValueNotifyingHost (0.0f);
                ASSERT_TRUE (returnTo (trace, trace.size(), before));
            }

            ASSERT_TRUE (settleAt (trace, before));
            const auto switchedAt = trace.size();
            summing->setValueNotifyingHost (1.0f);
            ASSERT_TRUE (returnTo (trace, switchedAt, after));

            fade = followFade (trace, switchedAt, trace.size(), before, after);
            std::cout << "[ figure   ] level after switch " << attempt << ", in tenths: " << fade.visited << std::endl;

            if (fade.fellOffTheSteps && fade.fellAt + 2 >= boundBlocks)
            {
                std::cout << "[ figure   ] the message thread was late: the switch landed by the bound, "
                          << fade.fellAt << " blocks after it was asked for" << std::endl;
                continue;
            }

            // Down in tenths, the switch at half (6 dB down, never lower), up
            // in tenths of the new level to the whole of it.
            EXPECT_FALSE (fade.fellOffTheSteps) << fade.visited;
            if (fade.dipped)
            {
                EXPECT_TRUE (fade.endedUp) << fade.visited;
                EXPECT_EQ (fade.lastTenths, 10) << fade.visited;
            }
        }

        EXPECT_TRUE (fade.dipped);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// With the transition switched off in the saved settings, a switch changes
// the model with the next block, without a dip, even with the editor open.
TEST (HostModelFade, WithTheTransitionOffASwitchLandsAtTheNextBlock)
{
    auto plugin = loadInstance (48000.0, AudioThread::blockSize);
    ASSERT_NE (plugin, nullptr);
    auto* summing = byName (*plugin, "Summing");
    ASSERT_NE (summing, nullptr);

    // The instance wrote the preset "Default"; the editor reads the setting
    // from there when it opens.
    const auto defaultPreset = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                   .getChildFile ("Varnel Kestrin/Q718 HVX Tandrel/Presets/Default.Q718Preset");
    juce::MemoryBlock data;
    ASSERT_TRUE (defaultPreset.loadFileAsData (data));
    auto state = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    ASSERT_NE (state, nullptr);
    auto* setting = state->createNewChildElement ("EXTRA");
    setting->setAttribute ("id", "vk_q718_fxswitch");
    setting->setAttribute ("value", "0");
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*state, edited);
    ASSERT_TRUE (defaultPreset.replaceWithData (edited.getData(), edited.getSize()));

    {
        AudioThread audio (*plugin);
        auto& trace = audio.trace;
        HostWindow window (plugin->createEditorIfNeeded());
        ASSERT_NE (window.editor, nullptr);

        for (const auto to : { 5, 2 })
        {
            const auto from = to == 5 ? 2 : 5;
            SCOPED_TRACE ("model " + juce::String (from) + " to " + juce::String (to));
            const auto before = levelOf (from), after = levelOf (to);

            ASSERT_TRUE (settleAt (trace, before));
            const auto switchedAt = trace.size();
            summing->setValueNotifyingHost (to == 5 ? 1.0f : 0.0f);
            // The host hands the value to the plug-in before it returns, and
            // the plug-in takes a switch at the start of a block: every block
            // begun from here on (not every block finished: one may be in
            // flight, begun before the change, and more often the slower the
            // machine) starts with the new model.
            const auto askedBy = audio.started.load();
            ASSERT_TRUE (returnTo (trace, switchedAt, after));

            // Module B crossfades over 5 ms (A and C over 50 ms), so the
            // level moves over a few blocks; it has gone a tenth of the way
            // to the new model's by the block after the first one that saw
            // the change, and it settles there within some 30 ms, never
            // dipping on the way.
            auto firstChanged = switchedAt;
            while (firstChanged < trace.size() && (trace.levels[firstChanged] - before) / (after - before) < 0.1)
                ++firstChanged;

            EXPECT_LE (firstChanged, askedBy + 1);

            for (auto k = switchedAt; k < trace.size(); ++k)
                ASSERT_GT (trace.levels[k], 0.9 * std::min (before, after)) << "block " << k - switchedAt;
        }
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    defaultPreset.replaceWithData (data.getData(), data.getSize());
}
