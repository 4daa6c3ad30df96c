#pragma once

#include "UI/Editor/EditorParts.h"

namespace vortane::pages
{
/** Puts the real pedals, amp and rack pages into the editor's parts in place of their stand-ins. */
void useRealPages (zelvox::editor::EditorParts& parts);
} // namespace vortane::pages
