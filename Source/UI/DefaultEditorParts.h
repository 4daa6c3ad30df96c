#pragma once

#include "UI/Editor/EditorParts.h"

namespace zelvox::editor
{
/** The parts of the shipped editor: the real pedals, amp, cab and rack pages and the preset browser's
    bar. They are put together here, above the editor and the pages, so that the editor knows the
    pages only through its interfaces (EditorPages.h, EditorPresetBar.h). */
EditorParts makeDefaultEditorParts();
} // namespace zelvox::editor
