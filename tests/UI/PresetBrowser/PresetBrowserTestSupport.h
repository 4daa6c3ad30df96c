#pragma once

#include "Presets/PresetTestSupport.h"
#include "UI/PresetBrowser/PresetBrowserController.h"

#include <set>

namespace browsertest
{
using zelvox::presets::Controller;

/** The bar: what it shows and how often it flashed. */
struct FakeView : Controller::View
{
    void showPresetName (const juce::String& t, const juce::String& tip) override
    {
        text = t;
        tooltip = tip;
    }

    void startLoadFlash() override { ++flashes; }
    juce::Component* getBarComponent() override { return bar; }

    juce::String text, tooltip;
    int flashes = 0;
    juce::Component* bar = nullptr;
};

/** The three dialogs, recorded with their callbacks so that a test can press their buttons (as
    often as a double click or a repeated Return would). */
struct FakeDialogs : Controller::Dialogs
{
    struct Shown
    {
        juce::String kind, title, message, initialText, confirmText, cancelText;
        std::function<void (const juce::String&)> onText;
        std::function<void()> onConfirm, onCancel;

        void confirm (const juce::String& text = {}) const
        {
            if (onText != nullptr)
                onText (text);
            else if (onConfirm != nullptr)
                onConfirm();
        }

        void cancel() const
        {
            if (onCancel != nullptr)
                onCancel();
        }
    };

    void showNamePrompt (const juce::String& title, const juce::String& message, const juce::String& initial,
                         std::function<void (const juce::String&)> onConfirm, std::function<void()> onCancel) override
    {
        shown.push_back (
            {"prompt", title, message, initial, "SAVE", "CANCEL", std::move (onConfirm), {}, std::move (onCancel)});
    }

    void showConfirm (const juce::String& title, const juce::String& message, std::function<void()> onConfirm,
                      std::function<void()> onCancel, const juce::String& confirmText,
                      const juce::String& cancelText) override
    {
        shown.push_back (
            {"confirm", title, message, {}, confirmText, cancelText, {}, std::move (onConfirm), std::move (onCancel)});
    }

    void showMessage (const juce::String& title, const juce::String& message, std::function<void()> onOk,
                      const juce::String& buttonText) override
    {
        shown.push_back ({"message", title, message, {}, buttonText, {}, {}, std::move (onOk), {}});
    }

    /** The last dialog shown; a copy, since pressing a button may show another. */
    Shown last() const { return shown.empty() ? Shown() : shown.back(); }

    std::vector<Shown> shown;
};

/** A provider over a preset tree of the test's own, with loads that succeed, or fail for the ids
    listed, and that remember what they were asked for. Saving and deleting are not used here. */
struct TreeProvider : zelvox::presets::Provider
{
    explicit TreeProvider (const juce::File& r) : root (r) {}

    juce::File getPresetRootFolder() override { return root; }
    juce::File getPresetFile (const juce::String& id) override { return zelvox::presets::findPresetFile (root, id); }

    bool loadPreset (const juce::String& id) override
    {
        loads.add (id);
        return failingLoads.count (id) == 0;
    }

    bool savePreset (const juce::String&, bool) override { return false; }
    bool deletePreset (const juce::String&) override { return false; }
    bool isFactoryPreset (const juce::String& id) override { return zelvox::presets::isFactoryPresetId (id); }
    juce::String getLastError() const override { return {}; }

    juce::File root;
    juce::StringArray loads;
    std::set<juce::String> failingLoads;
};

/** Makes empty preset files (and folders) below a root: "Factory/Default.zel", "User/". */
inline void makeTree (const juce::File& root, std::initializer_list<const char*> paths)
{
    for (const auto* path : paths)
    {
        const auto file = root.getChildFile (path);
        ASSERT_TRUE (juce::String (path).endsWith ("/") ? file.createDirectory().wasOk() : file.create().wasOk())
            << path;
    }
}

inline juce::StringArray idsOf (const std::vector<zelvox::presets::PresetEntry>& entries)
{
    juce::StringArray ids;

    for (const auto& e : entries)
        ids.add (e.id);

    return ids;
}
} // namespace browsertest
