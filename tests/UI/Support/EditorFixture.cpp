/*
 * Builds and tears down the processor and editor for each editor test, and lets the test drive
 * them by hand. Parameters go through the processor's value tree, audio through processBlock, and
 * time through the fake clock. An editor exists only after openEditor, which the page accessors,
 * clearLogs and tick therefore need first.
 */
#include "UI/Support/EditorFixture.h"

namespace vortane::uitest
{
EditorTest::EditorTest()
{
    // createTempFile only picks an unused name; the directory still has to be made. The redirect
    // must be in place before the processor is built.
    scratch = juce::File::createTempFile ("editor-test");
    scratch.createDirectory();
    folder = std::make_unique<zelvox::presets::ScopedApplicationDataFolder> (scratch);
    processor = std::make_unique<VortaneAudioProcessor>();
}

EditorTest::~EditorTest()
{
    // Reverse order of creation: the editor refers to the processor, which must be gone before the
    // folder redirect ends.
    editor.reset();
    processor.reset();
    folder.reset();
    scratch.deleteRecursively();
}

VortaneAudioProcessorEditor& EditorTest::openEditor()
{
    // Without this reset the new editor would be built while the old one still existed.
    editor.reset();
    editor = std::make_unique<VortaneAudioProcessorEditor> (*processor, zelvox::editor::makeStandInEditorParts());
    return *editor;
}

template <typename StandIn, typename Page>
static StandIn& standIn (Page* page)
{
    // A null page also gives null here, so both a missing page and one of another type throw.
    auto* s = dynamic_cast<StandIn*> (page);

    if (s == nullptr)
        throw std::runtime_error ("no stand-in");

    return *s;
}

zelvox::editor::StandInPedalsPage& EditorTest::pedals()
{
    return standIn<zelvox::editor::StandInPedalsPage> (editor->getPedalsPage());
}

zelvox::editor::StandInAmpPage& EditorTest::amp()
{
    return standIn<zelvox::editor::StandInAmpPage> (editor->getAmpPage());
}

zelvox::editor::StandInCabPage& EditorTest::cab()
{
    return standIn<zelvox::editor::StandInCabPage> (editor->getCabPage());
}

zelvox::editor::StandInSfxPage& EditorTest::sfx()
{
    return standIn<zelvox::editor::StandInSfxPage> (editor->getSfxPage());
}

zelvox::editor::StandInPresetBar& EditorTest::presetBar()
{
    return standIn<zelvox::editor::StandInPresetBar> (editor->getPresetBar());
}

void EditorTest::clearLogs()
{
    amp().log.clear();
    cab().log.clear();
    sfx().log.clear();
    pedals().log.clear();
    presetBar().log.clear();
}

juce::RangedAudioParameter& EditorTest::param (const char* id)
{
    auto* p = processor->getValueTreeState().getParameter (id);

    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);

    return *p;
}

void EditorTest::set (const char* id, float realValue)
{
    auto& p = param (id);
    // Hosts work with normalised values, so the real value is mapped to 0..1 first.
    p.setValueNotifyingHost (p.convertTo0to1 (realValue));
}

float EditorTest::get (const char* id)
{
    auto& p = param (id);
    return p.convertFrom0to1 (p.getValue());
}

void EditorTest::tick (int times)
{
    for (int i = 0; i < times; ++i)
    {
        // The clock moves first, so the callback sees the new time.
        ui.advance (16);
        editor->timerCallback();
    }
}

void EditorTest::playSine (float frequencyHz, float amplitude, int blocks, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto step = juce::MathConstants<double>::twoPi * frequencyHz / sineRate;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = (float) (amplitude * std::sin (sinePhase));
            // The phase carries over between blocks and calls, so consecutive sines join without a
            // jump.
            sinePhase += step;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }

        processor->processBlock (buffer, midi);
    }
}
} // namespace vortane::uitest
