// Draws every embedded picture of the editor and writes them as PNG files.
//
//   q718_artwork --out <folder> [--only <file name>]...
//
// The build runs it before the pictures are compiled into the plug-in.

#include "Catalogue.h"
#include "resources/ArtworkCatalogue.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>

int main (int argc, char** argv)
{
    // Starts the GUI side of the framework for the whole run; fonts and image encoding rely on it
    // being active.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::File outFolder;
    juce::StringArray only;
    bool list = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // --out and --only each consume the next argument. A flag with no value after it falls
        // through to the usage message.
        if (arg == "--out" && i + 1 < argc)
            outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only.add (argv[++i]);
        else if (arg == "--list")
            list = true;
        else
        {
            // Any unknown argument or a flag missing its value stops the run with exit code 2
            // before anything is drawn.
            std::cerr << "usage: q718_artwork --out <folder> [--only <file name>]... | --list\n";
            return 2;
        }
    }

    // Control pictures come first, then panel pictures; this order is the order of --list output
    // and of the writing loop.
    auto entries = art::controlPictures();
    for (auto& e : art::panelPictures())
        entries.push_back (std::move (e));

    // The generator draws exactly the pictures of the artwork catalogue, at
    // its sizes and cell counts; the build embeds what the catalogue lists.
    int mismatches = 0;
    // Each catalogue picture must have a painter with the same file name, width, height and cell
    // count. All mismatches are reported before the run fails, not just the first.
    for (const auto& picture : artwork::catalogue)
    {
        const auto painter = std::find_if (entries.begin(), entries.end(),
                                           [&] (const art::Entry& e) { return e.fileName == picture.fileName; });
        if (painter == entries.end())
        {
            std::cerr << "q718_artwork: no painter for " << picture.fileName << "\n";
            ++mismatches;
        }
        else if (painter->width != picture.width || painter->height != picture.height || painter->cells != picture.cells)
        {
            std::cerr << "q718_artwork: " << picture.fileName << " is drawn " << painter->width << "x" << painter->height
                      << " in " << painter->cells << " cells, the catalogue says " << picture.width << "x"
                      << picture.height << " in " << picture.cells << "\n";
            ++mismatches;
        }
    }
    for (const auto& e : entries)
    {
        // The reverse check: the catalogue is looked up by resource name, the file name with every
        // '.' turned into '_', so BTN_filter_HI_12.5K.png is looked up as BTN_filter_HI_12_5K_png.
        if (artwork::find (e.fileName.replaceCharacter ('.', '_').toStdString()) == nullptr)
        {
            std::cerr << "q718_artwork: " << e.fileName << " is not in the artwork catalogue\n";
            ++mismatches;
        }
    }
    // Any mismatch fails with code 1 before --list or writing runs, so no picture is written while
    // the two lists disagree.
    if (mismatches > 0)
        return 1;

    // --list needs no output folder; it prints each picture's name, size and cell count, then
    // exits.
    if (list)
    {
        for (auto& e : entries)
            std::cout << e.fileName << " " << e.width << "x" << e.height << " " << e.cells << "\n";
        return 0;
    }

    // A default File means --out was never given; createDirectory also succeeds when the folder
    // already exists.
    if (outFolder == juce::File() || ! outFolder.createDirectory())
    {
        std::cerr << "q718_artwork: no writable output folder given\n";
        return 2;
    }

    const auto start = juce::Time::getMillisecondCounterHiRes();
    int64_t totalBytes = 0;
    for (auto& e : entries)
    {
        // With one or more --only names, every other picture is skipped; without them all pictures
        // are written.
        if (! only.isEmpty() && ! only.contains (e.fileName))
            continue;

        // render splits the height into equal cells by integer division, so the height must be an
        // exact multiple of the cell count.
        jassert (e.height % e.cells == 0);
        const auto image = art::render (e);
        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (image, png))
        {
            std::cerr << "q718_artwork: cannot encode " << e.fileName << "\n";
            return 1;
        }
        const auto file = outFolder.getChildFile (e.fileName);
        // Only replace a file whose bytes change, so that an unchanged picture
        // does not make the build recompile its embedding.
        if (! (file.existsAsFile() && file.getSize() == (juce::int64) png.getDataSize()
               && juce::MemoryBlock (png.getData(), png.getDataSize()) == [&] { juce::MemoryBlock m; file.loadFileAsData (m); return m; }()))
        {
            if (! file.replaceWithData (png.getData(), png.getDataSize()))
            {
                std::cerr << "q718_artwork: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }
        else
        {
            // An unchanged file is not rewritten but its modification time is set to now.
            file.setLastModificationTime (juce::Time::getCurrentTime());
        }
        // Only pictures processed in this run count towards the total; pictures skipped by --only
        // add nothing.
        totalBytes += (int64_t) png.getDataSize();
    }

    std::cout << "q718_artwork: " << entries.size() << " pictures, " << totalBytes / 1024 << " KiB, "
              << juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - start) << " ms\n";
    return 0;
}
