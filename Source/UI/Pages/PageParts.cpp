/*
 * Fills the editor's three page factories with captureless lambdas; each call builds a new page on
 * the processor it is given and hands over ownership.
 */
#include "UI/Pages/PageParts.h"

#include "UI/Pages/AmpView.h"
#include "UI/Pages/PedalsView.h"
#include "UI/Pages/SFXView.h"

namespace vortane::pages
{
void useRealPages (zelvox::editor::EditorParts& parts)
{
    parts.makePedals = [] (VortaneAudioProcessor& p) { return std::make_unique<PedalsView> (p); };
    parts.makeAmp = [] (VortaneAudioProcessor& p) { return std::make_unique<AmpView> (p); };
    parts.makeSfx = [] (VortaneAudioProcessor& p) { return std::make_unique<SFXView> (p); };
}
} // namespace vortane::pages
