#include "Standalone/DisplayLoss.h"

#include <dlfcn.h>

namespace juce::vortane_standalone
{
namespace
{
// Xlib's types, spelled without its header: a display pointer is only passed through.
using IOErrorHandler = int (*) (void* display);
using SetIOErrorHandler = IOErrorHandler (*) (IOErrorHandler);

std::function<void()> onDisplayLost;
IOErrorHandler previousHandler = nullptr;
bool installed = false;
bool reported = false;

SetIOErrorHandler findSetter()
{
    // JUCE loads Xlib privately at run time: find that copy, never load one of our own.
    if (auto* xlib = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
    {
        auto* setter = reinterpret_cast<SetIOErrorHandler> (::dlsym (xlib, "XSetIOErrorHandler"));
        ::dlclose (xlib);
        return setter;
    }

    return nullptr;
}

int handleDisplayLost (void* display)
{
    if (! reported)
    {
        reported = true;

        if (onDisplayLost != nullptr)
            onDisplayLost();
    }

    return previousHandler != nullptr ? previousHandler (display) : 0;
}
} // namespace

bool DisplayLoss::install (std::function<void()> onLost)
{
    auto* setter = findSetter();

    if (setter == nullptr)
        return false;

    onDisplayLost = std::move (onLost);
    reported = false;

    if (! installed)
        previousHandler = setter (handleDisplayLost);

    installed = true;
    return true;
}

void DisplayLoss::uninstall()
{
    if (installed)
        if (auto* setter = findSetter())
            setter (previousHandler);

    installed = false;
    previousHandler = nullptr;
    onDisplayLost = nullptr;
}
} // namespace juce::vortane_standalone
