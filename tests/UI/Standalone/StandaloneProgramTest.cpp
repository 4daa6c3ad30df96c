#include "Standalone/DummyJackServer.h"
#include "Standalone/JackProbeClient.h"
#include "Standalone/StandaloneTestSupport.h"

#include "ParameterIds.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <csignal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// The built standalone program, started as a player would start it: its own HOME and a virtual
// display of its own (other tests put windows on the shared one at the same time), then closed
// through its window.
namespace
{
const juce::File program (VORTANE_STANDALONE_BINARY);

/** An Xvfb server of this test's own. Its display number is taken well above 0: JUCE falls back to
    ":0" when DISPLAY is unset, so a server there would give the program without DISPLAY a display. */
class PrivateXServer
{
public:
    PrivateXServer()
    {
        if (! juce::File (xvfb).existsAsFile())
            return;

        const auto first = 300 + (int) (getpid() % 400);

        for (int number = first; number < first + 20 && name.isEmpty(); ++number)
            if (! juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
                start (number);
    }

    ~PrivateXServer() { stop(); }

    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }

        pid = -1;
    }

    static constexpr const char* xvfb = "/usr/bin/Xvfb";
    pid_t pid = -1;
    juce::String name;

private:
    void start (int number)
    {
        int fds[2] = { -1, -1 };

        if (pipe (fds) != 0)
            return;

        const auto display = ":" + std::to_string (number);
        pid = fork();

        if (pid == 0)
        {
            close (fds[0]);
            const auto fd = std::to_string (fds[1]);
            execl (xvfb, xvfb, display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1400x1000x24", "-nolisten", "tcp",
                   static_cast<char*> (nullptr));
            _exit (127);
        }

        close (fds[1]);
        std::string reply;
        pollfd reader { fds[0], POLLIN, 0 };

        // Xvfb writes its display number and a line break once it accepts connections; it closes the
        // pipe without a word when the number is taken.
        while (reply.find ('\n') == std::string::npos && poll (&reader, 1, 10000) > 0)
        {
            char buffer[16] = {};
            const auto got = read (fds[0], buffer, sizeof (buffer));

            if (got <= 0)
                break;

            reply.append (buffer, (size_t) got);
        }

        close (fds[0]);

        if (reply.find ('\n') != std::string::npos)
            name = display;
        else
            stop();
    }
};

/** A child process with a modified environment; its stdout and stderr go to one file. */
class RunningProgram
{
public:
    /** An empty display name starts the program without DISPLAY. */
    RunningProgram (const juce::File& home, const juce::String& displayName)
        : output (home.getChildFile ("program-output.txt"))
    {
        const auto displayText = displayName.toStdString();
        const auto homePath = home.getFullPathName().toStdString();
        const auto outputPath = output.getFullPathName().toStdString();
        const auto programPath = program.getFullPathName().toStdString();

        pid = fork();

        if (pid == 0)
        {
            setenv ("HOME", homePath.c_str(), 1);

            // In a sanitizer build the program's exit would report what libjack and the ALSA plug-ins
            // keep (JUCE loads and unloads them at run time, so the reports cannot be told apart by
            // library); the window's own leaks are checked by the in-process suites.
            const std::string asanOptions = std::string (getenv ("ASAN_OPTIONS") != nullptr ? getenv ("ASAN_OPTIONS") : "") + ":detect_leaks=0";
            setenv ("ASAN_OPTIONS", asanOptions.c_str(), 1);

            if (displayText.empty())
                unsetenv ("DISPLAY");
            else
                setenv ("DISPLAY", displayText.c_str(), 1);

            if (auto* file = freopen (outputPath.c_str(), "w", stdout))
                dup2 (fileno (file), STDERR_FILENO);

            execl (programPath.c_str(), programPath.c_str(), static_cast<char*> (nullptr));
            _exit (127);
        }
    }

    ~RunningProgram()
    {
        if (pid > 0 && exitStatus == notExited)
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    /** The exit status, or notExited after the time-out (0 only looks); a death by signal gives
        128 + signal. */
    int waitForExit (int timeoutMs)
    {
        for (int waited = 0; exitStatus == notExited; waited += 20)
        {
            int status = 0;

            if (waitpid (pid, &status, WNOHANG) == pid)
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            else if (waited >= timeoutMs)
                break;
            else
                juce::Thread::sleep (20);
        }

        return exitStatus;
    }

    juce::String getOutput() const { return output.loadFileAsString(); }

    /** True once the program's output holds the text, waiting up to the time-out. */
    bool waitForOutput (const juce::String& text, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            if (getOutput().contains (text))
                return true;

            if (waitForExit (0) != notExited)
                return getOutput().contains (text);

            juce::Thread::sleep (50);
        }

        return false;
    }

    /** Sends the signal and waits for the exit status, as waitForExit. */
    int signalAndWaitForExit (int signalNumber, int timeoutMs = 60000)
    {
        ::kill (pid, signalNumber);
        return waitForExit (timeoutMs);
    }

    static constexpr int notExited = -1;
    pid_t pid = -1;
    int exitStatus = notExited;
    juce::File output;
};

/** This test's own connection to the display, for finding, photographing and closing the window. */
class XDisplay
{
public:
    explicit XDisplay (const juce::String& displayName)
        : display (displayName.isEmpty() ? nullptr : XOpenDisplay (displayName.toRawUTF8())), name (displayName)
    {
        // A window manager would have made these atoms long before; JUCE looks them up only if they
        // exist when the program starts, and without them it would not hear the close request.
        if (display != nullptr)
        {
            protocols = XInternAtom (display, "WM_PROTOCOLS", False);
            deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
            XSync (display, False);
        }
    }
    ~XDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** The mapped top-level window titled "VORTANE" of that process (other tests may show windows
        of the same title on this display at the same time), waiting up to the time-out. */
    Window waitForWindow (pid_t owner, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            if (auto found = findMapped ("VORTANE", owner))
                return found;

            juce::Thread::sleep (50);
        }

        return 0;
    }

    /** Like waitForWindow, but until the window also satisfies `ready`. The window is looked up
        afresh each time: JUCE may replace a window's X window while it sets it up. */
    Window waitForWindowWhere (pid_t owner, int timeoutMs, std::function<bool (Window)> ready, const char* title = "VORTANE")
    {
        for (int waited = 0; waited < timeoutMs; waited += 100)
        {
            if (auto found = findMapped (title, owner))
                if (ready (found))
                    return found;

            juce::Thread::sleep (100);
        }

        return 0;
    }

    bool isShowing (pid_t owner, const char* title) { return findMapped (title, owner) != 0; }

    juce::Rectangle<int> getBounds (Window window)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, window, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    juce::Image capture (Window window)
    {
        const auto bounds = getBounds (window);
        auto* xImage = XGetImage (display, window, 0, 0, (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(),
                                  AllPlanes, ZPixmap);

        if (xImage == nullptr)
            return {};

        juce::Image image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);

        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (xImage, x, y);
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                      (juce::uint8) (pixel & 0xff)));
            }

        XDestroyImage (xImage);
        return image;
    }

    /** What the window manager's close button sends. */
    void requestClose (Window window)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) deleteWindow;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    /** Escape, as a person presses it in that window (JUCE's own folder dialog cancels on it; its
        window does not close from the title bar). */
    void pressEscape (Window window)
    {
        XEvent event {};
        event.xkey.type = KeyPress;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow (display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.x = event.xkey.y = 10;
        event.xkey.keycode = XKeysymToKeycode (display, XK_Escape);
        XSendEvent (display, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent (display, window, True, KeyReleaseMask, &event);
        XFlush (display);
    }

    /** A left click at (x, y) inside the window. */
    void click (Window window, int x, int y)
    {
        XEvent event {};
        event.xbutton.type = ButtonPress;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.time = CurrentTime;
        event.xbutton.same_screen = True;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        XSendEvent (display, window, True, ButtonPressMask, &event);
        event.xbutton.type = ButtonRelease;
        event.xbutton.state = Button1Mask;
        XSendEvent (display, window, True, ButtonReleaseMask, &event);
        XFlush (display);
    }

    juce::Rectangle<int> getScreenArea() const
    {
        return { 0, 0, DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) };
    }

    Display* display;
    juce::String name;

private:
    Atom protocols = 0, deleteWindow = 0;

    /** WM_NAME in whatever encoding it was stored (JUCE stores UTF-8, which XFetchName skips). */
    juce::String readName (Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long numItems = 0, bytesLeft = 0;
        unsigned char* data = nullptr;
        juce::String text;

        if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &numItems,
                                &bytesLeft, &data) == Success
            && data != nullptr)
        {
            if (format == 8)
                text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) numItems);

            XFree (data);
        }

        return text;
    }

    long readPid (Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long numItems = 0, bytesLeft = 0;
        unsigned char* data = nullptr;
        long pid = -1;

        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                                &format, &numItems, &bytesLeft, &data) == Success
            && data != nullptr)
        {
            if (format == 32 && numItems == 1)
                pid = *reinterpret_cast<long*> (data);

            XFree (data);
        }

        return pid;
    }

    Window findMapped (const char* title, pid_t owner)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window result = 0;

        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;

        for (unsigned int i = 0; i < count && result == 0; ++i)
        {
            XWindowAttributes attributes {};

            if (readName (children[i]) == title && readPid (children[i]) == (long) owner
                && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                result = children[i];
        }

        if (children != nullptr)
            XFree (children);

        return result;
    }
};

/** A fresh HOME whose settings already record that the recordings folder was asked for, so that no
    folder chooser opens (unless the test wants one). */
/** Closes the program from its title bar and waits for its exit status. The request is sent again
    every second: a program that is still finishing its start (slow under a sanitizer) or closing a
    dialog can miss the first one. */
int closeAndWaitForExit (XDisplay& x, RunningProgram& run, Window window, int timeoutMs = 60000)
{
    for (int waited = 0; waited < timeoutMs; waited += 1000)
    {
        x.requestClose (window);

        if (run.waitForExit (1000) != RunningProgram::notExited)
            break;
    }

    return run.exitStatus;
}

struct ProgramHome
{
    ProgramHome()
    {
        home.createDirectory();
        settingsFile.getParentDirectory().createDirectory();
    }

    ~ProgramHome() { home.deleteRecursively(); }

    void seedSettings (const juce::StringPairArray& values)
    {
        juce::XmlElement root ("PROPERTIES");

        for (auto& key : values.getAllKeys())
        {
            auto* entry = root.createNewChildElement ("VALUE");
            entry->setAttribute ("name", key);
            entry->setAttribute ("val", values[key]);
        }

        root.writeTo (settingsFile);
    }

    std::unique_ptr<juce::PropertiesFile> readSettings() const
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return std::make_unique<juce::PropertiesFile> (settingsFile, options);
    }

    // Named after this process: test processes running side by side would otherwise race for one name.
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("vortane-home-" + juce::String ((int) getpid()), {}, false);
    juce::File settingsFile = home.getChildFile (".config").getChildFile ("VORTANE").getChildFile ("VORTANE.settings");
};

juce::StringPairArray promptedAlready()
{
    juce::StringPairArray values;
    values.set ("recordingsFolderPrompted", "1");
    return values;
}

constexpr float storedOutputDb = -6.0f;

/** Settings of a player who turned Output down to -6 dB (the limiter left off) and was asked for a
    recordings folder already. The state blob carries a few bytes past its end that a restore
    ignores and a store does not write, so a test can tell whether the program stored its state. */
juce::StringPairArray playersRig (bool inputMuted = true)
{
    VortaneAudioProcessor processor;
    auto* output = processor.getValueTreeState().getParameter (ParamIDs::outputGain);
    output->setValueNotifyingHost (output->convertTo0to1 (storedOutputDb));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    state.append ("\0\0\0\0\0\0\0\0", 8);

    auto values = promptedAlready();
    values.set ("filterState", state.toBase64Encoding());
    values.set ("shouldMuteInput", inputMuted ? "1" : "0");
    return values;
}

/** The Output and Limiter of the stored "filterState", as a processor restores them; nothing when
    the value is missing, does not decode or is still the one playersRig wrote (the program did not
    store its state). */
std::optional<std::pair<float, bool>> readStoredRig (const juce::PropertiesFile& settings)
{
    juce::MemoryBlock state;

    if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.getSize() == 0)
        return std::nullopt;

    if (state.getSize() >= 8 && std::all_of (state.end() - 8, state.end(), [] (char c) { return c == 0; }))
        return std::nullopt;

    VortaneAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    auto& tree = processor.getValueTreeState();
    return std::make_pair (tree.getRawParameterValue (ParamIDs::outputGain)->load(),
                           tree.getRawParameterValue (ParamIDs::safeMode)->load() > 0.5f);
}

/** With DISPLAY unset JUCE tries ":0"; a machine that has a server there has a display after all. */
bool xServerOnDisplayZero()
{
    return juce::File ("/tmp/.X11-unix/X0").exists();
}

/** jackd on its dummy backend under a name of this test's own, which the program inherits. */
struct ProgramJackServer
{
    ProgramJackServer()
    {
        if (installed)
        {
            server = std::make_unique<DummyJackServer> (DummyJackServer::findJackd(), serverName.name);
            ready = server->pid > 0 && DummyJackServer::waitUntilReady();
        }
    }

    PrivateJackServerName serverName;
    const bool installed = DummyJackServer::findJackd().existsAsFile();
    std::unique_ptr<DummyJackServer> server;
    bool ready = false;
};

/** The rig that playersRig seeded, stored again at quit, and the window's last position. */
void expectStoredRigAndPosition (const juce::PropertiesFile& settings, juce::Rectangle<int> windowBounds)
{
    const auto rig = readStoredRig (settings);
    ASSERT_TRUE (rig.has_value()) << "\"filterState\" was not stored";
    EXPECT_FLOAT_EQ (rig->first, storedOutputDb);
    EXPECT_EQ (settings.getIntValue ("windowX", -1), windowBounds.getX());
    EXPECT_EQ (settings.getIntValue ("windowY", -1), windowBounds.getY());
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
}

/** The line the program prints when it runs without a window; empty when there is none. */
/** Polls the condition until it holds or the time-out passes. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    for (int waited = 0; ! condition(); waited += 20)
    {
        if (waited >= timeoutMs)
            return false;

        juce::Thread::sleep (20);
    }

    return true;
}

juce::String headlessLineOf (const juce::String& output)
{
    for (auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("VORTANE is running without a window"))
            return line;

    return {};
}

/** The size the processor's editor has, as the program's window will hold it under the banner. */
juce::Rectangle<int> editorBounds()
{
    VortaneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto bounds = editor->getLocalBounds();
    processor.editorBeingDeleted (editor.get());
    return bounds;
}

juce::File screenshotFolder()
{
    juce::File folder (VORTANE_STANDALONE_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder;
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
/** True once the window shows the red MUTED button, which it does once it has its size, its place
    and its content. */
bool showsMutedBanner (XDisplay& x, Window window)
{
    const auto image = x.capture (window);
    return image.isValid() && image.getWidth() > 22 && sameColour (image.getPixelAt (22, 12), juce::Colour (0xFF952020), 8);
}

/** A virtual display of the test's own and this test's connection to it. */
class StandaloneProgramWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (xServer.name.isEmpty())
            GTEST_SKIP() << "Xvfb (Debian package xvfb) did not start";

        display = std::make_unique<XDisplay> (xServer.name);
        ASSERT_NE (display->display, nullptr);
    }

    PrivateXServer xServer;
    std::unique_ptr<XDisplay> display;
};
} // namespace

TEST (StandaloneProgram, WithoutADisplayOrAudioServerItRunsAndSaysThereIsNoDevice)
{
    if (xServerOnDisplayZero())
        GTEST_SKIP() << "an X server runs on :0, which JUCE uses when DISPLAY is unset";

    if (juce::File ("/dev/snd").exists())
        GTEST_SKIP() << "this machine has sound cards: the program would play on one";

    PrivateJackServerName noServer; // a name no JACK server runs under

    ProgramHome home;
    home.seedSettings (playersRig());
    RunningProgram run (home.home, {});
    ASSERT_GT (run.pid, 0);

    ASSERT_TRUE (run.waitForOutput ("Ctrl+C", 30000)) << run.getOutput();

    // libjack adds lines of its own about the missing server; the program's is one line.
    const auto line = headlessLineOf (run.getOutput());
    EXPECT_TRUE (line.contains ("no audio device")) << line;
    EXPECT_TRUE (line.contains ("input muted (unmuting needs the window)")) << line;
    EXPECT_TRUE (line.contains ("Ctrl+C")) << line;

    EXPECT_EQ (run.signalAndWaitForExit (SIGINT), 0) << run.getOutput();

    auto settings = home.readSettings();
    const auto rig = readStoredRig (*settings);
    ASSERT_TRUE (rig.has_value()) << "\"filterState\" was not stored";
    EXPECT_FLOAT_EQ (rig->first, storedOutputDb);
    EXPECT_TRUE (settings->getBoolValue ("shouldMuteInput", false));
    EXPECT_FALSE (settings->containsKey ("windowX")) << "no window, no position";
}

TEST (StandaloneProgram, WithoutADisplayItPlaysOnJackUntilTerminated)
{
    if (xServerOnDisplayZero())
        GTEST_SKIP() << "an X server runs on :0, which JUCE uses when DISPLAY is unset";

    ProgramJackServer jack;

    if (! jack.installed)
        GTEST_SKIP() << "jackd (Debian package jackd2) is not installed";

    ASSERT_TRUE (jack.ready) << "the dummy JACK server did not come up";

    ProgramHome home;
    home.seedSettings (playersRig (false));

    {
        RunningProgram run (home.home, {});
        ASSERT_GT (run.pid, 0);
        ASSERT_TRUE (run.waitForOutput ("Ctrl+C", 30000)) << run.getOutput();
        const auto line = headlessLineOf (run.getOutput());
        EXPECT_TRUE (line.contains ("(JACK)")) << line;
        EXPECT_TRUE (line.contains ("input live")) << line;

        // Half a second of a plucked tone into the first input, and what the first output gives back.
        constexpr int length = 24000;
        JackProbeClient feed ("vortane-probe-feed", 0, length), heard ("vortane-probe-heard", 1, length);
        ASSERT_TRUE (feed.isOpen() && heard.isOpen());

        const auto portsExist = [&heard]
        {
            return ! heard.findPorts ("^VORTANE:in_1$", JackPortIsInput).empty()
                   && ! heard.findPorts ("^VORTANE:out_2$", JackPortIsOutput).empty();
        };
        ASSERT_TRUE (waitFor (portsExist, 30000)) << "the program's JACK client has no input or output ports";

        ASSERT_TRUE (heard.activate() && feed.activate());
        ASSERT_TRUE (feed.connect (feed.portName (0), "VORTANE:in_1"));
        ASSERT_TRUE (heard.connect ("VORTANE:out_1", heard.portName (0)));

        // A starved machine may take long to run half a second of JACK's clock.
        ASSERT_TRUE (waitFor ([&heard] { return heard.getNumWritten() >= length; }, 120000))
            << "the capture did not fill";
        heard.deactivate();
        feed.deactivate();

        // The dummy capture ports are silent: whatever comes back is the tone through the rig.
        const auto& samples = heard.getSamples (0);
        double energy = 0.0;

        for (auto sample : samples)
            energy += (double) sample * (double) sample;

        EXPECT_GT (std::sqrt (energy / (double) samples.size()), 0.005) << "the tone did not come through";

        EXPECT_EQ (run.signalAndWaitForExit (SIGTERM), 0) << run.getOutput();
    }

    auto settings = home.readSettings();
    const auto rig = readStoredRig (*settings);
    ASSERT_TRUE (rig.has_value()) << "\"filterState\" was not stored";
    EXPECT_FLOAT_EQ (rig->first, storedOutputDb);
    EXPECT_FALSE (settings->getBoolValue ("shouldMuteInput", true));

    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
}

TEST_F (StandaloneProgramWindow, StartsMutedUnderTheBannerAndKeepsItsSettings)
{
    auto& x = *display;

    ProgramHome home;
    home.seedSettings (promptedAlready());
    const auto editor = editorBounds();

    Window window = 0;
    juce::Rectangle<int> firstBounds;
    {
        RunningProgram run (home.home, x.name);
        // The first paint may take a while on a busy machine.
        window = x.waitForWindowWhere (run.pid, 30000, [&x] (Window candidate) { return showsMutedBanner (x, candidate); });
        ASSERT_NE (window, 0u) << run.getOutput();

        firstBounds = x.getBounds (window);
        EXPECT_EQ (firstBounds.getWidth(), editor.getWidth());
        EXPECT_EQ (firstBounds.getHeight(), editor.getHeight() + 49);

        if (editor.getWidth() == 992 && editor.getHeight() == 720)
        {
            EXPECT_EQ (firstBounds.getHeight(), 769);
        }

        const auto screen = x.getScreenArea();
        EXPECT_EQ (firstBounds.getCentre().x, screen.getCentreX()) << "centred at the first start";

        juce::Thread::sleep (400); // the record button's danger fade (250 ms) has ended
        const auto shot = x.capture (window);
        ASSERT_TRUE (shot.isValid());
        const auto file = screenshotFolder().getChildFile ("standalone-window.png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (shot, stream);

        // MUTED is red; REC, disabled, is not; the hint is light text.
        EXPECT_TRUE (sameColour (shot.getPixelAt (22, 12), juce::Colour (0xFF952020), 8)) << shot.getPixelAt (22, 12).toString();
        const auto rec = shot.getPixelAt (shot.getWidth() - 248 + 6, 12);
        EXPECT_LT (rec.getRed() - rec.getGreen(), 16) << rec.toString();

        auto lightest = 0;

        for (int px = 136; px < juce::jmin (shot.getWidth() - 248, 400); ++px)
            for (int py = 12; py < 36; ++py)
                lightest = juce::jmax (lightest, juce::roundToInt (shot.getPixelAt (px, py).getBrightness() * 255.0f));

        EXPECT_GT (lightest, 200) << "the mute hint is shown";

        EXPECT_EQ (closeAndWaitForExit (x, run, window), 0) << run.getOutput();
    }

    ASSERT_TRUE (home.settingsFile.existsAsFile()) << "the settings go to ~/.config/VORTANE/VORTANE.settings";
    EXPECT_FALSE (home.home.getChildFile (".VORTANE").exists());

    auto settings = home.readSettings();

    for (auto* key : { "filterState", "audioSetup", "shouldMuteInput", "windowX", "windowY" })
        EXPECT_TRUE (settings->containsKey (key)) << key;

    EXPECT_TRUE (settings->getBoolValue ("shouldMuteInput", false));
    EXPECT_EQ (settings->getIntValue ("windowX"), firstBounds.getX());
    EXPECT_EQ (settings->getIntValue ("windowY"), firstBounds.getY());

    // A saved position partly off the screen is pulled back in at the next start.
    settings->setValue ("windowX", 100000);
    settings->setValue ("windowY", 30);
    settings->saveIfNeeded();
    settings.reset();

    {
        RunningProgram run (home.home, x.name);
        window = x.waitForWindowWhere (run.pid, 30000, [&x, &firstBounds] (Window candidate)
                                       { return x.getBounds (candidate).getWidth() == firstBounds.getWidth(); });
        ASSERT_NE (window, 0u) << run.getOutput();

        juce::Thread::sleep (200);
        const auto bounds = x.getBounds (window);
        EXPECT_EQ (bounds.getRight(), x.getScreenArea().getRight());
        EXPECT_EQ (bounds.getY(), 30);

        EXPECT_EQ (closeAndWaitForExit (x, run, window), 0) << run.getOutput();
    }
}

TEST_F (StandaloneProgramWindow, FirstStartAsksOnceForTheRecordingsFolder)
{
    auto& x = *display;

    ProgramHome home; // nothing stored: a first start
    constexpr const char* chooserTitle = "Choose VORTANE recordings folder";
    const auto anyWindow = [] (Window) { return true; };
    const auto sizedWindow = [&x] (Window candidate) { return x.getBounds (candidate).getWidth() > 200; };

    {
        RunningProgram run (home.home, x.name);
        const auto chooser = x.waitForWindowWhere (run.pid, 30000, anyWindow, chooserTitle);
        ASSERT_NE (chooser, 0u) << run.getOutput();
        EXPECT_TRUE (home.home.getChildFile ("Documents/VORTANE/Recordings").isDirectory()) << "the proposed folder is made";

        // Cancelled; pressed again while the dialog may not have the keyboard focus yet.
        for (int i = 0; i < 200 && x.isShowing (run.pid, chooserTitle); ++i)
        {
            if (i % 10 == 0)
                x.pressEscape (chooser);

            juce::Thread::sleep (50);
        }

        EXPECT_FALSE (x.isShowing (run.pid, chooserTitle));

        const auto window = x.waitForWindowWhere (run.pid, 30000, sizedWindow);
        ASSERT_NE (window, 0u);
        EXPECT_EQ (closeAndWaitForExit (x, run, window), 0) << run.getOutput();
    }

    auto settings = home.readSettings();
    EXPECT_TRUE (settings->getBoolValue ("recordingsFolderPrompted", false)) << "cancelling still counts as asked";
    EXPECT_EQ (settings->getValue ("recordingsFolderPath"), "");
    settings.reset();

    {
        RunningProgram run (home.home, x.name);
        const auto window = x.waitForWindowWhere (run.pid, 30000, sizedWindow);
        ASSERT_NE (window, 0u) << run.getOutput();
        juce::Thread::sleep (1000);
        EXPECT_FALSE (x.isShowing (run.pid, chooserTitle)) << "asked only once";

        EXPECT_EQ (closeAndWaitForExit (x, run, window), 0) << run.getOutput();
    }
}

TEST_F (StandaloneProgramWindow, PlaysOnTheJackDummyBackend)
{
    ProgramJackServer jack;

    if (! jack.installed)
        GTEST_SKIP() << "jackd (Debian package jackd2) is not installed";

    ASSERT_TRUE (jack.ready) << "the dummy JACK server did not come up";

    auto& x = *display;

    ProgramHome home;
    home.seedSettings (promptedAlready());

    {
        RunningProgram run (home.home, x.name);
        auto window = x.waitForWindowWhere (run.pid, 30000, [&x] (Window candidate) { return x.getBounds (candidate).getWidth() > 200; });
        ASSERT_NE (window, 0u) << run.getOutput();
        juce::Thread::sleep (1500); // playing on JACK's clock
        window = x.waitForWindow (run.pid, 5000);

        EXPECT_EQ (closeAndWaitForExit (x, run, window), 0) << run.getOutput();
    }

    auto settings = home.readSettings();
    const auto setup = settings->getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK");
}

TEST_F (StandaloneProgramWindow, EachQuitSignalStoresTheRigAndThePosition)
{
    auto& x = *display;
    // A window quit the moment it is mapped may not have its place yet: wait until it is shown whole.
    const auto shownWhole = [&x] (Window candidate) { return showsMutedBanner (x, candidate); };

    struct Case
    {
        int signalNumber;
        int times; // a second Ctrl+C while the program quits must not cut the save short
    };

    for (const auto [signalNumber, times] : { Case { SIGINT, 1 }, Case { SIGTERM, 1 }, Case { SIGHUP, 1 }, Case { SIGINT, 2 } })
    {
        SCOPED_TRACE (juce::String (strsignal (signalNumber)) + " x" + juce::String (times));

        ProgramHome home;
        home.seedSettings (playersRig());
        juce::Rectangle<int> bounds;

        {
            RunningProgram run (home.home, x.name);
            const auto window = x.waitForWindowWhere (run.pid, 30000, shownWhole);
            ASSERT_NE (window, 0u) << run.getOutput();
            bounds = x.getBounds (window);

            for (int i = 1; i < times; ++i)
                ::kill (run.pid, signalNumber);

            EXPECT_EQ (run.signalAndWaitForExit (signalNumber), 0) << run.getOutput();
        }

        auto settings = home.readSettings();
        expectStoredRigAndPosition (*settings, bounds);
    }
}

TEST_F (StandaloneProgramWindow, TerminatedWhileRecordingLeavesBothFilesAndTheLimiterAsItWas)
{
    ProgramJackServer jack;

    if (! jack.installed)
        GTEST_SKIP() << "jackd (Debian package jackd2) is not installed";

    ASSERT_TRUE (jack.ready) << "the dummy JACK server did not come up";

    auto& x = *display;

    ProgramHome home;
    const auto folder = home.home.getChildFile ("Takes");
    ASSERT_TRUE (folder.createDirectory());
    auto values = playersRig (false);
    values.set ("recordingsFolderPath", folder.getFullPathName());
    home.seedSettings (values);

    const auto diFile = folder.getChildFile ("VORTANE Rec 1 DI.wav");
    const auto ampFile = folder.getChildFile ("VORTANE Rec 1 Amp.wav");

    {
        RunningProgram run (home.home, x.name);
        const auto window = x.waitForWindowWhere (run.pid, 30000, [&x] (Window candidate)
                                                  { return x.getBounds (candidate).getWidth() > 300; });
        ASSERT_NE (window, 0u) << run.getOutput();

        // REC sits left of SETTINGS at the banner's right; pressed again until the take has begun
        // (a program still finishing its start may miss the first press).
        const auto recX = x.getBounds (window).getWidth() - 248 + 30;
        bool started = false;

        for (int waited = 0; waited < 120000 && ! started; waited += 100)
        {
            if (waited % 2000 == 0 && ! diFile.exists())
                x.click (window, recX, 20);

            juce::Thread::sleep (100);
            started = diFile.getSize() > 8192; // past the header: audio is being written
        }

        ASSERT_TRUE (started) << "the recording did not start: " << run.getOutput();

        EXPECT_EQ (run.signalAndWaitForExit (SIGTERM), 0) << run.getOutput();
    }

    auto di = readWav (diFile);
    auto amp = readWav (ampFile);
    ASSERT_NE (di, nullptr);
    ASSERT_NE (amp, nullptr);
    EXPECT_GT (di->lengthInSamples, 0);
    EXPECT_EQ (di->lengthInSamples, amp->lengthInSamples);
    EXPECT_EQ (amp->numChannels, 2u);

    auto settings = home.readSettings();
    const auto rig = readStoredRig (*settings);
    ASSERT_TRUE (rig.has_value()) << "\"filterState\" was not stored";
    EXPECT_FLOAT_EQ (rig->first, storedOutputDb);
    EXPECT_FALSE (rig->second) << "the limiter the recorder switched on was stored";
}

TEST_F (StandaloneProgramWindow, LosingTheDisplayStillStoresTheRig)
{
    auto& x = *display;

    ProgramHome home;
    home.seedSettings (playersRig());
    juce::Rectangle<int> bounds;

    RunningProgram run (home.home, x.name);
    const auto window = x.waitForWindowWhere (run.pid, 30000, [&x] (Window candidate) { return showsMutedBanner (x, candidate); });
    ASSERT_NE (window, 0u) << run.getOutput();
    bounds = x.getBounds (window);

    // This test's own connection goes first: Xlib would end this process too when the server goes.
    display.reset();
    xServer.stop();

    // Xlib ends a program whose display connection broke with status 1.
    EXPECT_EQ (run.waitForExit (60000), 1) << run.getOutput();

    auto settings = home.readSettings();
    expectStoredRigAndPosition (*settings, bounds);
}
