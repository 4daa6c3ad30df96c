#pragma once

// What the processor uses of the preset library: the preset root, the shipped-preset install run
// on its first timer tick, and the factory default applied by its constructor.
#include "EmbeddedPresets.h"
#include "PresetApply.h"
#include "PresetFolders.h"
#include "ShippedPresetInstaller.h"
