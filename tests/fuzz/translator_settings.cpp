// Fuzzes the translator settings reader: any text as a settings file, for
// settings like the translators' own, then the values it gives.
#include "translation/TranslatorSettings.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::TranslatorSettings settings("fuzz.settings",
        { { "quality", 90, 0, 100 }, { "interlace", 0, 0, 1 }, { "compression", 6, -1, 9 },
            { "big", 0, -2147483647 - 1, 2147483647 } });
    settings.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const char* key : { "quality", "interlace", "compression", "big", "", "missing" }) {
        int32 minimum = 0, maximum = 0;
        int32 value = settings.Value(key);
        if (settings.GetRange(key, &minimum, &maximum) == B_OK
            && (value < minimum || value > maximum))
            __builtin_trap(); // a value outside its range was taken from the text
    }
    return 0;
}
