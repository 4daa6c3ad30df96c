#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zelvox::ui
{
/** A transparent full-editor layer that dims what lies below with a black backdrop and fades its
    content in and out over 250 ms. Of several open hosts (siblings) exactly one paints the
    backdrop, handed on as dialogs open and close, so the darkness never flashes or doubles.
    Message thread only; the timer runs only during fades. */
class ModalTransitionHost : public juce::Component, protected juce::Timer
{
public:
    ModalTransitionHost();
    ~ModalTransitionHost() override;

    /** Starts the fade-in; call once, after the host is in its parent and laid out. */
    void beginShow();

    /** Starts the fade-out; `onDone` runs once when it ends. Later calls are ignored. */
    void dismiss (std::function<void()> onDone);

    bool isDismissing() const noexcept { return dismissing; }
    bool ownsTheBackdrop() const noexcept { return ownsBackdrop; }
    float getBackdropLevel() const noexcept { return backdropLevel; }
    juce::Component& getContentLayer() noexcept { return *contentLayer; }

    /** The backdrop's black alpha byte at a level: level x 0.55, rounded. */
    static juce::uint8 backdropAlphaFor (float level);

    static constexpr double fadeMs = 250.0;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    std::unique_ptr<juce::Component> contentLayer;
    std::function<void()> onDismissed;
    double fadeStartMs = 0;
    float startAlpha = 0, fromLevel = 0, backdropLevel = 0;
    bool dismissing = false;
    bool ownsBackdrop = true;
};

/** The editor's dialog host: owns one content (a ZelVorModalContent), centres it, and maps Escape and
    Return onto it. Other keys go on up to the editor. */
class DialogHost : public ModalTransitionHost
{
public:
    DialogHost (std::unique_ptr<juce::Component> content, std::function<void()> requestClose);
    ~DialogHost() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    const std::function<void()>& getRequestClose() const noexcept { return requestClose; }

    /** Replaces the content (the previous one is deleted) and adds it, visible, to the content layer. */
    void setContent (std::unique_ptr<juce::Component> newContent);

    /** Replaces the close request; an empty one makes later requests from the content do nothing. */
    void setRequestClose (std::function<void()> newRequestClose) { requestClose = std::move (newRequestClose); }

    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    std::unique_ptr<juce::Component> content;
    std::function<void()> requestClose;
};

/** An invisible full-editor layer under a panel: a click anywhere on it runs `onClick` (the panel
    closes) and goes no further. */
class OverlayClickCatcher : public juce::Component
{
public:
    explicit OverlayClickCatcher (std::function<void()> onClick);
    void mouseDown (const juce::MouseEvent&) override;

private:
    std::function<void()> onClick;
};
} // namespace zelvox::ui
