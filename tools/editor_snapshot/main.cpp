/*
 * Parses the flags into Options, has the editor painted and saves the image as PNG, printing the
 * path. The exit code is 0 on success, 1 when writing fails and 2 without an output name.
 */
#include "EditorSnapshot.h"

#include <iostream>

// editor_snapshot --tab N [--tuner] [--info] --out FILE.png: paints the main editor, headless.
int main (int argc, char** argv)
{
    juce::String out;
    vortane::snapshot::Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        // A flag that needs a value is skipped when it comes last: a lone final --tab leaves the
        // tab at 1.
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--tab" && i + 1 < argc)
            options.tab = juce::String (argv[++i]).getIntValue();
        else if (arg == "--tuner")
            options.tuner = true;
        else if (arg == "--info")
            options.info = true;
    }

    if (out.isEmpty())
    {
        std::cerr << "usage: editor_snapshot --tab N [--tuner] [--info] --out FILE.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto image = vortane::snapshot::paintEditor (options);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (out);
    // FileOutputStream appends to an existing file, so an old PNG must go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
    {
        std::cerr << "editor_snapshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
