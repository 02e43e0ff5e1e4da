/*
 * Fills a translator roster with one new instance of each image writer included here.
 */
#include "translation/BuiltInTranslators.h"

#include <TranslatorRoster.h>

#include "translation/translators/BMPTranslator.h"
#include "translation/translators/JPEGTranslator.h"
#include "translation/translators/PNGTranslator.h"
#include "translation/translators/TGATranslator.h"
#include "translation/translators/TIFFTranslator.h"
#include "translation/translators/WebPTranslator.h"

namespace platform {

void AddBuiltInTranslators(BTranslatorRoster* roster)
{
    // The roster gets bare pointers and nothing here deletes them, so ownership passes with the
    // call; PNG is added first and TGA last.
    roster->AddTranslator(new PNGTranslator);
    roster->AddTranslator(new JPEGTranslator);
    roster->AddTranslator(new TIFFTranslator);
    roster->AddTranslator(new WebPTranslator);
    roster->AddTranslator(new BMPTranslator);
    roster->AddTranslator(new TGATranslator);
}

} // namespace platform
