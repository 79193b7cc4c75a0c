#pragma once

// Temporary folders and files whose names no other process can take at the
// same moment. Test programs run side by side (ctest -j, several checkouts
// and builds on one machine, fuzz workers), and a name found by "the first
// name not taken yet" can be found by two of them at once: then one deletes
// the folder the other is still using, and that one's preset files vanish
// or appear under its feet. mkdtemp and mkstemp create the entry atomically.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace testsupport
{
namespace detail
{
    inline std::string pattern (const juce::String& prefix)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile (prefix + "-XXXXXX")
            .getFullPathName()
            .toStdString();
    }
} // namespace detail

// A new, empty folder under the temporary folder, its name starting with prefix.
inline juce::File makeUniqueTemporaryFolder (const juce::String& prefix)
{
    auto path = detail::pattern (prefix);

    if (mkdtemp (path.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder from " + path);

    return juce::File (path);
}

// A new, empty file under the temporary folder, its name starting with prefix.
inline juce::File makeUniqueTemporaryFile (const juce::String& prefix)
{
    auto path = detail::pattern (prefix);
    const auto descriptor = mkstemp (path.data());

    if (descriptor < 0)
        throw std::runtime_error ("cannot create a temporary file from " + path);

    close (descriptor);
    return juce::File (path);
}

// Points the user's home, configuration and documents folders at a new
// temporary folder, so that nothing a test does reaches the real ones.
// Call it before the framework starts; delete the folder at the end.
inline juce::File useTemporaryHome()
{
    const auto home = makeUniqueTemporaryFolder ("q718-test-home");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    return home;
}
} // namespace testsupport
