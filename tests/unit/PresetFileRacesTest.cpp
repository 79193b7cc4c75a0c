// Preset files that other instances replace while this one reads or
// rewrites them: each race is replayed in a fixed order.

#include <gtest/gtest.h>

#include "core/GlobalSettings.h"
#include "core/PluginProcessor.h"
#include "core/PresetFiles.h"
#include "editor/PresetManagerGui.h"
#include "editor/SaveDialogs.h"
#include "unit/StateTestSupport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/wait.h>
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
        fanotify_event_metadata buffer[4096 / sizeof (fanotify_event_metadata)];

        while (! stop)
        {
            pollfd request { group, POLLIN, 0 };

            if (::poll (&request, 1, 20) <= 0)
                continue;

            const auto length = ::read (group, buffer, sizeof (buffer));

            if (length <= 0)
                continue;

            auto remaining = length;

            // The kernel keeps every event aligned for its header; the step
            // goes through void* so that no cast from bytes claims more.
            const auto next = [&remaining] (fanotify_event_metadata* event)
            {
                remaining -= (decltype (remaining)) event->event_len;
                return static_cast<fanotify_event_metadata*> (
                    static_cast<void*> (reinterpret_cast<unsigned char*> (event) + event->event_len));
            };

            for (auto* event = buffer; FAN_EVENT_OK (event, remaining); event = next (event))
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

namespace
{
// Runs writers of preset files on threads of their own and moves them
// through one interleaving: a writer stops at each step of a write it
// reaches (presetwrites::Step) and goes on only when the script resumes it.
// A writer that finds the folder's lock taken waits for it on its own; the
// script cannot move it, and it goes on once the lock is free.
class Interleaving
{
public:
    enum class State { running, stopped, waitingForLock, done };

    Interleaving()
    {
        presetwrites::setObserver ([this] (presetwrites::Step step, const juce::File&) { reached (step); });
    }

    ~Interleaving()
    {
        finish();
        presetwrites::setObserver ({});
    }

    // Starts a writer and lets it run to its first step, its end, or a wait
    // for the lock.
    State start (const juce::String& name, std::function<void()> work)
    {
        std::unique_lock<std::mutex> lock (mutex);
        auto& writer = writers[name];

        writer.thread = std::thread ([this, name, work]
        {
            current = name;
            work();

            const std::lock_guard<std::mutex> done (mutex);
            writers[name].state = State::done;
            log.add (name + " done");
            changed.notify_all();
        });

        return settle (lock, name);
    }

    // Lets a stopped writer go on to its next step or its end.
    State resume (const juce::String& name)
    {
        std::unique_lock<std::mutex> lock (mutex);
        auto& writer = writers[name];

        if (writer.state == State::stopped)
        {
            writer.state = State::running;
            changed.notify_all();
        }

        return settle (lock, name);
    }

    // Lets every writer run to its end.
    void finish()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            freeRun = true;
            changed.notify_all();
        }

        for (auto& writer : writers)
            if (writer.second.thread.joinable())
                writer.second.thread.join();
    }

    juce::StringArray log;

private:
    struct Writer
    {
        std::thread thread;
        State state = State::running;
    };

    void reached (presetwrites::Step step)
    {
        std::unique_lock<std::mutex> lock (mutex);
        const auto found = writers.find (current);

        if (found == writers.end())
            return;

        auto& writer = found->second;
        log.add (current + (step == presetwrites::Step::lockBusy ? " waits for the lock"
                            : step == presetwrites::Step::checked ? " checked"
                                                                  : " exchanged"));

        if (freeRun)
            return;

        if (step == presetwrites::Step::lockBusy)
        {
            writer.state = State::waitingForLock;
            changed.notify_all();
            return;
        }

        writer.state = State::stopped;
        changed.notify_all();
        changed.wait (lock, [&] { return writer.state == State::running || freeRun; });
        writer.state = State::running;
    }

    // Waits until the writer stops, ends or waits for the lock; a writer
    // that hangs fails the test and lets everything run free.
    State settle (std::unique_lock<std::mutex>& lock, const juce::String& name)
    {
        auto& writer = writers[name];

        if (! changed.wait_for (lock, std::chrono::seconds (30), [&] { return writer.state != State::running || freeRun; }))
        {
            ADD_FAILURE() << name << " neither stopped nor ended";
            freeRun = true;
            changed.notify_all();
        }

        return writer.state;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<juce::String, Writer> writers;
    bool freeRun = false;
    static thread_local juce::String current;
};

thread_local juce::String Interleaving::current;

// A saved state numbered by its input value, with index and name entries
// that every pass wants to correct and no dimming setting.
juce::MemoryBlock numberedSave (int serial)
{
    return blockFromText ("<Q718><PARAM id=\"" + ids::input + "\" value=\"" + juce::String (serial) + "\"/>"
                          + "<EXTRA id=\"" + ids::presetIndex + "\" value=\"99.0\"/>"
                          + "<EXTRA id=\"" + ids::presetName + "\" value=\"stale\"/></Q718>");
}

int serialOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    auto xml = xmlOf (data);
    auto* param = xml != nullptr ? xml->getChildByAttribute ("id", ids::input) : nullptr;
    return param != nullptr ? param->getIntAttribute ("value", -1) : -1;
}
} // namespace

// Two writers rewrite the same preset they read before the user saves it:
// the first checks that the file still holds what it read, the save lands,
// the first exchanges its rewrite in, the second (which checked before the
// save too) exchanges its own in, and only then does the first look at what
// it swapped out. No order of these steps may lose the save: every writer
// takes the folder's lock for its check and exchange and the save for its
// rename, so the steps that would cross wait instead.
TEST (PresetFileRaces, TwoWritersAroundASaveKeepTheSave)
{
    using Writer = std::function<void (const juce::StringArray&)>;
    const Writer renumber = [] (const juce::StringArray& list) { renumberPresetIndices (list); };
    const Writer syncNames = [] (const juce::StringArray& list) { syncPresetNames (list); };
    const Writer setting = [] (const juce::StringArray& list)
    {
        globalsettings::set (list, extraChildType, ids::fxSwitch, true, 1);
    };

    const struct
    {
        const char* what;
        Writer first, second;
    } cases[] = {
        { "two passes", renumber, syncNames },
        { "a pass, then a settings write", renumber, setting },
        { "a settings write, then a pass", setting, syncNames },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedDocumentsFolder documents;
        const auto folder = documents.presetFolder();
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("A" + presetExtension);
        const auto old = numberedSave (0), saved = numberedSave (1);
        ASSERT_TRUE (file.replaceWithData (old.getData(), old.getSize()));
        const juce::StringArray list (file.getFullPathName());

        bool savedOk = false;
        {
            Interleaving interleaving;
            interleaving.start ("first", [&] { c.first (list); });
            interleaving.start ("second", [&] { c.second (list); });
            interleaving.start ("save", [&] { savedOk = writePresetFile (file, saved); });
            interleaving.resume ("first");
            interleaving.resume ("second");
            interleaving.resume ("first");
            interleaving.finish();
            SCOPED_TRACE (interleaving.log.joinIntoString (", "));
            RecordProperty (c.what, interleaving.log.joinIntoString (", ").toStdString());

            EXPECT_TRUE (savedOk);
            EXPECT_EQ (serialOf (file), 1) << "the file holds the save";
        }

        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
    }
}

// Another holder keeps the folder's lock (an instance stopped while it held
// it): a save gives up after its wait and writes nothing, and so does a
// settings write over many files, after one wait for all of them, not one
// per file; a pass over them does not wait at all. Once the lock is free
// they write. The bounds leave room for a busy machine; the upper ones only
// tell one wait from twenty, and no wait from one.
TEST (PresetFileRaces, ALockHeldElsewhereDelaysWritesOnlyBoundedly)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    ASSERT_TRUE (folder.createDirectory());
    juce::StringArray list;

    for (int i = 0; i < 20; ++i)
    {
        const auto file = folder.getChildFile ("P" + juce::String (i) + presetExtension);
        const auto data = numberedSave (i);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        list.add (file.getFullPathName());
    }

    const auto snapshot = [&list]
    {
        juce::Array<juce::MemoryBlock> contents;
        for (const auto& path : list)
        {
            juce::MemoryBlock data;
            juce::File (path).loadFileAsData (data);
            contents.add (data);
        }
        return contents;
    };
    const auto before = snapshot();

    const auto holder = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (holder, 0);
    ASSERT_EQ (::flock (holder, LOCK_EX), 0);

    using Clock = std::chrono::steady_clock;
    const auto secondsFor = [] (const std::function<void()>& work)
    {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double> (Clock::now() - start).count();
    };

    const juce::File first (list[0]);
    const auto saved = numberedSave (100);
    bool savedOk = true;
    const auto saveSeconds = secondsFor ([&] { savedOk = writePresetFile (first, saved, 300); });
    EXPECT_FALSE (savedOk);
    EXPECT_GE (saveSeconds, 0.3);
    EXPECT_LT (saveSeconds, 20.0);

    const auto settingSeconds = secondsFor ([&] { globalsettings::set (list, extraChildType, ids::fxSwitch, true, 1); });
    EXPECT_GE (settingSeconds, presetFolderLockWaitMs / 1000.0);
    EXPECT_LT (settingSeconds, 10.0 * presetFolderLockWaitMs / 1000.0) << "one wait, not one per file (twenty)";

    const auto passSeconds = secondsFor ([&] { renumberPresetIndices (list); });
    EXPECT_LT (passSeconds, presetFolderLockWaitMs / 1000.0) << "a pass leaves the files for later";

    EXPECT_TRUE (snapshot() == before) << "nothing written while the lock was held elsewhere";

    ::close (holder);

    EXPECT_TRUE (writePresetFile (first, saved, 300));
    EXPECT_EQ (serialOf (first), 100);
    renumberPresetIndices (list);
    juce::MemoryBlock data;
    ASSERT_TRUE (juce::File (list[5]).loadFileAsData (data));
    auto xml = xmlOf (data);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", ids::presetIndex)->getStringAttribute ("value"), "5.0");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 20) << "no temporary file left";
}

namespace
{
// Every exchange of two files fails for as long as it lives, as on a file
// system that has none.
struct ScopedRefusedExchanges
{
    ScopedRefusedExchanges() { presetwrites::refuseExchanges (true); }
    ~ScopedRefusedExchanges() { presetwrites::refuseExchanges (false); }
};
} // namespace

// Where the file system cannot exchange two files in one step, a pass's
// rewrite (and a settings write, through the same replacement) puts its file
// in place another way. Another instance lists and reads the folder without
// the lock all the while: it must find the preset at every moment, whole,
// holding one version or the other. A rewrite that deletes the preset
// before it renames the new file in leaves a moment with nothing at the path,
// and, should the host die in it, only the hidden temporary file, which a
// later listing removes.
TEST (PresetFileRaces, WithoutAnExchangeARewriteNeverLeavesThePresetMissing)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("A" + presetExtension);
    const juce::MemoryBlock versions[] = { presetBlock (1, 300), presetBlock (2, 900) };
    ASSERT_TRUE (file.replaceWithData (versions[0].getData(), versions[0].getSize()));
    const ScopedRefusedExchanges refused;

    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, missing { 0 }, unlisted { 0 }, torn { 0 };

    std::thread reader ([&]
    {
        while (! stop)
        {
            if (listPresetFiles (folder) != juce::StringArray (file.getFullPathName()))
                ++unlisted;

            const auto data = loadPresetData (juce::StringArray (file.getFullPathName()), 0);

            if (data.isEmpty())
                ++missing;
            else if (data != versions[0] && data != versions[1])
                ++torn;

            ++reads;
        }
    });

    while (reads == 0)
        std::this_thread::yield();

    constexpr int rewrites = 1000;
    int written = 0;

    for (int i = 0; i < rewrites; ++i)
    {
        PresetLockWait wait;
        written += replacePresetFileIfUnchanged (file, versions[i % 2], versions[(i + 1) % 2], wait) ? 1 : 0;
    }

    stop = true;
    reader.join();
    RecordProperty ("reads", reads.load());
    RecordProperty ("missing", missing.load());

    EXPECT_EQ (written, rewrites);
    EXPECT_EQ (missing.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ (unlisted.load(), 0) << "of " << reads.load() << " listings";
    EXPECT_EQ (torn.load(), 0);
    EXPECT_TRUE (loadPresetData (juce::StringArray (file.getFullPathName()), 0) == versions[rewrites % 2]);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file left";
}

namespace
{
// Another process that takes the folder's lock as the plug-in does (flock()
// on a descriptor of the folder) and keeps it until it is let go or this
// process ends (a host halted in a debugger while it saved).
class LockHeldByAnotherProcess
{
public:
    explicit LockHeldByAnotherProcess (const juce::File& folder)
    {
        const std::string path = folder.getFullPathName().toStdString();
        int locked[2], letGo[2];

        if (::pipe2 (locked, O_CLOEXEC) != 0)
            return;

        if (::pipe2 (letGo, O_CLOEXEC) != 0)
        {
            ::close (locked[0]);
            ::close (locked[1]);
            return;
        }

        child = ::fork();

        if (child == 0)
        {
            // The child of a process with threads: system calls only.
            ::close (locked[0]);
            ::close (letGo[1]);
            const auto descriptor = ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const char ok = descriptor >= 0 && ::flock (descriptor, LOCK_EX) == 0 ? 1 : 0;
            juce::ignoreUnused (::write (locked[1], &ok, 1));

            // Returns when the parent lets go or ends.
            char byte;
            while (::read (letGo[0], &byte, 1) < 0 && errno == EINTR)
            {
            }

            ::_exit (0);
        }

        ::close (locked[1]);
        ::close (letGo[0]);
        letGoDescriptor = letGo[1];

        char ok = 0;
        held = child > 0 && ::read (locked[0], &ok, 1) == 1 && ok == 1;
        ::close (locked[0]);
    }

    ~LockHeldByAnotherProcess() { letGo(); }

    void letGo()
    {
        if (letGoDescriptor >= 0)
            ::close (letGoDescriptor);

        letGoDescriptor = -1;

        if (child > 0)
            ::waitpid (child, nullptr, 0);

        child = -1;
    }

    bool held = false;

private:
    pid_t child = -1;
    int letGoDescriptor = -1;
};

struct ScopedSaveDialogs
{
    explicit ScopedSaveDialogs (savedialogs::Dialogs dialogs) { savedialogs::setSaveDialogsOverride (std::move (dialogs)); }
    ~ScopedSaveDialogs() { savedialogs::setSaveDialogsOverride ({}); }
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace

// Another process keeps the folder's lock. A new instance, whose start-up
// has everything to write (no "Default", stale index and name entries), and
// its editor's preset list, built and refreshed on the message thread, go
// on at once and leave the files for later; only "Default" is made, since
// nothing was there. A save still waits as long as it may, writes nothing
// and says so. Once the lock is free, a refresh writes what was left. The
// upper bounds are one wait, which any wait for the lock exceeds: the
// instance used to spend three waits, the bar and each refresh two.
TEST (PresetFileRaces, ALockHeldByAnotherProcessStallsNoInstanceNorRefresh)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto alpha = folder.getChildFile ("Alpha" + presetExtension), bravo = folder.getChildFile ("Bravo" + presetExtension);
    const auto defaultPreset = folder.getChildFile ("Default" + presetExtension);

    for (const auto& file : { alpha, bravo })
    {
        const auto data = numberedSave (7);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    }

    const auto alphaBefore = bytesOf (alpha), bravoBefore = bytesOf (bravo);

    LockHeldByAnotherProcess holder (folder);
    ASSERT_TRUE (holder.held);

    juce::StringArray errors;
    const ScopedSaveDialogs dialogs ({ [] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult)
                                       { ADD_FAILURE() << "no file dialog expected"; },
                                       {},
                                       [&] (const juce::String& title, const juce::String& message) { errors.add (title + ": " + message); } });

    using Clock = std::chrono::steady_clock;
    const auto secondsFor = [] (const std::function<void()>& work)
    {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double> (Clock::now() - start).count();
    };
    const auto noWait = presetFolderLockWaitMs / 1000.0;

    std::unique_ptr<PluginProcessor> processor;
    const auto instanceSeconds = secondsFor ([&] { processor = std::make_unique<PluginProcessor>(); });
    RecordProperty ("instance_ms", juce::roundToInt (instanceSeconds * 1000.0));
    EXPECT_LT (instanceSeconds, noWait) << "an instance starting";
    EXPECT_GT (defaultPreset.getSize(), 0) << "\"Default\" is made where there was none";
    EXPECT_TRUE (bytesOf (alpha) == alphaBefore && bytesOf (bravo) == bravoBefore) << "left for later";

    std::unique_ptr<PresetManagerGui> bar;
    const auto barSeconds = secondsFor ([&] { bar = std::make_unique<PresetManagerGui> (*processor); });
    const auto refreshSeconds = secondsFor ([&] { bar->refreshPresetList(); });
    RecordProperty ("bar_ms", juce::roundToInt (barSeconds * 1000.0));
    RecordProperty ("refresh_ms", juce::roundToInt (refreshSeconds * 1000.0));
    EXPECT_LT (barSeconds, noWait) << "the list filled";
    EXPECT_LT (refreshSeconds, noWait) << "the list refreshed";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    ASSERT_EQ (bar->presetCombo.getNumItems(), 3);
    EXPECT_EQ (bar->presetCombo.getItemText (1), "Alpha");
    EXPECT_TRUE (bytesOf (alpha) == alphaBefore && bytesOf (bravo) == bravoBefore) << "left for later";

    // SAVE over Alpha, the entry the bar shows.
    bar->comboSkin.popupShown = 1;
    bar->presetCombo.setSelectedId (2, juce::sendNotificationAsync);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    ASSERT_EQ (bar->presetCombo.getText(), "Alpha");
    const auto alphaLoaded = bytesOf (alpha);

    const auto saveSeconds = secondsFor ([&]
    {
        bar->buttonClicked (&bar->saveButton);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    });
    RecordProperty ("save_ms", juce::roundToInt (saveSeconds * 1000.0));
    EXPECT_GE (saveSeconds, presetFolderLockWaitMs / 1000.0) << "a save waits for the lock";
    EXPECT_LT (saveSeconds, 10.0 * presetFolderLockWaitMs / 1000.0) << "boundedly";
    EXPECT_EQ (errors, juce::StringArray ("Error whilst saving: Couldn't write to the specified file!"));
    EXPECT_TRUE (bytesOf (alpha) == alphaLoaded);

    holder.letGo();
    bar->refreshPresetList();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    const struct
    {
        juce::File file;
        juce::String index, name;
    } expected[] = {
        { defaultPreset, "(none)", "Default" },
        { alpha, "1.0", "Alpha" },
        { bravo, "2.0", "Bravo" },
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.file.getFileName());
        auto xml = xmlOf (bytesOf (e.file));
        ASSERT_NE (xml, nullptr);
        const auto valueOf = [&xml] (const juce::String& key)
        {
            auto* entry = xml->getChildByAttribute ("id", key);
            return entry != nullptr ? entry->getStringAttribute ("value") : juce::String ("(none)");
        };

        EXPECT_EQ (valueOf (ids::presetName), e.name);
        EXPECT_EQ (valueOf (ids::presetIndex), e.index);
    }

    bar.reset();
    processor.reset();
}
