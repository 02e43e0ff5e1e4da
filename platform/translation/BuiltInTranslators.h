// The translators built into the platform, added to a roster in their fixed
// order: PNG, JPEG, TIFF, WebP, BMP, TGA. Default() uses this; tests use it
// to make a roster of their own.
#pragma once

class BTranslatorRoster;

namespace platform {

void AddBuiltInTranslators(BTranslatorRoster* roster);

} // namespace platform
