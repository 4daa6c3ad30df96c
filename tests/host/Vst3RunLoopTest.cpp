// Opens two instances' editors the way a Linux host does: each view's plug frame hands the view the
// host's run loop, the plug-in registers its descriptors with it, and the loop calls the plug-in back
// whenever one of them is readable. The plug-in has no other way to hear of its X events and its
// posted messages while a view is attached, so a registration lost while a view is still open
// freezes that editor.

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

#include <X11/Xlib.h>

namespace
{
using namespace Steinberg;

/** A host object that answers for its one interface. It lives on the test's stack: the plug-in
    may hold and release it, but never deletes it. */
template <typename Interface>
class HostObject : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Interface::iid) || FUnknownPrivate::iidEqual (queried, FUnknown_iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }

private:
    uint32 refs = 1;
};

//==============================================================================
/** The host's run loop. It keeps the registrations the plug-in made, and `pump` calls the handler
    of every registered descriptor that is readable, and every timer that is due. */
class HostRunLoop final : public HostObject<Linux::IRunLoop>
{
public:
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        const auto before = handlers.size();
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.handler == handler; }),
                        handlers.end());
        return handlers.size() < before ? kResultTrue : kInvalidArgument;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;

        timers.push_back ({ handler, milliseconds, juce::Time::getMillisecondCounterHiRes() + (double) milliseconds });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        const auto before = timers.size();
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; }), timers.end());
        return timers.size() < before ? kResultTrue : kInvalidArgument;
    }

    size_t registrations() const { return handlers.size() + timers.size(); }

    /** Waits up to `timeoutMs` for a registered descriptor to become readable, then calls back
        every readable one and every due timer. A callback may change the registrations. */
    void pump (int timeoutMs)
    {
        const auto snapshot = handlers;
        std::vector<pollfd> fds;

        for (const auto& h : snapshot)
            fds.push_back ({ h.fd, POLLIN, 0 });

        if (poll (fds.data(), (nfds_t) fds.size(), timeoutMs) > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP)) != 0 && isRegistered (snapshot[i]))
                    snapshot[i].handler->onFDIsSet (snapshot[i].fd);

        const auto now = juce::Time::getMillisecondCounterHiRes();

        for (const auto& t : std::vector<Timer> (timers))
        {
            const auto kept = std::find_if (timers.begin(), timers.end(), [&t] (auto& k) { return k.handler == t.handler; });

            if (kept == timers.end() || kept->due > now)
                continue;

            kept->due = now + (double) kept->interval;
            t.handler->onTimer();
        }
    }

private:
    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        double due;
    };

    bool isRegistered (const Handler& h) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [&h] (auto& k) { return k.handler == h.handler && k.fd == h.fd; });
    }

    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};

/** Pumps every loop until `done` holds; false if it did not within a time far longer than a loaded
    machine needs. */
bool pumpUntil (const std::vector<HostRunLoop*>& loops, const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        for (auto* loop : loops)
            loop->pump (5);
    }

    return true;
}

//==============================================================================
/** A view's frame in the host's window: it answers for the run loop the host gives this view. */
class HostPlugFrame final : public HostObject<IPlugFrame>
{
public:
    explicit HostPlugFrame (HostRunLoop& loopIn) : loop (loopIn) {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
            return loop.queryInterface (queried, obj);

        return HostObject::queryInterface (queried, obj);
    }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }

    HostRunLoop& loop;
};

/** Takes the edits the plug-in reports, as the host's automation does. */
class HostComponentHandler final : public HostObject<Vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue) override
    {
        edited.push_back (id);
        return kResultOk;
    }

    std::vector<Vst::ParamID> edited;
};

class HostApplication final : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16 text[] = u"VORTANE run-loop host";
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

//==============================================================================
/** The bundle's library, entered as a host does, and its factory. */
class Module
{
public:
    Module()
    {
        const auto libraries = juce::File (VORTANE_VST3_BUNDLE).getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");

        if (libraries.size() != 1 || (handle = dlopen (libraries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL)) == nullptr)
            return;

        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        auto* entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
        auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
            return;

        entered = true;
        factory = getFactory();
    }

    ~Module()
    {
        if (factory != nullptr)
            factory->release();

        if (entered)
            if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();

        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
};

/** One instance: its component and its edit controller, connected to each other. */
class Instance
{
public:
    Instance (IPluginFactory& factory, HostApplication& host)
    {
        for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
        {
            PClassInfo info;

            if (factory.getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                factory.createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }

        TUID controllerId;

        if (component == nullptr || component->initialize (&host) != kResultOk || component->getControllerClassId (controllerId) != kResultOk)
            return;

        factory.createInstance (controllerId, Vst::IEditController::iid, reinterpret_cast<void**> (&controller));

        if (controller == nullptr || controller->initialize (&host) != kResultOk)
            return;

        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));

        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;

        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        controller->setComponentHandler (&handler);
        ready = true;
    }

    ~Instance()
    {
        if (ready)
        {
            controller->setComponentHandler (nullptr);
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    bool ready = false;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    HostComponentHandler handler;
};

//==============================================================================
/** An editor in a window of the host's own, attached through its plug frame. */
class HostedView
{
public:
    HostedView (::Display& displayIn, Instance& instance, HostRunLoop& loop, bool clearsFrameFirstIn, int x, int y)
        : display (displayIn), frame (loop), clearsFrameFirst (clearsFrameFirstIn)
    {
        view = instance.controller->createView (Vst::ViewType::kEditor);
        ViewRect size;

        if (view == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue
            || view->getSize (&size) != kResultOk)
            return;

        window = XCreateSimpleWindow (&display, DefaultRootWindow (&display), x, y, (unsigned) size.getWidth(), (unsigned) size.getHeight(), 0, 0, 0);
        XMapWindow (&display, window);
        XSync (&display, False);

        view->setFrame (&frame);
        attached = view->attached (reinterpret_cast<void*> (static_cast<uintptr_t> (window)), kPlatformTypeX11EmbedWindowID) == kResultTrue;
    }

    ~HostedView()
    {
        remove();

        if (view != nullptr)
            view->release();

        if (window != 0)
            XDestroyWindow (&display, window);

        XSync (&display, False);
    }

    void remove()
    {
        if (! attached)
            return;

        // Hosts differ in the order: some take the frame away before they remove the view.
        if (clearsFrameFirst)
            view->setFrame (nullptr);

        view->removed();
        view->setFrame (nullptr);
        attached = false;
    }

    /** The window the plug-in put into the host's, once the X server shows it. */
    Window shownContent() const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window shown = 0;

        if (XQueryTree (&display, window, &root, &parent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count && shown == 0; ++i)
            {
                XWindowAttributes attributes;

                if (XGetWindowAttributes (&display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                    shown = children[i];
            }

            XFree (children);
        }

        return shown;
    }

    /** A right click at a point of the editor, sent as the X server sends it. */
    void rightClick (Window content, int x, int y)
    {
        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            event.xbutton.type = type;
            event.xbutton.display = &display;
            event.xbutton.window = content;
            event.xbutton.root = DefaultRootWindow (&display);
            event.xbutton.time = CurrentTime;
            event.xbutton.x = x;
            event.xbutton.y = y;
            event.xbutton.button = Button3;
            event.xbutton.state = type == ButtonRelease ? Button3Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent (&display, content, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }

        XFlush (&display);
    }

    ::Display& display;
    HostPlugFrame frame;
    const bool clearsFrameFirst;
    IPlugView* view = nullptr;
    Window window = 0;
    bool attached = false;
};

//==============================================================================
class Vst3RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            GTEST_SKIP() << "no X display: the suite runs under xvfb-run";

        // Xlib's own handler ends the process on the first error, and the plug-in's windows ask for
        // window-manager properties that a bare X server does not have.
        XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });

        ASSERT_NE (module.factory, nullptr) << "the bundle did not load: " << VORTANE_VST3_BUNDLE;
    }

    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** The VST3 ID that JUCE derives from a parameter's string ID. */
    static Vst::ParamID vst3IdFor (const char* id)
    {
        return (Vst::ParamID) ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
    }

    ::Display* display = nullptr;
    Module module;
    HostApplication host;
};

// Two editors are open; one of them goes with its instance, as when a track's plug-in is deleted.
// The other must stay registered with the host's loop and keep hearing its X events: a right click
// on its pedal tab bypasses the pedals, which the host hears as an edit. Hosts hand all views one
// run loop or each view its own; either view may be the one that goes. When the last view is
// removed, nothing may stay registered, whether or not the host cleared the frame first.
TEST_F (Vst3RunLoopTest, TheRemainingEditorKeepsItsRunLoopWhenAnotherGoes)
{
    struct Case
    {
        const char* name;
        bool oneLoopPerView;
        size_t goes;
        bool framesClearedFirst;
    };

    const Case cases[] = {
        { "one shared loop, the first view goes", false, 0, false },
        { "one shared loop, the second view goes", false, 1, false },
        { "a loop per view, the first view goes", true, 0, false },
        { "a loop per view, the second view goes", true, 1, false },
        { "one shared loop, frames cleared before the views are removed", false, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        std::array<HostRunLoop, 2> loops;
        const std::vector<HostRunLoop*> allLoops { &loops[0], &loops[1] };
        std::array<std::unique_ptr<Instance>, 2> instances;
        std::array<std::unique_ptr<HostedView>, 2> views;

        for (size_t i = 0; i < 2; ++i)
        {
            instances[i] = std::make_unique<Instance> (*module.factory, host);
            ASSERT_TRUE (instances[i]->ready);

            auto& loop = loops[c.oneLoopPerView ? i : 0];
            views[i] = std::make_unique<HostedView> (*display, *instances[i], loop, c.framesClearedFirst, 40 * (int) i, 40 * (int) i);
            ASSERT_TRUE (views[i]->attached);
            EXPECT_GT (loops[0].registrations() + loops[1].registrations(), 0u) << "the plug-in registered with a loop";
        }

        const auto stays = 1 - c.goes;
        views[c.goes].reset();
        instances[c.goes].reset();

        auto& remainingLoop = loops[c.oneLoopPerView ? stays : 0];
        EXPECT_GT (remainingLoop.registrations(), 0u) << "the remaining view's handler is still registered";

        Window content = 0;
        ASSERT_TRUE (pumpUntil (allLoops, [&] { return (content = views[stays]->shownContent()) != 0; }))
            << "the remaining editor's window was never shown";

        auto& edits = instances[stays]->handler.edited;
        edits.clear();
        views[stays]->rightClick (content, 360, 56);

        EXPECT_TRUE (pumpUntil (allLoops, [&] { return std::find (edits.begin(), edits.end(), vst3IdFor ("tabBypassPedals")) != edits.end(); }))
            << "the right click on the remaining editor's pedal tab never arrived";

        views[stays]->remove();
        EXPECT_EQ (loops[0].registrations() + loops[1].registrations(), 0u) << "registrations left behind with no view attached";
    }
}
} // namespace
