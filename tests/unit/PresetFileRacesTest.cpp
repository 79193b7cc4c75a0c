// Preset files that other instances replace while this one reads or
// rewrites them: each race is replayed in a fixed order.

#include <gtest/gtest.h>

#include "core/PresetFiles.h"
#include "unit/StateTestSupport.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

using namespace statetest;

namespace
{
juce::MemoryBlock presetBlock (int serial, int padding)
{
    return blockFromText ("<Q718><PARAM id=\"" + ids::input + "\" value=\"" + juce::String (serial) + "\"/>"
                          + "<EXTRA id=\"" + ids::presetName + "\" value=\"" + juce::String::repeatedString ("x", padding)
                          + "\"/></Q718>");
}

// Holds the first open of a file until another file has been renamed over
// its path, then lets the open go on: the opener gets the file that was
// there, while the path names the replacement from then on. The system's
// file access notifications hold the open (fanotify, which needs the
// administrator's capability); available() is false without it.
class ReplaceWhenOpened
{
public:
    ReplaceWhenOpened (const juce::File& file, const juce::File& replacement)
        : path (file.getFullPathName()), replacementPath (replacement.getFullPathName())
    {
        group = ::fanotify_init (FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);

        if (group < 0)
        {
            reason = "fanotify_init: " + juce::String (std::strerror (errno));
            return;
        }

        if (::fanotify_mark (group, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, path.toRawUTF8()) != 0)
        {
            reason = "fanotify_mark: " + juce::String (std::strerror (errno));
            ::close (group);
            group = -1;
            return;
        }

        watcher = std::thread ([this] { answerOpens(); });
    }

    ~ReplaceWhenOpened()
    {
        stop = true;

        if (watcher.joinable())
            watcher.join();

        // Closing the group lets any open still held go on.
        if (group >= 0)
            ::close (group);
    }

    bool available() const { return group >= 0; }
    bool replaced() const { return wasReplaced; }

    juce::String reason;

private:
    void answerOpens()
    {
        alignas (fanotify_event_metadata) char buffer[4096];

        while (! stop)
        {
            pollfd request { group, POLLIN, 0 };

            if (::poll (&request, 1, 20) <= 0)
                continue;

            const auto length = ::read (group, buffer, sizeof (buffer));

            if (length <= 0)
                continue;

            auto remaining = length;

            for (auto* event = reinterpret_cast<fanotify_event_metadata*> (buffer); FAN_EVENT_OK (event, remaining);
                 event = FAN_EVENT_NEXT (event, remaining))
            {
                if ((event->mask & FAN_OPEN_PERM) != 0 && ! wasReplaced)
                    wasReplaced = ::rename (replacementPath.toRawUTF8(), path.toRawUTF8()) == 0;

                fanotify_response response { event->fd, FAN_ALLOW };
                juce::ignoreUnused (::write (group, &response, sizeof (response)));

                if (event->fd >= 0)
                    ::close (event->fd);
            }
        }
    }

    const juce::String path, replacementPath;
    int group = -1;
    std::atomic<bool> stop { false }, wasReplaced { false };
    std::thread watcher;
};
} // namespace

// Another instance replaces a preset (a complete file renamed over it) just
// as this one opens it to read. The read is the file that was opened, whole;
// it neither reads as missing (a replacement of another size) nor comes back
// cut to the replacement's size.
TEST (PresetFileRaces, APresetReplacedWhileReadReadsWhole)
{
    const struct
    {
        const char* what;
        int paddingBefore, paddingAfter;
    } cases[] = {
        { "replaced by a larger file", 200, 2000 },
        { "replaced by a smaller file", 2000, 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedDocumentsFolder documents;
        const auto folder = documents.presetFolder();
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("A" + presetExtension);
        const auto replacement = folder.getChildFile (".A_replacement");
        const auto before = presetBlock (1, c.paddingBefore), after = presetBlock (2, c.paddingAfter);
        ASSERT_TRUE (file.replaceWithData (before.getData(), before.getSize()));
        ASSERT_TRUE (replacement.replaceWithData (after.getData(), after.getSize()));

        juce::MemoryBlock read;
        {
            ReplaceWhenOpened replaceWhenOpened (file, replacement);

            if (! replaceWhenOpened.available())
                GTEST_SKIP() << "cannot hold a file's open: " << replaceWhenOpened.reason;

            read = loadPresetData (juce::StringArray (file.getFullPathName()), 0);
            ASSERT_TRUE (replaceWhenOpened.replaced()) << "the file was replaced while it was opened";
        }

        EXPECT_EQ (read.getSize(), before.getSize());
        EXPECT_TRUE (read == before) << "the file as it was opened, whole";

        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now));
        EXPECT_TRUE (now == after);
    }
}
