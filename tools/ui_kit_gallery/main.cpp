/*
 * Resolves the --out argument against the working directory and stores the painted gallery there,
 * ending with 2 when the argument is missing and 1 when the file cannot be written.
 */
#include "KitGallery.h"

#include <iostream>

// ui_kit_gallery --out FILE.png: paints the UI kit's gallery and writes it as a PNG.
int main (int argc, char** argv)
{
    juce::String out;

    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--out")
            out = argv[i + 1];

    if (out.isEmpty())
    {
        std::cerr << "usage: ui_kit_gallery --out FILE.png\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto image = vortane::gallery::paintGallery();

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (out);
    // FileOutputStream appends to an existing file, so the old picture is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
    {
        std::cerr << "ui_kit_gallery: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
