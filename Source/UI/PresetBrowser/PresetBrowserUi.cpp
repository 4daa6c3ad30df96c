/*
 * Puts a controller's logic on screen. One Ui object serves as both its view and its dialogs, and
 * owns the bar, the flash overlay and the parent's look and feel. showPopup fills a call-out with
 * rows and hands it to JUCE, which owns it from then on; the Ui keeps just a safe pointer and
 * polls it with a timer to learn when the box has gone. closePopup takes the shorter way: it stops
 * the polling, dismisses the box itself and blocks reopening for a moment. A controller built
 * without a parent has no Ui, so the methods here test for null first.
 */
#include "UI/Kit/KitSeams.h"
#include "UI/Kit/SharedMenuPopup.h"
#include "UI/Kit/ZelGlobalLNF.h"
#include "UI/PresetBrowser/PresetBar.h"
#include "UI/PresetBrowser/PresetBrowserController.h"
#include "UI/PresetBrowser/PresetDialogs.h"
#include "UI/PresetBrowser/PresetPopup.h"

// The controller's on-screen half: the bar it owns, the dialogs over its parent and the popup.
namespace zelvox::presets
{
namespace
{
// The popup's disappearance is noticed by polling, so onPopupClosed can come about this much later
// than the closing itself.
constexpr int popupWatchMs = 33;
constexpr int popupFadeInMs = 150;
constexpr int popupGapBelowBar = 6;
} // namespace

/** What a controller built over a parent owns besides its logic. */
struct Controller::Ui : public Controller::View, public Controller::Dialogs, private juce::Timer
{
    Ui (Controller& c, juce::Component& p) : controller (c), parent (p) {}

    // View
    void showPresetName (const juce::String& text, const juce::String& tooltip) override
    {
        auto& display = bar->getDisplayButton();
        display.setLabel (text);
        display.setTooltip (tooltip);
        display.repaint();
    }

    void startLoadFlash() override
    {
        if (auto* overlay = flashOverlay.getComponent())
            overlay->start (controller.style);
    }

    juce::Component* getBarComponent() override { return bar.get(); }

    // Dialogs
    void showNamePrompt (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         std::function<void (const juce::String&)> onConfirm, std::function<void()> onCancel) override
    {
        showPresetNamePrompt (parent, title, message, initialText, std::move (onConfirm), std::move (onCancel));
    }

    void showConfirm (const juce::String& title, const juce::String& message, std::function<void()> onConfirm,
                      std::function<void()> onCancel, const juce::String& confirmText,
                      const juce::String& cancelText) override
    {
        showPresetConfirm (parent, title, message, std::move (onConfirm), std::move (onCancel), confirmText,
                           cancelText);
    }

    void showMessage (const juce::String& title, const juce::String& message, std::function<void()> onOk,
                      const juce::String& buttonText) override
    {
        showPresetMessage (parent, title, message, std::move (onOk), buttonText);
    }

    /** Notices a call-out that closed by itself (a click outside, Escape, a chosen row). */
    void timerCallback() override
    {
        if (popupCallOut != nullptr)
            return;

        // Stopped before the callback, so one closing is reported once and a popup opened by the
        // callback can start the timer afresh.
        stopTimer();

        if (controller.callbacks.onPopupClosed != nullptr)
            controller.callbacks.onPopupClosed();
    }

    void dismissCallOut()
    {
        // The pointer is cleared before the box is touched, so from here on the popup counts as
        // closed even though JUCE deletes the box later.
        auto* box = popupCallOut.getComponent();
        popupCallOut = nullptr;

        if (box == nullptr)
            return;

        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, false);
        // The box may outlive this call, so it lets go of its look and feel now.
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }

    juce::Rectangle<int> barBoundsInParent() const
    {
        // The bar's bounds are relative to its own parent, while the call-out is placed in the
        // controller's parent. The two agree until the bar is moved into another component.
        return parent.getLocalArea (bar->getParentComponent(), bar->getBounds());
    }

    Controller& controller;
    juce::Component& parent;
    std::unique_ptr<ZelGlobalLNF> lookAndFeel;
    std::unique_ptr<Bar> bar;
    std::unique_ptr<FlashOverlay> flashOverlayOwner;
    juce::Component::SafePointer<FlashOverlay> flashOverlay;
    // Not owned. It turns null by itself when JUCE deletes the box, which is the sign
    // timerCallback waits for.
    juce::Component::SafePointer<juce::CallOutBox> popupCallOut;
    // A nowMs() time; showPopup ignores requests made before it.
    juce::uint32 reopenGuardUntil = 0;

    using juce::Timer::startTimer;
    using juce::Timer::stopTimer;
};

void Controller::UiDeleter::operator() (Ui* u) const
{
    // Ui is a complete type here, so delete runs its destructor and releases what it owns.
    delete u;
}

Controller::Controller (Provider& p, juce::Component& parent) : Controller (p, parent, Style(), Config()) {}

Controller::Controller (Provider& p, juce::Component& parent, const Style& s, const Config& c) :
    provider (p), ui (new Ui (*this, parent)), style (s), config (c)
{
    view = ui.get();
    dialogs = ui.get();

    ui->lookAndFeel = std::make_unique<ZelGlobalLNF>();

    if (&parent.getLookAndFeel() != ui->lookAndFeel.get())
        parent.setLookAndFeel (ui->lookAndFeel.get());

    // The bar must exist before refreshPresetList below, since showPresetName uses it without a
    // null check.
    ui->bar = std::make_unique<Bar> (*this);
    ui->bar->setStyle (style);
    parent.addAndMakeVisible (*ui->bar);

    ui->flashOverlayOwner = std::make_unique<FlashOverlay>();
    ui->flashOverlay = ui->flashOverlayOwner.get();
    // Added hidden, above the bar's own drawing; startLoadFlash sets it going.
    ui->bar->addChildComponent (*ui->flashOverlayOwner);
    ui->bar->setFlashOverlay (ui->flashOverlayOwner.get());

    refreshPresetList();
}

Controller::~Controller()
{
    if (ui == nullptr)
        return;

    // Hidden at once; JUCE deletes the box a message-loop turn later.
    if (auto* box = ui->popupCallOut.getComponent())
    {
        ui->dismissCallOut();
        box->exitModalState (0);
        box->setVisible (false);
    }

    // Cleared only if the parent still uses ours; one set by someone else in the meantime stays.
    if (&ui->parent.getLookAndFeel() == ui->lookAndFeel.get())
        ui->parent.setLookAndFeel (nullptr);

    ui->lookAndFeel.reset();
    // The bar holds a plain pointer to the overlay, so it has to forget it before the overlay is
    // destroyed.
    ui->bar->setFlashOverlay (nullptr);
    ui->flashOverlayOwner.reset();
    ui->bar.reset();
}

Controller::Bar* Controller::getBar() const noexcept
{
    return ui != nullptr ? ui->bar.get() : nullptr;
}

juce::Component& Controller::getBarComponent()
{
    if (ui != nullptr)
        return *ui->bar;

    // A controller without a parent has no bar of its own; its view's stands in.
    auto* component = view->getBarComponent();
    jassert (component != nullptr);
    // In release builds jassert does nothing, so this empty component keeps the returned reference
    // valid.
    static juce::Component none;
    return component != nullptr ? *component : none;
}

juce::CallOutBox* Controller::getPopupCallOut() const noexcept
{
    return ui != nullptr ? ui->popupCallOut.getComponent() : nullptr;
}

void Controller::closePopup()
{
    if (ui == nullptr)
        return;

    // Without this the timer would find the pointer null and report the same closing a second
    // time.
    ui->stopTimer();
    ui->dismissCallOut();
    // With reopenGuardMs at 200, closing at 1000 makes showPopup ignore requests until 1200; a
    // negative setting counts as no guard.
    ui->reopenGuardUntil = zelvox::ui::seams::nowMs() + (juce::uint32) juce::jmax (0, (int) style.reopenGuardMs);

    if (callbacks.onPopupClosed != nullptr)
        callbacks.onPopupClosed();
}

void Controller::showPopup()
{
    if (ui == nullptr || zelvox::ui::seams::nowMs() < ui->reopenGuardUntil)
        return;

    // A second request while the popup is open closes it, so one button can toggle it.
    if (ui->popupCallOut != nullptr)
    {
        closePopup();
        return;
    }

    rescanPresets();
    // The popup holds these lambdas and can outlive the controller, as the box is deleted later,
    // so each checks the weak reference before use.
    const juce::WeakReference<Controller> self (this);

    auto popup = std::make_unique<Popup> (
        *this, style, buildPopupRows(),
        [self] (const juce::String& id)
        {
            if (auto* c = self.get())
                c->loadPresetById (id);
        },
        [self]
        {
            if (auto* c = self.get())
                c->beginSave();
        },
        [self]
        {
            if (auto* c = self.get())
                c->beginDelete();
        },
        callbacks.onSelectUserIRs, callbacks.onReloadDefaultIRs);

    popup->canDeleteCurrent = !isFactory (currentId);

    const auto barArea = ui->barBoundsInParent();
    popup->setSize (barArea.getWidth(), Popup::heightForRows (style, (int) popup->getVisibleRows().size()));
    const auto size = popup->getBounds();
    // A bar at (40, 10) that is 30 high ends at 40, so the popup's corner is (40, 46).
    const juce::Point<int> topLeft (barArea.getX(), barArea.getBottom() + popupGapBelowBar);
    // Taken before the move below, which leaves `popup` empty.
    auto* popupPointer = popup.get();

    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), barArea, &ui->parent);
    box.setLookAndFeel (&getPresetPopupCalloutLookAndFeel());
    box.setArrowSize (0.0f);
    box.setSize (size.getWidth(), size.getHeight());
    popupPointer->calloutPosition = topLeft;
    popupPointer->calloutPositionValid = true;
    box.setTopLeftPosition (topLeft);

    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    // The box works out a place of its own from the target area, so ours is applied again a moment
    // later, if the box still exists.
    juce::Timer::callAfterDelay (1,
                                 [safeBox, topLeft]
                                 {
                                     if (auto* b = safeBox.getComponent())
                                         b->setTopLeftPosition (topLeft);
                                 });

    // fadeIn skips a component that is already visible at full alpha, so the alpha is zeroed
    // first.
    box.setAlpha (0.0f);
    // The click that closes the box goes no further, so it does not also press what lies beneath.
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, popupFadeInMs);

    // Must be set before the first timer tick, or timerCallback would take the new popup for a
    // closed one.
    ui->popupCallOut = &box;
    getTrackedCallout() = &box;

    if (callbacks.onPopupOpened != nullptr)
        callbacks.onPopupOpened();

    ui->startTimer (popupWatchMs);
    popupPointer->getList().grabKeyboardFocus();
}
} // namespace zelvox::presets
