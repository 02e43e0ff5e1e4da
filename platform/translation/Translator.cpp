/*
 * Gives translators without a settings view a default that declines.
 */
#include <Translator.h>

BTranslator::~BTranslator() = default;

status_t BTranslator::MakeConfigurationView(BMessage*, BView**, BRect*)
{
    return B_NOT_SUPPORTED;
}
