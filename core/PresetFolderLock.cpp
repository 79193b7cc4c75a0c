#include "core/PresetFolderLock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace presetwrites
{
namespace
{
Observer& installedObserver()
{
    static Observer observer;
    return observer;
}
} // namespace

void setObserver (Observer observer)
{
    installedObserver() = std::move (observer);
}

void notify (Step step, const juce::File& file)
{
    if (const auto& observer = installedObserver())
        observer (step, file);
}

namespace
{
std::atomic<bool> exchangesAreRefused { false };
} // namespace

void refuseExchanges (bool refuse) noexcept
{
    exchangesAreRefused = refuse;
}

bool exchangesRefused() noexcept
{
    return exchangesAreRefused;
}
} // namespace presetwrites

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
PresetFolderLock::PresetFolderLock (const juce::File& folder, PresetLockWait& wait)
{
    descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor < 0)
    {
        allowed = true;
        return;
    }

    const auto tryLock = [this]
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            return true;

        // A file system without flock() on folders: no lock to wait for.
        if (errno != EWOULDBLOCK && errno != EAGAIN && errno != EINTR)
        {
            ::close (descriptor);
            descriptor = -1;
            return true;
        }

        return false;
    };

    if (tryLock())
    {
        allowed = true;
        return;
    }

    presetwrites::notify (presetwrites::Step::lockBusy, folder);

    // Holders keep the lock for a read and a rename: short pauses, growing
    // a little, catch it soon after it is free without spinning.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + (wait.timedOut ? Clock::duration::zero() : Clock::duration (wait.limit));
    auto pause = std::chrono::milliseconds (1);

    for (auto now = Clock::now(); now < deadline; now = Clock::now())
    {
        std::this_thread::sleep_for (std::min<Clock::duration> (pause, deadline - now));
        pause = std::min (pause * 2, std::chrono::milliseconds (16));

        if (tryLock())
        {
            allowed = true;
            return;
        }
    }

    wait.timedOut = true;
    ::close (descriptor);
    descriptor = -1;
}

PresetFolderLock::~PresetFolderLock()
{
    // Closing the only descriptor of the open file description releases it.
    if (descriptor >= 0)
        ::close (descriptor);
}
#else
PresetFolderLock::PresetFolderLock (const juce::File&, PresetLockWait&) : allowed (true) {}
PresetFolderLock::~PresetFolderLock() = default;
#endif
