/*
 * Keeps the current preset id and its modified marker, and changes them after a successful load or
 * when told what the processor holds. Stepping picks a neighbour from the last scan and goes
 * through loadPresetById(), so hooks, failure message and flash are the same for both. Changes of
 * the id, the marker or the list end in updateDisplayedName(), which sends the text to the view.
 */
#include "UI/PresetBrowser/PresetBrowserController.h"

#include "Presets/PresetFolders.h"

namespace zelvox::presets
{
Controller::Controller (Provider& p, View& v, Dialogs& d, const Style& s, const Config& c) :
    provider (p), view (&v), dialogs (&d), style (s), config (c)
{
    // Already calls the provider and the view, so both must be usable before this constructor
    // runs.
    refreshPresetList();
}

Controller::Controller (Provider& p, View& v, Dialogs& d) : Controller (p, v, d, Style(), Config()) {}

void Controller::setCallbacks (const Callbacks& newCallbacks)
{
    callbacks = newCallbacks;
}

void Controller::loadPresetById (const juce::String& requestedId)
{
    const auto id = requestedId.trim();

    if (id.isEmpty())
        return;

    // Checked before the hook, so onBeforeLoad never runs for a missing file. A load that fails
    // later has run onBeforeLoad but gets no onAfterLoad.
    if (!presetFileExists (id))
    {
        showLoadFailure();
        return;
    }

    if (callbacks.onBeforeLoad != nullptr)
        callbacks.onBeforeLoad (id);

    if (!provider.loadPreset (id))
    {
        showLoadFailure();
        return;
    }

    // The state is updated before the flash and onAfterLoad, so hooks that query the controller
    // see the new preset.
    currentId = id;
    modified = false;
    updateDisplayedName();
    flashBar();

    if (callbacks.onAfterLoad != nullptr)
        callbacks.onAfterLoad (id);
}

void Controller::showLoadFailure()
{
    dialogs->showMessage ("Preset not loaded", "We couldn't load this preset. Please try again.", {}, "OK");
}

void Controller::selectNextPreset()
{
    step (+1);
}

void Controller::selectPreviousPreset()
{
    step (-1);
}

void Controller::step (int direction)
{
    const auto& navigation = listing.navigation;

    if (navigation.empty())
        return;

    const auto count = (int) navigation.size();
    // A current id that is not in the list counts as the first entry: next then loads the second,
    // previous the last.
    int index = 0;

    for (int i = 0; i < count; ++i)
    {
        if (navigation[(size_t) i].id.equalsIgnoreCase (currentId))
        {
            index = i;
            break;
        }
    }

    // A copy: a hook run by the load may rescan and replace the list.
    const auto id = navigation[(size_t) ((count + direction + index) % count)].id;
    loadPresetById (id);
}

void Controller::refreshPresetList()
{
    // Scanned first, because the displayed name is looked up in the new navigation list.
    rescanPresets();
    updateDisplayedName();
}

void Controller::rescanPresets()
{
    listing = listPresets (provider, config);
}

void Controller::setCurrentPreset (const juce::String& id, bool isModified)
{
    currentId = id.trim();
    modified = isModified;
    updateDisplayedName();
}

void Controller::updateDisplayedName()
{
    const auto name = displayNameForId (currentId, listing.navigation, config.separator);
    view->showPresetName (modified ? name + " *" : name, currentId);
}

void Controller::flashBar()
{
    // The hook replaces the built-in flash only if the view also supplies a bar component.
    if (callbacks.onFlash != nullptr)
    {
        if (auto* bar = view->getBarComponent())
        {
            callbacks.onFlash (*bar);
            return;
        }
    }

    view->startLoadFlash();
}

bool Controller::presetFileExists (const juce::String& id)
{
    const auto file = provider.getPresetFile (id);
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

bool Controller::isFactory (const juce::String& id)
{
    return isFactoryId (provider, config, id);
}

std::vector<PresetPopupRow> Controller::buildPopupRows() const
{
    // The qualifier is needed: inside the class the plain name finds this method, not the free
    // function.
    return presets::buildPopupRows (listing, currentId, config, callbacks.onSelectUserIRs != nullptr,
                                    callbacks.onReloadDefaultIRs != nullptr);
}
} // namespace zelvox::presets
