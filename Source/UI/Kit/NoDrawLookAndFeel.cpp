/*
 * Gives each caller a reference to the same function-local static look-and-feel.
 */
#include "UI/Kit/NoDrawLookAndFeel.h"

namespace zelvox::ui
{
NoDrawLookAndFeel& getNoDrawLookAndFeel()
{
    static NoDrawLookAndFeel instance;
    return instance;
}
} // namespace zelvox::ui
