// Opens the editor of the built VST3 bundle in a host window on a virtual
// 1920 x 1080 screen, as a DAW does: its size and aspect, a resize by the
// host, and closing it while audio runs.
#include <gtest/gtest.h>

#include "HostSession.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace
{
juce::File bundlePath()
{
    const auto fromEnv = juce::SystemStats::getEnvironmentVariable ("Q718_VST3_BUNDLE", {});
    return fromEnv.isNotEmpty() ? juce::File (fromEnv) : host::defaultBundle();
}

void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

constexpr double designAspect = 808.5 / 603.0;

// CPU time the calling thread has used, in milliseconds.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// A host window around the plug-in's editor.
struct HostWindow
{
    explicit HostWindow (juce::AudioProcessorEditor* e) : editor (e)
    {
        if (editor != nullptr)
        {
            editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
            editor->setVisible (true);
        }
    }

    ~HostWindow()
    {
        // The framework's X embedding answers X events about the embedded
        // window (a resize, the first mapping) with callbacks it posts to the
        // message loop holding the raw embedding. On a busy machine those
        // events arrive late: let every one run before the window goes, or
        // the callback would run on a deleted embedding.
        for (int i = 0; i < 6; ++i)
            runLoop (50);

        editor.reset();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST (HostEditor, OpensAtTheDesignSizeResizesAtItsAspectAndCloses)
{
    auto loaded = host::load (bundlePath(), 48000.0, 256);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;
    ASSERT_TRUE (plugin.hasEditor());

    // Audio keeps running in the host's audio thread meanwhile.
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! done.load())
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            plugin.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = threadCpuMs();
        HostWindow window (plugin.createEditorIfNeeded());
        const auto openMs = juce::Time::getMillisecondCounterHiRes() - start;
        const auto openCpuMs = threadCpuMs() - cpuStart;
        ASSERT_NE (window.editor, nullptr);
        runLoop (200);

        std::cout << "[ figure   ] editor opened in " << openMs << " ms (" << openCpuMs << " ms of the message thread's CPU time)"
                  << std::endl;
        // The work of opening, counted in the message thread's own CPU time,
        // which other processes on a busy machine do not stretch; the bound
        // leaves room for a sanitizer build. The wall time only has to show
        // that opening never waits on something that does not come.
        EXPECT_LT (openCpuMs, 10000.0);
        EXPECT_LT (openMs, 120000.0);

        // 808 x 603 as the host fits it to the aspect (808.5 / 603).
        EXPECT_NEAR (window.editor->getWidth(), 808, 1);
        EXPECT_EQ (window.editor->getHeight(), 603);

        for (const auto& [w, h] : { std::pair { 1500, 900 }, std::pair { 1000, 1000 }, std::pair { 600, 400 } })
        {
            window.editor->setSize (w, h);
            runLoop (100);
            const auto width = window.editor->getWidth(), height = window.editor->getHeight();
            EXPECT_NEAR ((double) width / height, designAspect, 0.01) << w << " x " << h << " gave " << width << " x " << height;
            EXPECT_GE (width, 808) << w << " x " << h;
            EXPECT_LE (width, (int) (0.9 * 1920)) << w << " x " << h;
            EXPECT_LE (height, (int) (0.9 * 1080)) << w << " x " << h;
        }
    }

    runLoop (100);
    EXPECT_EQ (plugin.getActiveEditor(), nullptr);

    // Open and close again, several times.
    for (int i = 0; i < 3; ++i)
    {
        HostWindow window (plugin.createEditorIfNeeded());
        ASSERT_NE (window.editor, nullptr);
        runLoop (50);
    }

    done.store (true);
    audio.join();
}
