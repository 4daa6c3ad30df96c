/*
 * Decides where recordings go and whether to ask the player, with the settings as the only state.
 * shouldPromptAtStart() tells whether to ask, prepareChooserStart() gives the chooser its folder,
 * and acceptChoice() stores the answer that getFolder() reads later.
 */
#include "Standalone/RecordingsFolder.h"

namespace juce::vortane_standalone
{
juce::File RecordingsFolder::getDefaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VORTANE").getChildFile ("Recordings");
}

juce::File RecordingsFolder::getFolder (juce::PropertySet* settings)
{
    if (settings == nullptr)
        return {};

    const auto path = settings->getValue (pathKey);
    // A relative path counts as nothing stored, since juce::File expects an absolute one.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool RecordingsFolder::hasValidFolder (juce::PropertySet* settings)
{
    const auto folder = getFolder (settings);
    return folder.getFullPathName().isNotEmpty() && folder.isDirectory();
}

bool RecordingsFolder::shouldPromptAtStart (juce::PropertySet* settings)
{
    // Once the flag is set, a stored folder that has vanished does not bring the question back;
    // without settings the answer is always true.
    return ! hasValidFolder (settings) && (settings == nullptr || ! settings->getBoolValue (promptedKey, false));
}

juce::File RecordingsFolder::prepareChooserStart (juce::PropertySet* settings)
{
    auto start = getFolder (settings);

    if (start.getFullPathName().isEmpty())
        start = getDefaultFolder();

    if (! start.exists())
        start.createDirectory();

    return start;
}

bool RecordingsFolder::acceptChoice (juce::PropertySet* settings, const juce::File& chosen)
{
    if (settings != nullptr)
        settings->setValue (promptedKey, true);

    if (chosen.getFullPathName().isEmpty())
        return false;

    if (! chosen.exists())
        chosen.createDirectory();

    // Testing the directory itself covers a failed creation as well as a plain file at that path.
    if (settings == nullptr || ! chosen.isDirectory())
        return false;

    settings->setValue (pathKey, chosen.getFullPathName());
    return true;
}
} // namespace juce::vortane_standalone
