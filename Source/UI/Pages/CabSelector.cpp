/*
 * Runs one cabinet's chooser, which picks either a factory cabinet or an entry of the imported
 * user bank. In factory mode the combo box's selected id is the choice and reaches its parameter
 * through the attachment; in user mode userIndex is the choice and goes straight to the processor,
 * while the box merely shows a text. sourceMode decides which of the two paths stepping, the popup
 * and getSelectedIndex follow. An import runs from chooseUserIrs through importChosenFiles to a
 * worker thread, whose result comes back to finishUserIrImport, which publishes the bank and
 * selects from it. The look-and-feel at the end draws the box and both buttons as one strip.
 */
#include "UI/Pages/CabSelector.h"

#include "DSP/Cabinet/FactoryCabCatalogue.h"
#include "PluginProcessor.h"
#include "UI/Editor/VortaneEditor.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitSeams.h"
#include "UI/Kit/ParameterAttachments.h"
#include "UI/Kit/SharedMenuPopup.h"

#include <cwctype>

namespace
{
const juce::Colour baseColour { 0xFF383838u };
const juce::Colour hoverColour { 0xFF4C4C4Cu };
const juce::Colour pressedColour { 0xFF545454u };
constexpr float cornerSize = 12.0f;
// Equals the two phases in paintOverChildren, 50 ms of rise plus 300 ms of fall; change them
// together or the flash is cut short or lingers at zero.
constexpr juce::uint32 flashMs = 350;
const juce::Identifier hoverInstalledProperty { "zelvox_hoverFaderInstalled" };

// An engaged but empty list stands for an empty catalogue, while nullopt means that the real
// catalogue is read.
std::optional<juce::StringArray>& namesForTesting()
{
    static std::optional<juce::StringArray> names;
    return names;
}

std::function<void (CabSelector&)>& chooserForTesting()
{
    static std::function<void (CabSelector&)> chooser;
    return chooser;
}

// Called from the draw methods, so it runs on every paint; the property stored on the component
// itself makes the registration happen once.
void ensureHoverTracked (juce::Component& c)
{
    if (! c.getProperties().contains (hoverInstalledProperty))
    {
        zelvox::ui::trackHover (c, false);
        c.getProperties().set (hoverInstalledProperty, true);
    }
}

// Children count as well, because a combo box is covered by its own label, which would otherwise
// take the hover away from it.
bool isOverOrChildren (const juce::Component& c)
{
    return zelvox::ui::seams::isMouseOver (c, true);
}

bool anyButtonDown()
{
    return zelvox::ui::seams::currentModifiers().isAnyMouseButtonDown();
}
} // namespace

juce::StringArray getFactoryCabNames()
{
    juce::StringArray names;

    if (namesForTesting().has_value())
        names = *namesForTesting();
    else
        for (const auto& entry : getFactoryCabCatalogue())
            names.add (entry.name);

    // A name made of white space counts as missing too. The replacement is made in place and
    // numbered from 1, so a blank third entry becomes "Zel Cab 3" and the fourth keeps its number.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].trim().isEmpty())
            names.set (i, "Zel Cab " + juce::String (i + 1));

    return names;
}

void setFactoryCabNamesForTesting (std::optional<juce::StringArray> names)
{
    namesForTesting() = std::move (names);
}

// A run yields one space at its first character, so "  A \t B " becomes " A B " and the final trim
// leaves "A B".
juce::String collapseWhitespace (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    juce::String result;
    bool inRun = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // The three no-break spaces are listed by code point because iswspace depends on the
        // locale and commonly does not count them as white space.
        const auto space = std::iswspace ((wint_t) c) != 0 || c == 0x00A0 || c == 0x2007 || c == 0x202F;

        if (space)
        {
            if (! inRun)
                result << ' ';

            inRun = true;
        }
        else
        {
            result << juce::String::charToString (c);
            inRun = false;
        }
    }

    return result.trim();
}

//==============================================================================
CabSelector::CabSelector (VortaneAudioProcessor& p, const juce::String& indexParameterId, const juce::String&,
                          const juce::String&)
    : processor (p), parameterId (indexParameterId)
{
    cancelFlag = std::make_shared<std::atomic<bool>> (false);
    // Everything but the exact id "cab2Index" is treated as cabinet 1.
    cabNumber = parameterId == "cab2Index" ? 2 : 1;
    lookAndFeel = std::make_unique<CabSelectorLookAndFeel> (*this);

    const auto names = getFactoryCabNames();
    factoryCount = names.size();

    // Item ids equal the 1-based entry numbers, since a JUCE combo box reserves id 0 for "nothing
    // selected". The rest of the class uses the id as the cabinet number without conversion.
    for (int i = 1; i <= getFactoryCount(); ++i)
        box.addItem (factoryName (i), i);

    // Hides the text that the box's own label would draw; drawComboBox paints the text itself, and
    // both would show otherwise.
    box.setColour (juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setWantsKeyboardFocus (false);
    box.setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (box);
    zelvox::ui::trackHover (box, true);

    auto& tree = processor.getValueTreeState();

    // Must come after the items are added: the attachment maps the parameter's range onto the
    // number of items and sets the box at once.
    if (auto* parameter = tree.getParameter (parameterId))
        attachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, box, tree.undoManager);

    zelAaxAutomation::bindComponentToParameter (box, tree, parameterId);

    for (auto* button : { &prevButton, &nextButton })
    {
        button->setLookAndFeel (lookAndFeel.get());
        zelvox::ui::trackHover (*button, false);
        addAndMakeVisible (*button);
    }

    prevButton.setButtonText ("<");
    nextButton.setButtonText (">");

    // Comes after the attachment, whose first update puts a factory name in the box; when the
    // processor plays a user response, this puts the user name back.
    syncFromProcessor();

    prevButton.onClick = [this] { step (false); };
    nextButton.onClick = [this] { step (true); };
}

// The children are declared before lookAndFeel and so outlive it during member destruction, which
// is why their pointers to it are cleared here. A running import is cancelled and its thread given
// to the processor, because destroying a std::thread that is still joinable ends the program.
CabSelector::~CabSelector()
{
    zelvox::presets::dismissTrackedCallout();
    menuOpen = false;
    fileChooser.reset();
    prevButton.onClick = nullptr;
    nextButton.onClick = nullptr;

    for (juce::Component* c : { (juce::Component*) &box, (juce::Component*) &prevButton, (juce::Component*) &nextButton })
        c->setLookAndFeel (nullptr);

    cancelUserIrImport();
    attachment.reset();
}

juce::StringArray CabSelector::userNames() const
{
    return processor.getUserIRNames();
}

// The names are fetched anew on each call while factoryCount was fixed in the constructor, so the
// number is clamped to the current list. With an empty list the one entry that getFactoryCount
// still promises gets a name here.
juce::String CabSelector::factoryName (int i) const
{
    const auto names = getFactoryCabNames();

    if (names.isEmpty())
        return "Zel Cab 1";

    return names[juce::jlimit (1, names.size(), i) - 1];
}

// Reads the state from the processor into the selector. A user index inside the bank wins and is
// shown without being sent back; an index of 0 or one beyond the bank leads to the factory
// parameter.
void CabSelector::syncFromProcessor()
{
    const auto index = processor.getCabUserIRIndex (cabNumber);
    const auto names = userNames();

    if (index >= 1 && index <= names.size())
    {
        sourceMode = userMode;
        userIndex = index;
        box.setText (collapseWhitespace ("User: " + names[index - 1]), juce::dontSendNotification);
        return;
    }

    sourceMode = factoryMode;
    auto* raw = processor.getValueTreeState().getRawParameterValue (parameterId);
    auto v = raw != nullptr ? juce::roundToInt (raw->load()) : 0;

    // Cabinet 2 falls back to entry 7 and cabinet 1 to entry 1. The clamp below still applies, so
    // with a catalogue of three entries the 7 ends up as 3.
    if (v < 1 || v > getFactoryCount())
        v = cabNumber == 2 ? 7 : 1;

    // Emptying the text first drops the current selection. A combo box notifies only when its id
    // or text changes, so without this step choosing the same id again would not reach the
    // attachment.
    box.setText ({}, juce::dontSendNotification);
    box.setSelectedId (juce::jlimit (1, getFactoryCount(), v), juce::sendNotification);
}

// In factory mode an id of 0, meaning no selection, is reported as entry 1, so callers get a
// number they can use as an entry.
int CabSelector::getSelectedIndex() const
{
    if (sourceMode == userMode)
        return juce::jmax (userIndex, 1);

    return juce::jlimit (1, getFactoryCount(), box.getSelectedId());
}

juce::String CabSelector::getShownText() const
{
    const auto text = box.getText();
    return text.isNotEmpty() ? text : box.getItemText (box.getSelectedItemIndex());
}

// The processor leaves the user response first, then the index parameter is set through the box. n
// is not clamped here; callers pass an entry number from 1 to getFactoryCount().
void CabSelector::selectFactoryCab (int n)
{
    processor.selectCabUserIr (cabNumber, 0); // both slots back to their factory cabinet, modified state kept
    sourceMode = factoryMode;
    box.setText ({}, juce::dontSendNotification);
    box.setSelectedId (n, juce::sendNotification);
}

// Only the lower end is clamped. An index beyond the bank is still sent to the processor, and the
// box then shows the general text "User cabs" instead of a name.
void CabSelector::selectUserIr (int n)
{
    sourceMode = userMode;
    userIndex = juce::jmax (n, 1);
    processor.selectCabUserIr (cabNumber, userIndex);

    const auto names = userNames();
    const auto text = userIndex <= names.size() ? "User: " + names[userIndex - 1] : juce::String ("User cabs");
    // The "User: " text matches no item, which leaves the box without a selected id; that is why
    // user mode keeps its position in userIndex.
    box.setText (collapseWhitespace (text), juce::dontSendNotification);
}

// User mode needs a bank: with none, the request ends in factory mode. Going to factory mode picks
// entry 1, not the factory cabinet chosen before.
void CabSelector::setSourceMode (int mode)
{
    const auto count = userNames().size();

    if (mode == userMode && count > 0)
    {
        userIndex = juce::jlimit (1, count, userIndex);
        selectUserIr (userIndex);
        return;
    }

    sourceMode = factoryMode;
    processor.selectCabUserIr (cabNumber, 0);
    box.setText ({}, juce::dontSendNotification);
    box.setSelectedId (1, juce::sendNotification);
}

void CabSelector::userBankReplaced()
{
    if (sourceMode == userMode)
        setSourceMode (userMode);
}

// Wraps at both ends of the current list: with four user entries, forward from 4 gives 1 and back
// from 1 gives 4. The flash starts even when an empty bank leaves nothing to step to.
void CabSelector::step (bool forward)
{
    flashClick();

    if (sourceMode == userMode)
    {
        const auto count = userNames().size();

        if (count == 0)
            return;

        // Both tests also cope with an index left above a bank that has shrunk: forward goes to 1,
        // and back moves down by one.
        if (forward)
            userIndex = userIndex < count ? userIndex + 1 : 1;
        else
            userIndex = userIndex < 2 ? count : userIndex - 1;

        selectUserIr (userIndex);
        return;
    }

    const auto n = getFactoryCount();
    const auto id = box.getSelectedId();
    const auto next = forward ? (id == n ? 1 : id + 1) : (id == 1 ? n : id - 1);
    // The clamp matters when no item is selected: stepping back from id 0 gives -1, which becomes
    // 1.
    box.setSelectedId (juce::jlimit (1, n, next), juce::sendNotification);
}

//==============================================================================
void CabSelector::flashClick()
{
    // The value 0 doubles as "no flash running", which is what isFlashActive and paintOverChildren
    // test first.
    flashStartMs = zelvox::ui::seams::nowMs();
    repaint();
}

bool CabSelector::isFlashActive (juce::uint32 nowMs) const
{
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps round
    // to zero.
    return flashStartMs != 0 && nowMs - flashStartMs < flashMs;
}

// Draws a white veil over all three children and ends the flash once its time is up. It schedules
// no further frame itself; the page repaints the selector on its ticks while isFlashActive is
// true.
void CabSelector::paintOverChildren (juce::Graphics& g)
{
    if (flashStartMs == 0)
        return;

    const auto e = zelvox::ui::seams::nowMs() - flashStartMs;

    if (e >= flashMs)
    {
        flashStartMs = 0;
        return;
    }

    const auto ms = (float) e;
    // Rises to full in 50 ms, then falls for 300 ms. At 200 ms the level is 1 - 150/300 = 0.5,
    // which gives an alpha of 0.2.
    const auto level = juce::jlimit (0.0f, 1.0f, ms < 50.0f ? ms / 50.0f : 1.0f - (ms - 50.0f) / 300.0f);
    g.setColour (juce::Colours::white.withAlpha (0.4f * level));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);
}

// The widths are fixed: 32 + 320 + 32 = 384, which is the width the page gives each selector. Just
// the height follows the component.
void CabSelector::resized()
{
    const auto h = getHeight();
    prevButton.setBounds (0, 0, 32, h);
    box.setBounds (32, 0, 320, h);
    nextButton.setBounds (352, 0, 32, h);
}

// The base class is not called, so the combo box does not start its own popup handling; the
// selector's shared popup opens instead.
void CabSelector::CabComboBox::mouseDown (const juce::MouseEvent&)
{
    selector.flashClick();
    selector.showCabMenu();
}

juce::Rectangle<int> CabSelector::popupAreaFor (juce::Rectangle<int> boxInTop, int topWidth)
{
    // A box at x 80 and 320 wide in a top 1000 wide has its centre at 240, left of 500, so the
    // area starts at 102. At x 592 the centre is 752 and the area starts at 568.
    return boxInTop.translated (boxInTop.getX() + boxInTop.getWidth() / 2 < topWidth / 2 ? 22 : -24, 0);
}

int CabSelector::popupScrollRow (bool user, int current, int selectedId, int factoryCount)
{
    // Aims one row above the current entry to leave some context: entry 11 gives 10 + 2 = 12,
    // while entries 1 and 2 both give 3, the first entry row.
    const auto rowOfCurrent = juce::jmax (current - 1, 1) + 2;

    if (user)
        return rowOfCurrent;

    return selectedId >= 1 && juce::jmin (selectedId, factoryCount) > 10 ? rowOfCurrent : 0;
}

// Builds the rows from the list of the current mode and opens the popup on the top-level
// component. Each row's action and onClose hold a SafePointer, since the popup may outlive this
// selector.
void CabSelector::showCabMenu()
{
    if (menuOpen)
        return;

    auto* top = static_cast<juce::Component*> (this);

    while (top->getParentComponent() != nullptr)
        top = top->getParentComponent();

    const auto area = popupAreaFor (top->getLocalArea (this, box.getBounds()), top->getWidth());

    const auto names = userNames();
    const auto user = sourceMode == userMode;
    const auto n = getFactoryCount();
    // The inner jmax keeps the range valid when the bank is empty, where the upper limit would
    // otherwise be 0.
    const auto current = user ? juce::jlimit (1, juce::jmax (1, names.size()), userIndex)
                              : juce::jlimit (1, n, box.getSelectedId());

    const auto scrollRow = popupScrollRow (user, current, box.getSelectedId(), n);
    juce::Component::SafePointer<CabSelector> safe (this);
    std::vector<zelvox::presets::SharedMenuPopup::Item> items;
    items.push_back ({ "Select User IRs", false, false, true, [safe] { if (safe) safe->chooseUserIrs(); } });
    items.push_back ({ "Reload Factory IRs", false, false, user, [safe] { if (safe) safe->setSourceMode (factoryMode); } });
    // Three rows precede the entries; popupScrollRow relies on that number, so a row added here
    // must be added there as well.
    items.push_back ({ "", false, true, true, nullptr });

    const auto count = user ? names.size() : n;

    for (int i = 1; i <= count; ++i)
    {
        const auto text = user ? names[i - 1] : factoryName (i);
        auto action = user ? std::function<void()> ([safe, i] { if (safe) { safe->selectUserIr (i); safe->flashClick(); } })
                           : std::function<void()> ([safe, i] { if (safe) { safe->selectFactoryCab (i); safe->flashClick(); } });
        items.push_back ({ text, i == current, false, true, std::move (action) });
    }

    zelvox::presets::SharedMenuPopup::Request request;
    request.target = top;
    request.area = area;
    request.items = std::move (items);
    request.rowHeight = 0;
    request.initialRow = scrollRow;
    request.onClose = [safe]
    {
        if (auto* s = safe.getComponent())
        {
            s->menuOpen = false;

            for (juce::Component* c : { (juce::Component*) &s->box, (juce::Component*) &s->prevButton,
                                        (juce::Component*) &s->nextButton })
                zelvox::ui::setHoverHeld (*c, false);

            s->repaint();
        }
    };

    // Set before the popup is shown, so that an onClose arriving during showFor still has the last
    // word and the menu can be opened again.
    menuOpen = true;

    // Keeps all three parts highlighted while the pointer is in the popup; onClose releases the
    // same three.
    for (juce::Component* c : { (juce::Component*) &box, (juce::Component*) &prevButton, (juce::Component*) &nextButton })
        zelvox::ui::setHoverHeld (*c, true);

    repaint();
    zelvox::presets::SharedMenuPopup::showFor (std::move (request));
}

//==============================================================================
void CabSelector::setChooserForTesting (std::function<void (CabSelector&)> chooser)
{
    chooserForTesting() = std::move (chooser);
}

void CabSelector::chooseUserIrs()
{
    cancelUserIrImport();

    if (chooserForTesting())
    {
        chooserForTesting() (*this);
        return;
    }

    // Held in a member because the dialog runs asynchronously and a FileChooser must stay alive
    // until its callback.
    fileChooser = std::make_unique<juce::FileChooser> ("Select IR files or a folder (.wav/.aif/.aiff)", juce::File(),
                                                       "*.wav;*.aif;*.aiff", true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::canSelectDirectories
                       | juce::FileBrowserComponent::canSelectMultipleItems;

    juce::Component::SafePointer<CabSelector> safe (this);
    fileChooser->launchAsync (chooserFlags, [safe] (const juce::FileChooser& chooser)
    {
        // getResults returns a copy, so importChosenFiles may destroy the chooser without losing
        // the list it is reading.
        if (auto* s = safe.getComponent())
            s->importChosenFiles (chooser.getResults());
    });
}

// Does not wait for the thread. The old flag tells it to stop and goes with it to the processor;
// only then is a fresh flag made, as a reused one would either cancel the next import at once or
// revive the old one.
void CabSelector::cancelUserIrImport()
{
    if (cancelFlag != nullptr)
        cancelFlag->store (true);

    handOverWorker();
    cancelFlag = std::make_shared<std::atomic<bool>> (false);
}

// Gives the thread to the processor to be joined there, so the message thread does not block here.
// Afterwards worker is null and isImportRunning reports false.
void CabSelector::handOverWorker()
{
    if (worker != nullptr)
        processor.adoptImportWorker (std::move (worker), cancelFlag, workerFinished);

    worker.reset();
    workerFinished.reset();
}

void CabSelector::importChosenFiles (const juce::Array<juce::File>& results)
{
    if (results.isEmpty())
    {
        fileChooser.reset();
        return;
    }

    // Must precede the request: it replaces cancelFlag, and a flag copied earlier would already be
    // set.
    cancelUserIrImport();

    UserIrImportRequest request;
    request.selector = this;
    request.chosen = results;
    request.limits = limits;
    request.cancelFlag = cancelFlag;

    auto finished = std::make_shared<std::atomic<bool>> (false);
    juce::Component::SafePointer<CabSelector> safe (this);
    // Held weakly so that a late result does not keep the processor's worker list alive. Joining
    // is attempted even if the selector is gone.
    std::weak_ptr<ImportWorkers> workers = processor.getImportWorkers();

    try
    {
        worker = startUserIrImportThread (std::move (request), finished, [safe, workers] (UserIrImportResult&& result)
        {
            if (auto* s = safe.getComponent())
                s->finishUserIrImport (std::move (result));

            if (auto w = workers.lock())
                w->joinFinished();
        });
        // Stored once the thread exists; if starting it throws, no finished flag is left without a
        // worker.
        workerFinished = std::move (finished);
    }
    catch (const std::system_error&)
    {
        // No thread: the import ends here rather than leave the selector waiting for a result.
        worker.reset();
        fileChooser.reset();
    }
}

void CabSelector::finishUserIrImport (UserIrImportResult&& result)
{
    // Whoever cancelled has already handed that thread over, and worker may belong to a newer
    // import by now, so nothing may be touched here.
    if (result.isCancelled())
        return;

    // Built before the records are moved into the processor below, while the result is still
    // whole.
    const auto message = userIrResultMessage (result, processor.getName());

    // The thread has posted its last message: it is joined as soon as this returns.
    handOverWorker();
    cancelFlag = std::make_shared<std::atomic<bool>> (false);
    fileChooser.reset();

    if (! result.records.empty())
    {
        const auto count = (int) result.records.size();
        processor.publishUserIRBank (std::move (result.records));
        processor.updateUserIrModified();
        // The bank is published first, so setSourceMode clamps and names the entry from the new
        // list. With three records a preferred index of 5 selects entry 3, and 0 selects entry 1.
        userIndex = juce::jlimit (1, juce::jmax (count, 1), result.preferredIndex);
        setSourceMode (userMode);

        if (onUserBankReplaced)
            onUserBankReplaced();
    }

    // Outside the block above, so an import that yielded no records can still tell the user why.
    if (message.isNotEmpty())
        showMessage (message);
}

// A result of 0 means no failure was pending. Otherwise the box is brought back to the processor's
// state before the message appears.
void CabSelector::checkBuild()
{
    if (processor.takeFailedCabUserIr (cabNumber) == 0)
        return;

    syncFromProcessor();
    repaint();
    showMessage (userIrFailuresMessage (1));
}

// Without an editor among its parents the selector drops the message silently.
void CabSelector::showMessage (const juce::String& message)
{
    if (auto* editor = findParentComponentOfClass<VortaneAudioProcessorEditor>())
        editor->showOk (userIrDialogTitle, message, {});
}

//==============================================================================
bool CabSelector::CabSelectorLookAndFeel::isMenuOpen() const
{
    return selector != nullptr && selector->isMenuOpen();
}

// The pressed colour overrides the hover blend, and the highlight stays up while the menu is open.
// The text is drawn here because the box's own text colour is transparent.
void CabSelector::CabSelectorLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int,
                                                        int, int, juce::ComboBox& b)
{
    ensureHoverTracked (b);
    const auto over = isOverOrChildren (b);
    const auto level = zelvox::ui::getHoverLevel (b, over || isMenuOpen());
    auto fill = baseColour.interpolatedWith (hoverColour, level);

    if (over && anyButtonDown())
        fill = pressedColour;

    g.setColour (fill);
    g.fillRect (0, 0, width, height);

    auto text = b.getText();

    if (text.isEmpty())
        text = b.getItemText (b.getSelectedItemIndex());

    g.setColour (juce::Colours::white);
    g.setFont (zelvox::ui::makeMontserratMediumFont (18.0f));
    const auto area = juce::Rectangle<int> (0, 0, width, height).reduced (10);
    g.drawText (text, area.withWidth (juce::jmax (0, area.getWidth())).withHeight (juce::jmax (0, area.getHeight())),
                juce::Justification::centredLeft, true);
}

juce::Font CabSelector::CabSelectorLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return zelvox::ui::makeMontserratMediumFont (18.0f);
}

juce::Font CabSelector::CabSelectorLookAndFeel::getPopupMenuFont()
{
    return zelvox::ui::makeMontserratMediumFont (18.0f);
}

void CabSelector::CabSelectorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b,
                                                                const juce::Colour&, bool highlighted, bool down)
{
    ensureHoverTracked (b);
    const auto text = b.getButtonText().trim();
    const auto r = b.getLocalBounds().toFloat();
    // The button's text decides its shape: "<" rounds its two left corners and ">" its two right
    // ones, so the edges that meet the box stay square. Changing the texts would lose the
    // rounding.
    const auto roundLeft = text == "<", roundRight = text == ">";

    juce::Path shape;
    shape.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cornerSize, cornerSize, roundLeft,
                               roundRight, roundLeft, roundRight);

    const auto level = zelvox::ui::getHoverLevel (b, highlighted || down || isMenuOpen());
    g.setColour (down ? pressedColour : baseColour.interpolatedWith (hoverColour, level));
    g.fillPath (shape);
}

void CabSelector::CabSelectorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    g.setColour (juce::Colours::white);
    g.setFont (getTextButtonFont (b, b.getHeight()));
    g.drawText (b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

juce::Font CabSelector::CabSelectorLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return zelvox::ui::makeMontserratMediumFont (21.0f);
}

void CabSelector::CabSelectorLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                         int height, bool isVertical, int thumbStart, int thumbSize,
                                                         bool, bool)
{
    const auto track = juce::Rectangle<int> (x, y, width, height).toFloat();
    g.setColour (baseColour);
    g.fillRoundedRectangle (track, 3.0f);

    if (thumbSize <= 0)
        return;

    // The thumb is inset by 2 px on each side, so a size of 40 draws 36 long; sizes below 4 become
    // 0 rather than negative.
    const auto extent = (float) juce::jmax (0, thumbSize - 4);
    const auto thumb = isVertical ? juce::Rectangle<float> (track.getX() + 2.0f, (float) thumbStart + 2.0f,
                                                            juce::jmax (0.0f, track.getWidth() - 4.0f), extent)
                                  : juce::Rectangle<float> ((float) thumbStart + 2.0f, track.getY() + 2.0f, extent,
                                                            juce::jmax (0.0f, track.getHeight() - 4.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (thumb, 3.0f);
}
