#pragma once

// What the processor uses of the preset library: the preset root, the shipped-preset install run
// on its first timer tick, and the factory default applied by its constructor.
#include "Presets/EmbeddedPresets.h"
#include "Presets/PresetApply.h"
#include "Presets/PresetFolders.h"
#include "Presets/ShippedPresetInstaller.h"
