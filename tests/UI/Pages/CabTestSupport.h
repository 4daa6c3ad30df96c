#pragma once

#include "UI/CabImport/UserIrFixtures.h"
#include "UI/Support/ProcessorGuiTest.h"

#include "UI/Kit/SharedMenuPopup.h"
#include "UI/Pages/CabSelector.h"

#include <memory>

namespace vortane::uitest
{
/** The page fixture with a folder for impulse-response fixtures and a user bank at hand. */
class CabTest : public ProcessorGuiTest
{
protected:
    CabTest() { folder.createDirectory(); }

    ~CabTest() override
    {
        CabSelector::setChooserForTesting (nullptr);
        setFactoryCabNamesForTesting (std::nullopt);
        zelvox::presets::dismissTrackedCallout();
        dispatchFor (10);
        folder.deleteRecursively();
    }

    /** A bank of named one-sample impulse responses, published as the import would. */
    void publishBank (std::initializer_list<const char*> names)
    {
        AmpCore::UserIRBank::List list;

        for (auto* name : names)
        {
            AmpCore::UserIRBank::IR ir;
            ir.samples.setSize (1, 16);
            ir.samples.clear();
            ir.samples.setSample (0, 0, 0.5f);
            ir.sampleRate = 48000.0;
            ir.name = name;
            ir.path = folder.getChildFile (juce::String (name) + ".wav").getFullPathName();
            list.push_back (std::move (ir));
        }

        processor->publishUserIRBank (std::move (list));
    }

    juce::File addWav (const juce::String& name, irfixtures::WavSpec spec = {})
    {
        return irfixtures::writeFile (folder, name, irfixtures::makeWav (spec));
    }

    /** Runs the message loop until the selector's import has delivered its result. */
    static bool waitForImport (CabSelector& selector, int timeoutMs = 5000)
    {
        for (int waited = 0; waited < timeoutMs && selector.isImportRunning(); waited += 5)
            dispatchFor (5);

        dispatchFor (5);
        return ! selector.isImportRunning();
    }

    size_t heldImportWorkers() const
    {
        auto workers = processor->getImportWorkers().lock();
        return workers != nullptr ? workers->size() : 0;
    }

    juce::File folder = juce::File::createTempFile ("cab-page");
};
} // namespace vortane::uitest
