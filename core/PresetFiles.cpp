#include "core/PresetFiles.h"
#include "core/PresetFolderLock.h"
#include "core/ExtraEntries.h"
#include "core/Identifiers.h"
#include "core/Platform.h"
#include "core/StateBlock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
const juce::String defaultPresetFileName() { return "Default" + presetExtension; }

juce::Array<juce::File> findPresetFiles (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    return folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
}

// A leftover is deleted only once it is old enough that no write can still
// be under way; a clock set back counts as old too.
bool isStaleLeftover (const juce::File& file)
{
    const auto age = juce::Time::getCurrentTime() - file.getLastModificationTime();
    return std::abs (age.inSeconds()) >= interruptedWriteMinimumAgeSeconds;
}

bool isLowerHexDigit (juce::juce_wchar c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isAllDecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// "_temp" + hex, where hex is the random number, possibly followed by the
// counter juce::File::getNonexistentChildFile adds when the name was taken: an
// underscore and a number after a name ending in a digit, a bare number after
// one ending in a letter.
bool isTemporaryNumber (const juce::String& tail)
{
    const auto underscore = tail.indexOfChar ('_');

    if (underscore >= 0)
    {
        const auto hex = tail.substring (0, underscore);
        const auto counter = tail.substring (underscore + 1);
        return hex.length() >= 1 && hex.length() <= 8
               && hex.containsOnly ("0123456789abcdef")
               && juce::CharacterFunctions::isDigit (hex.getLastCharacter())
               && isAllDecimal (counter);
    }

    if (tail.isEmpty() || ! tail.containsOnly ("0123456789abcdef"))
        return false;

    if (tail.length() <= 8)
        return true;

    int lastLetter = -1;
    for (int i = 0; i < tail.length(); ++i)
        if (isLowerHexDigit (tail[i]) && ! juce::CharacterFunctions::isDigit (tail[i]))
            lastLetter = i;

    return lastLetter >= 0 && lastLetter < 8;
}

// Reads the file through one open handle to its end. Another instance may
// replace the file (a rename over its path) while it is read: the handle
// keeps the file it opened, complete, whatever the path names by then. No
// size is asked for by path, since that may be the replacement's.
bool readPresetFile (const juce::File& file, juce::MemoryBlock& data)
{
    data.reset();

    if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    char buffer[16384];

    for (;;)
    {
        const auto count = in.read (buffer, (int) sizeof (buffer));

        if (count <= 0)
            break;

        if ((juce::int64) data.getSize() + count > maxPresetFileBytes)
        {
            data.reset();
            return false;
        }

        data.append (buffer, (size_t) count);
    }

    // A failed read ends the loop as the end of the file does.
    if (in.getStatus().failed())
    {
        data.reset();
        return false;
    }

    return true;
}

juce::File fileForPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// What identifies a file's content without reading it: a save that replaces
// the file changes its inode, one that writes into it its times or its size.
// Only a write in place of the same size within one tick of the file system's
// clock goes unseen, and that can only delay an entry's update.
struct FileStamp
{
    juce::int64 device = 0, inode = 0, size = 0, modified = 0, changed = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return device == other.device && inode == other.inode && size == other.size
               && modified == other.modified && changed == other.changed;
    }
};

bool stampOf (const juce::File& file, FileStamp& stamp)
{
   #if JUCE_LINUX || JUCE_BSD
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    const auto nanoseconds = [] (const timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec; };
    stamp = { (juce::int64) info.st_dev, (juce::int64) info.st_ino, (juce::int64) info.st_size,
              nanoseconds (info.st_mtim), nanoseconds (info.st_ctim) };
    return true;
   #else
    if (! file.existsAsFile())
        return false;

    stamp = { 0, 0, file.getSize(), file.getLastModificationTime().toMilliseconds(), file.getCreationTime().toMilliseconds() };
    return true;
   #endif
}

// The index and name entries of each preset file the passes have read, kept
// for as long as the file stays as it was, so that a pass decides from them
// whether the file needs a change without reading and parsing it again. A
// file that is unreadable or holds another state is remembered as needing
// none. Instances in one process share it; every pass may run on a different
// thread.
class PresetEntriesCache
{
public:
    // The remembered entries (null for a file the passes leave alone); false
    // when the file is not known as it stands.
    bool find (const juce::String& path, const FileStamp& stamp, std::shared_ptr<const juce::XmlElement>& entries)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto known = files.find (path);

        if (known == files.end() || ! (known->second.stamp == stamp))
            return false;

        entries = known->second.entries;
        return true;
    }

    void remember (const juce::String& path, const FileStamp& stamp, std::shared_ptr<const juce::XmlElement> entries)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        // Folders come and go; a bound keeps files long gone from piling up.
        if (files.size() >= 100000)
            files.clear();

        files[path] = { stamp, std::move (entries) };
    }

private:
    struct Known
    {
        FileStamp stamp;
        std::shared_ptr<const juce::XmlElement> entries;
    };

    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    std::mutex mutex;
    std::unordered_map<juce::String, Known, PathHash> files;
};

PresetEntriesCache& entriesCache()
{
    static PresetEntriesCache cache;
    return cache;
}

// The state's root with copies of only the children the passes edit.
std::shared_ptr<const juce::XmlElement> passEntriesOf (const juce::XmlElement& state)
{
    auto entries = std::make_shared<juce::XmlElement> (state.getTagName());

    for (auto* child : state.getChildIterator())
        if (extraentries::isEntry (*child, ids::presetIndex) || extraentries::isEntry (*child, ids::presetName))
            entries->addChildElement (new juce::XmlElement (*child));

    return entries;
}

// Reads and parses each file of the list and lets edit change the parsed
// state. The file is written back only when its entries change, and only if
// it still holds what was read (see replacePresetFileIfUnchanged), and only
// while the folder's lock is free (presetPassLockWaitMs). Files that
// cannot be read or parsed, and blocks of another plug-in's state, stay as
// they are. A file known unchanged since a pass last read it is not read
// again when its remembered entries need no change: edit, tried on a copy of
// them, gives the same answer as on the whole state, since it looks at
// nothing else.
template <typename EditFunction>
void rewritePresetFiles (const juce::StringArray& list, EditFunction&& edit)
{
    auto& cache = entriesCache();

    // A file whose lock another holder keeps is left for a later pass: the
    // remembered entries still want the change, so that pass reads it again.
    PresetLockWait wait (presetPassLockWaitMs);

    for (int i = 0; i < list.size(); ++i)
    {
        const auto file = fileForPath (list[i]);
        FileStamp stamp;

        if (file == juce::File() || ! stampOf (file, stamp))
            continue;

        std::shared_ptr<const juce::XmlElement> known;

        if (cache.find (list[i], stamp, known))
        {
            if (known == nullptr)
                continue;

            juce::XmlElement trial (*known);

            if (! edit (trial, i, list[i]))
                continue;
        }

        // The stamp was taken before the read: should the file change in
        // between, the entries are remembered under a stamp it no longer has.
        juce::MemoryBlock data;
        auto xml = readPresetFile (file, data) ? stateblock::parse (data) : nullptr;

        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        {
            cache.remember (list[i], stamp, nullptr);
            continue;
        }

        cache.remember (list[i], stamp, passEntriesOf (*xml));

        if (! edit (*xml, i, list[i]))
            continue;

        juce::MemoryBlock rewritten;
        juce::AudioProcessor::copyXmlToBinary (*xml, rewritten);

        if (rewritten != data)
            replacePresetFileIfUnchanged (file, data, rewritten, wait);
    }
}

// The preset name of a path upper-cased code point by code point: comparing
// two keys gives the order of juce::String::compareIgnoreCase on the names.
std::u32string presetSortKey (const juce::String& path)
{
    const auto separator = path.lastIndexOf (juce::File::getSeparatorString());
    const auto dot = path.lastIndexOfChar ('.');
    const auto name = dot - separator >= 2 ? path.substring (separator + 1, dot) : path.substring (separator + 1);

    std::u32string key;
    key.reserve ((size_t) name.length());

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        key.push_back ((char32_t) juce::CharacterFunctions::toUpperCase (p.getAndAdvance()));

    return key;
}

// Counts marked positions; finds the k-th marked one.
class PositionCounter
{
public:
    explicit PositionCounter (int size) : tree ((size_t) size + 1, 0) {}

    void mark (int position)
    {
        ++total;
        for (auto i = position + 1; i < (int) tree.size(); i += i & -i)
            ++tree[(size_t) i];
    }

    // Marked positions below end.
    int countBelow (int end) const
    {
        int count = 0;
        for (auto i = std::min (end, (int) tree.size() - 1); i > 0; i -= i & -i)
            count += tree[(size_t) i];
        return count;
    }

    // The position of the k-th marked position (k from 1 to total).
    int find (int k) const
    {
        int position = 0;
        auto step = 1;
        while (step * 2 < (int) tree.size())
            step *= 2;

        for (; step > 0; step /= 2)
        {
            if (position + step < (int) tree.size() && tree[(size_t) (position + step)] < k)
            {
                position += step;
                k -= tree[(size_t) position];
            }
        }

        return position;
    }

    int total = 0;

private:
    std::vector<int> tree;
};

// The order that m-1 passes of an exchange sort give entries with these
// ranks when each pass walks the neighbours left to right and swaps every pair
// whose left rank is not below the right one, equal ranks included.
//
// The ranks end sorted; only the order within a run of equal ranks v needs
// working out. A pass carries the first entry of rank v rightwards over every
// entry of rank v that stands before the first higher rank, when no higher
// rank stands before it, and moves no other entry of rank v past another. So
// each pass rotates the first L entries of rank v left by one, where L is the
// number of entries of rank v before the first higher rank at the start of
// the pass. L never falls from one pass to the next (a higher rank only moves
// right past a lower one), and it follows from the starting order: after q
// passes every entry moves left once per higher-ranked entry before it, up to
// q times, so the first higher rank stands at (position of the (q+1)-th
// higher-ranked entry) - q, and the lower-ranked entries before it are those
// within the first (that position + q) places at the start.
std::vector<int> bubbleOrder (const std::vector<int>& rank)
{
    const auto m = (int) rank.size();
    const auto passes = m - 1;
    const auto ranks = m == 0 ? 0 : *std::max_element (rank.begin(), rank.end()) + 1;

    std::vector<std::vector<int>> runs ((size_t) ranks);

    for (int i = 0; i < m; ++i)
        runs[(size_t) rank[(size_t) i]].push_back (i);

    PositionCounter higher (m);

    for (auto v = ranks - 1; v >= 0; --v)
    {
        auto& run = runs[(size_t) v];
        const auto k = (int) run.size();

        const auto equalBelow = [&run] (int end) { return (int) (std::lower_bound (run.begin(), run.end(), end) - run.begin()); };

        const auto leadingRun = [&] (int q)
        {
            const auto firstHigher = q < higher.total ? higher.find (q + 1) - q : m - higher.total;
            const auto end = std::min (firstHigher + q, m);
            const auto lower = end - higher.countBelow (end) - equalBelow (end);
            return firstHigher - std::min (firstHigher, lower);
        };

        if (k >= 2)
        {
            auto order = run;

            for (int q = 0; q < passes;)
            {
                const auto length = leadingRun (q);
                int last = passes - 1;

                if (length < k)
                {
                    // The last pass that still starts with this length.
                    int low = q;
                    while (low < last)
                    {
                        const auto middle = low + (last - low + 1) / 2;
                        if (leadingRun (middle) == length)
                            low = middle;
                        else
                            last = middle - 1;
                    }
                }

                if (length >= 2)
                    std::rotate (order.begin(), order.begin() + (last - q + 1) % length, order.begin() + length);

                q = last + 1;
            }

            run = std::move (order);
        }

        for (auto position : runs[(size_t) v])
            higher.mark (position);
    }

    std::vector<int> order;
    order.reserve ((size_t) m);

    for (const auto& run : runs)
        order.insert (order.end(), run.begin(), run.end());

    return order;
}
} // namespace

//==============================================================================
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
namespace
{
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const FileIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
};

bool identify (const juce::File& file, FileIdentity& identity)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    identity = { info.st_dev, info.st_ino };
    return true;
}

bool holds (const juce::File& file, const juce::MemoryBlock& expected)
{
    juce::MemoryBlock data;
    return readPresetFile (file, data) && data == expected;
}

// Swaps the files at two paths in one step; false when the file system
// cannot (the caller then falls back to renameOver).
bool exchangeFiles (const juce::File& a, const juce::File& b, bool& unsupported)
{
    if (presetwrites::exchangesRefused())
    {
        unsupported = true;
        return false;
    }

   #if JUCE_LINUX && defined (RENAME_EXCHANGE)
    if (::renameat2 (AT_FDCWD, a.getFullPathName().toRawUTF8(), AT_FDCWD, b.getFullPathName().toRawUTF8(), RENAME_EXCHANGE) == 0)
        return true;

    unsupported = (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP);
   #else
    juce::ignoreUnused (a, b);
    unsupported = true;
   #endif
    return false;
}

// Puts the file in place of the target in one step: the path names the old
// file or the new one at every moment, never nothing, and a failure leaves
// the old one. (juce::File::moveFileTo deletes the target first, and
// replaceFileIn does so too when the rename fails, before it copies.)
bool renameOver (const juce::File& source, const juce::File& target)
{
    return ::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

// Gives the file the target's path only when nothing is there: a file made
// meanwhile by another instance, or saved over it by the user, stays.
bool placeIfAbsent (const juce::File& source, const juce::File& target)
{
    return ::link (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool isInGroup (gid_t group)
{
    if (::getegid() == group)
        return true;

    const auto count = ::getgroups (0, nullptr);

    if (count <= 0)
        return false;

    std::vector<gid_t> groups ((size_t) count);
    const auto found = ::getgroups (count, groups.data());

    return found > 0 && std::find (groups.begin(), groups.begin() + found, group) != groups.begin() + found;
}

// The permission bits as they read, not as a privileged process is let off
// them. A file its owner may not write was made read-only by the user, for
// everyone; otherwise the bits of the one class this process falls in decide,
// as they do for anyone without privilege (the owner's bits for the owner,
// even where group or others may write).
bool modeLetsThisProcessWrite (const struct stat& info)
{
    if ((info.st_mode & S_IWUSR) == 0)
        return false;

    if (info.st_uid == ::geteuid())
        return true;

    if (isInGroup (info.st_gid))
        return (info.st_mode & S_IWGRP) != 0;

    return (info.st_mode & S_IWOTH) != 0;
}

// The file a path names, through any links; false when there is none.
bool resolveLinks (const juce::File& file, juce::File& target)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return false;

    target = juce::File (juce::String::fromUTF8 (resolved));
    ::free (resolved);
    return true;
}

// True for a folder in which this process may create, replace and remove
// files: the same rule as for a file, so a folder the user made read-only
// stays so whoever runs the host. A file is replaced through a temporary
// file and a rename in its folder, so this decides every write.
bool folderLetsThisProcessWrite (const juce::File& folder)
{
    struct stat info;
    const auto path = folder.getFullPathName().toRawUTF8();

    return ::stat (path, &info) == 0 && S_ISDIR (info.st_mode) && modeLetsThisProcessWrite (info)
           && ::access (path, W_OK | X_OK) == 0;
}

// True for a regular file this process may replace; info is its status.
bool mayReplace (const juce::File& target, struct stat& info)
{
    const auto path = target.getFullPathName().toRawUTF8();

    return ::stat (path, &info) == 0 && S_ISREG (info.st_mode) && modeLetsThisProcessWrite (info)
           && ::access (path, W_OK) == 0 && folderLetsThisProcessWrite (target.getParentDirectory());
}

// Gives the replacement the file's owner and mode. Only a privileged process
// may hand a file to another user; anyone else's replacement of a file others
// may write becomes its own.
bool takeOwnerAndMode (const juce::File& scratch, const struct stat& info)
{
    const auto path = scratch.getFullPathName().toRawUTF8();

    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
        juce::ignoreUnused (::chown (path, info.st_uid, info.st_gid));

    return ::chmod (path, info.st_mode & 07777) == 0;
}

// Writes the data into the hidden temporary file, which is named the way the
// framework names its own, so a listing clears it away should this process
// die before it is gone.
bool writeScratch (const juce::File& scratch, const juce::MemoryBlock& data)
{
    juce::FileOutputStream out (scratch);

    if (out.failedToOpen() || ! out.write (data.getData(), data.getSize()))
        return false;

    out.flush();
    return ! out.getStatus().failed();
}
} // namespace

bool isReadOnlyPresetFile (const juce::File& file)
{
    juce::File target;
    struct stat info;

    return file != juce::File() && resolveLinks (file, target) && ! mayReplace (target, info);
}

bool writePresetFile (const juce::File& file, const juce::MemoryBlock& data, int lockWaitMs)
{
    if (data.isEmpty() || file == juce::File())
        return false;

    // A link stays a link: the file it points to is the one replaced. A new
    // file (or a link to nothing) is written where the path says.
    juce::File target;
    struct stat info;
    const auto exists = resolveLinks (file, target);

    if (! exists)
    {
        target = file;

        if (! folderLetsThisProcessWrite (target.getParentDirectory()))
            return false;
    }
    else if (! mayReplace (target, info))
    {
        return false;
    }

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto& scratch = temporary.getFile();

    if (! writeScratch (scratch, data))
        return false;

    if (exists && ! takeOwnerAndMode (scratch, info))
        return false;

    PresetLockWait wait (lockWaitMs);
    const PresetFolderLock lock (target.getParentDirectory(), wait);

    return lock.mayWrite() && renameOver (scratch, target);
}

bool replacePresetFileIfUnchanged (const juce::File& file, const juce::MemoryBlock& expected,
                                   const juce::MemoryBlock& replacement, PresetLockWait& wait)
{
    if (replacement.isEmpty() || file == juce::File())
        return false;

    // A link stays a link: the file it points to is the one replaced.
    juce::File target;
    struct stat info;

    // A read-only preset, or one in a read-only folder, is left as it is:
    // replacing it through its folder would override that choice.
    if (! resolveLinks (file, target) || ! mayReplace (target, info))
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto& scratch = temporary.getFile();

    if (! writeScratch (scratch, replacement))
        return false;

    if (! takeOwnerAndMode (scratch, info))
        return false;

    // No save of this plug-in and no other pass lands from the check to the
    // end of the exchange: they wait for this lock.
    const PresetFolderLock lock (target.getParentDirectory(), wait);

    if (! lock.mayWrite())
        return false;

    // Another program may have saved over the file since it was read; its
    // save is newer than anything this pass would write.
    if (! holds (target, expected))
        return false;

    presetwrites::notify (presetwrites::Step::checked, target);

    FileIdentity placed;
    bool unsupported = false;

    if (! identify (scratch, placed))
        return false;

    // Without the exchange, what the rename replaces cannot be looked at
    // afterwards: only the check above guards a save of a program that does
    // not take the lock.
    if (! exchangeFiles (scratch, target, unsupported))
        return unsupported && renameOver (scratch, target);

    presetwrites::notify (presetwrites::Step::exchanged, target);

    // The file swapped out is what the target held at the moment of the
    // swap: when it is not what was read, a program that does not take the
    // lock saved in between, and its save goes back in place. A further save
    // of such a program may land over the rewritten file while that happens;
    // whatever comes out that is not the file just put in is such a newer
    // save, and goes back in turn. Every writer of this plug-in holds the
    // lock for its exchanges, so nothing that comes out is another pass's
    // rewrite.
    if (holds (scratch, expected))
        return true;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        FileIdentity putBack;

        if (! identify (scratch, putBack) || ! exchangeFiles (scratch, target, unsupported))
            return false;

        FileIdentity cameOut;

        if (! identify (scratch, cameOut) || cameOut == placed)
            return false;

        placed = putBack;
    }

    return false;
}
#else
namespace
{
bool folderLetsThisProcessWrite (const juce::File& folder)
{
    return folder.isDirectory() && folder.hasWriteAccess();
}

// The folder's lock is never refused here, so nothing calls for this.
bool placeIfAbsent (const juce::File&, const juce::File&)
{
    return false;
}
} // namespace

bool isReadOnlyPresetFile (const juce::File& file)
{
    return file != juce::File() && file.exists() && ! file.hasWriteAccess();
}

bool writePresetFile (const juce::File& file, const juce::MemoryBlock& data, int lockWaitMs)
{
    if (data.isEmpty() || file == juce::File() || isReadOnlyPresetFile (file))
        return false;

    PresetLockWait wait (lockWaitMs);
    const PresetFolderLock lock (file.getParentDirectory(), wait);

    return lock.mayWrite() && file.replaceWithData (data.getData(), data.getSize());
}

bool replacePresetFileIfUnchanged (const juce::File& file, const juce::MemoryBlock& expected,
                                   const juce::MemoryBlock& replacement, PresetLockWait& wait)
{
    juce::MemoryBlock current;

    if (replacement.isEmpty() || file == juce::File() || file.isSymbolicLink() || ! file.hasWriteAccess())
        return false;

    const PresetFolderLock lock (file.getParentDirectory(), wait);

    if (! lock.mayWrite() || ! readPresetFile (file, current) || current != expected)
        return false;

    return file.replaceWithData (replacement.getData(), replacement.getSize());
}
#endif

//==============================================================================
juce::String presetFileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

bool isInterruptedWriteLeftover (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWithIgnoreCase (presetExtension))
        return false;

    const auto middle = fileName.substring (1, fileName.length() - presetExtension.length());
    const auto marker = middle.lastIndexOf ("_temp");

    return marker >= 0 && isTemporaryNumber (middle.substring (marker + 5));
}

juce::File getPresetFolder()
{
    const auto base = platform::getSharedDocumentsFolder();

    // Without a documents folder there is no preset folder: a path on an
    // empty base would land in the root of the file system.
    if (base == juce::File())
        return {};

    return base.getChildFile ("Varnel Kestrin/" + productName + "/Presets");
}

juce::StringArray listPresetFiles (const juce::File& folder)
{
    // A folder the user made read-only keeps its leftovers too.
    if (folderLetsThisProcessWrite (folder))
        for (const auto& file : findPresetFiles (folder))
            if (isInterruptedWriteLeftover (file.getFileName()) && isStaleLeftover (file))
                file.deleteFile();

    // Hidden files, the framework's writes in progress among them, belong to
    // someone else: they are neither listed nor, through the list, rewritten.
    juce::StringArray list;

    for (const auto& file : findPresetFiles (folder))
        if (! file.getFileName().startsWithChar ('.'))
            list.add (file.getFullPathName());

    return list;
}

namespace
{
// The folder itself when it exists, otherwise the closest folder above it
// that does: the one a new folder would be made in.
juce::File nearestExistingFolder (juce::File folder)
{
    while (! folder.isDirectory() && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();

    return folder;
}
} // namespace

juce::StringArray ensureDefaultPreset (juce::StringArray list, juce::AudioProcessor& processor)
{
    for (const auto& path : list)
        if (presetFileName (path).equalsIgnoreCase (defaultPresetFileName()))
            return list;

    const auto folder = getPresetFolder();

    if (folder == juce::File())
        return list;

    const auto file = folder.getChildFile (defaultPresetFileName());
    const auto isWritten = [&file] { return file.existsAsFile() && file.getSize() > 0; };

    // Another instance may have written the default preset since the folder
    // was listed; its file is kept. A folder the user made read-only gets no
    // new file, nor do the folders it would be made in.
    if (! isWritten() && folderLetsThisProcessWrite (nearestExistingFolder (folder)))
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        if (state.getSize() > 0 && folder.createDirectory())
        {
            juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
            bool complete = false;

            {
                juce::FileOutputStream out (temporary.getFile());
                complete = out.openedOk() && out.write (state.getData(), state.getSize());
                out.flush();
                complete = complete && ! out.getStatus().failed();
            }

            // Checked again under the folder's lock: another instance may
            // have made the file, and the user saved over it, meanwhile. An
            // instance starting never waits for the lock: while another
            // holder keeps it, the file is only made where there is none,
            // and an empty one is left for a later instance.
            PresetLockWait wait (presetPassLockWaitMs);
            const PresetFolderLock lock (folder, wait);

            if (complete && ! isWritten())
            {
                if (lock.mayWrite())
                    temporary.getFile().replaceFileIn (file);
                else
                    placeIfAbsent (temporary.getFile(), file);
            }
        }
    }

    list.add (file.getFullPathName());
    return list;
}

juce::StringArray moveDefaultPresetFirst (juce::StringArray list)
{
    for (int i = 0; i < list.size(); ++i)
    {
        if (presetFileName (list[i]).equalsIgnoreCase (defaultPresetFileName()))
        {
            if (i != 0)
            {
                const auto first = list[0];
                list.set (0, list[i]);
                list.set (i, first);
            }

            break;
        }
    }

    return list;
}

juce::StringArray sortPresetFiles (juce::StringArray list)
{
    const auto n = list.size();

    if (n <= 2)
        return list;

    // Entries 1 to n-1, each with its name key, and its rank: equal ranks for
    // names equal ignoring case.
    const auto m = n - 1;
    std::vector<std::u32string> keys;
    keys.reserve ((size_t) m);

    for (int i = 1; i < n; ++i)
        keys.push_back (presetSortKey (list[i]));

    std::vector<int> byName ((size_t) m);
    std::iota (byName.begin(), byName.end(), 0);
    std::stable_sort (byName.begin(), byName.end(), [&] (int a, int b) { return keys[(size_t) a] < keys[(size_t) b]; });

    std::vector<int> rank ((size_t) m);

    for (int i = 0, r = 0; i < m; ++i)
    {
        if (i > 0 && keys[(size_t) byName[(size_t) i]] != keys[(size_t) byName[(size_t) i - 1]])
            ++r;

        rank[(size_t) byName[(size_t) i]] = r;
    }

    const auto order = bubbleOrder (rank);

    juce::StringArray sorted;
    sorted.ensureStorageAllocated (n);
    sorted.add (list[0]);

    for (auto index : order)
        sorted.add (list[index + 1]);

    return sorted;
}

bool setPresetIndexEntries (juce::XmlElement& state, int position)
{
    bool changed = false;

    for (auto* child : state.getChildIterator())
    {
        // Saves of earlier versions wrote "7" where the passes write "7.0";
        // both read back as the same position, so neither is rewritten.
        if (extraentries::isEntry (*child, ids::presetIndex)
            && ! extraentries::holdsNumber (*child, (double) position))
        {
            extraentries::setValue (*child, presetIndexValue (position));
            changed = true;
        }
    }

    return changed;
}

bool setPresetNameEntries (juce::XmlElement& state, const juce::String& name)
{
    bool found = false, changed = false;

    for (auto* child : state.getChildIterator())
    {
        if (extraentries::isEntry (*child, ids::presetName))
        {
            found = true;
            changed = extraentries::setValueIfDifferent (*child, name) || changed;
        }
    }

    if (! found)
    {
        extraentries::append (state, ids::presetName, name);
        changed = true;
    }

    return changed;
}

juce::StringArray renumberPresetIndices (juce::StringArray list)
{
    rewritePresetFiles (list, [] (juce::XmlElement& state, int position, const juce::String&)
    {
        return setPresetIndexEntries (state, position);
    });

    return list;
}

juce::StringArray syncPresetNames (juce::StringArray list)
{
    rewritePresetFiles (list, [] (juce::XmlElement& state, int, const juce::String& path)
    {
        const auto fileName = presetFileName (path);
        const auto name = fileName.length() > presetExtensionLength ? fileName.dropLastCharacters (presetExtensionLength)
                                                                    : juce::String();
        return setPresetNameEntries (state, name);
    });

    return list;
}

juce::MemoryBlock loadPresetData (const juce::StringArray& list, int index)
{
    juce::MemoryBlock data;

    if (juce::isPositiveAndBelow (index, list.size()))
    {
        const auto file = fileForPath (list[index]);

        if (file == juce::File() || ! readPresetFile (file, data))
            data.reset();
    }

    return data;
}
