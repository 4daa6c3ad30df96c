#include "Presets/PresetFolders.h"
#include "UI/PresetBrowser/PresetBrowserController.h"

// The controller's save, overwrite and delete flows. Nothing changes until the provider has
// succeeded; cancelling any dialog leaves everything as it was.
namespace zelvox::presets
{
namespace
{
/** The callbacks of one dialog share a single use: the first to run acts, and every later call of
    any of them does nothing. A double click or a repeated Return on a dialog button would otherwise
    run its action twice ("Delete Failed" after a successful delete, an overwrite prompt for the
    file just saved). */
class SingleUse
{
public:
    std::function<void()> operator() (std::function<void()> action) const
    {
        return [used = used, action = std::move (action)]
        {
            if (std::exchange (*used, true))
                return;

            if (action != nullptr)
                action();
        };
    }

    std::function<void (const juce::String&)> withText (std::function<void (const juce::String&)> action) const
    {
        return [used = used, action = std::move (action)] (const juce::String& text)
        {
            if (std::exchange (*used, true))
                return;

            if (action != nullptr)
                action (text);
        };
    }

private:
    std::shared_ptr<bool> used = std::make_shared<bool> (false);
};

juce::String nameOf (const juce::String& id, const juce::String& separator)
{
    juce::String bank, name;
    return splitPresetId (id, separator, bank, name) ? name : id.trim();
}
} // namespace

void Controller::beginSave()
{
    juce::String initial = "My Preset";

    if (currentId.trim().isNotEmpty() && !currentId.equalsIgnoreCase (factoryDefaultId))
        initial = nameOf (currentId, config.separator);

    const SingleUse once;
    const juce::WeakReference<Controller> self (this);

    dialogs->showNamePrompt ("Save Preset", "Enter a name for the new preset", initial,
                             once.withText (
                                 [self] (const juce::String& text)
                                 {
                                     if (auto* controller = self.get())
                                         controller->saveWithName (text);
                                 }),
                             once ({}));
}

void Controller::saveWithName (const juce::String& typed)
{
    auto name = sanitisePresetName (typed);

    if (name.isEmpty())
    {
        dialogs->showMessage ("Invalid Name", "Enter a preset name to continue.", {}, "OK");
        return;
    }

    auto id = juce::String (userBankName) + "/" + name;
    const auto file = provider.getPresetFile (id);

    if (!file.existsAsFile())
    {
        commitSave ({id, file}, false);
        return;
    }

    // A preset whose name differs only in letter case is this one: it is overwritten under its own
    // spelling instead of getting a twin that the listing could not tell apart.
    if (const auto existing = file.getFileNameWithoutExtension(); existing != name && existing.equalsIgnoreCase (name))
    {
        name = existing;
        id = juce::String (userBankName) + "/" + name;
    }

    const SingleUse once;
    const juce::WeakReference<Controller> self (this);
    const PendingSave pending{id, file};

    dialogs->showConfirm ("Overwrite Preset", "A preset called \"" + name + "\" already exists. Overwrite it?",
                          once (
                              [self, pending]
                              {
                                  if (auto* controller = self.get())
                                      controller->commitSave (pending, true);
                              }),
                          once ({}), "OVERWRITE", "CANCEL");
}

void Controller::commitSave (const PendingSave& pending, bool overwrite)
{
    const bool saved = provider.savePreset (pending.id, overwrite) && pending.file.getFullPathName().isNotEmpty() &&
                       pending.file.existsAsFile() && pending.file.getSize() > 0;

    if (!saved)
    {
        dialogs->showMessage ("Save Failed", "We couldn't save your preset. Please try again.", {}, "OK");
        return;
    }

    refreshPresetList();
    loadPresetById (pending.id);
}

void Controller::beginDelete()
{
    const auto id = currentId;

    if (id.isEmpty())
        return;

    if (isFactory (id))
    {
        dialogs->showMessage ("Delete Preset", "Factory presets cannot be deleted.", {}, "DONE");
        return;
    }

    const SingleUse once;
    const juce::WeakReference<Controller> self (this);

    dialogs->showConfirm ("Delete Preset",
                          "Are you sure you want to permanently delete\n\"" + nameOf (id, config.separator) + "\"?",
                          once (
                              [self, id]
                              {
                                  if (auto* controller = self.get())
                                      controller->commitDelete (id);
                              }),
                          once ({}), "DELETE", "CANCEL");
}

void Controller::commitDelete (const juce::String& id)
{
    if (!provider.deletePreset (id))
    {
        dialogs->showMessage ("Delete Failed", "We couldn't delete this preset. Please try again.", {}, "OK");
        return;
    }

    refreshPresetList();
    loadPresetById (factoryDefaultId);
}
} // namespace zelvox::presets
