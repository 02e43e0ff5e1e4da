// org.a11y.atspi.Value: a slider's value (the pen width, 1 to 10) and a
// scroll bar's; setting it moves the control as the user would.
#include "accessibility/AtspiInterface.h"

#include <ScrollBar.h>
#include <Slider.h>

#include <cmath>
#include <string>

namespace platform::accessibility {

namespace {

// One snapshot of a control, in doubles because the properties are sent as "d". The defaults are
// the answer for a node whose view is neither a slider nor a scroll bar: 0 to 0, step 1, value 0.
struct Reading {
    double minimum = 0, maximum = 0, increment = 1, current = 0;
};

// A null view fails both casts and so yields the defaults too.
Reading Read(const Node& node)
{
    Reading reading;
    if (auto* slider = dynamic_cast<BSlider*>(node.view)) {
        int32 minimum, maximum;
        slider->GetLimits(&minimum, &maximum);
        reading = { double(minimum), double(maximum), double(slider->KeyIncrementValue()),
            double(slider->Value()) };
    } else if (auto* bar = dynamic_cast<BScrollBar*>(node.view)) {
        float minimum, maximum;
        bar->GetRange(&minimum, &maximum);
        reading = { minimum, maximum, 1, bar->Value() };
    }
    return reading;
}

// The field to send is a template argument, so one body serves four properties and the lambda
// needs no capture for it.
template<double Reading::*kField>
int ValueProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    return PropertyOfNode(
        path, BridgeOf(userdata), reply, error, [](const Node& node, sd_bus_message* out) {
            return sd_bus_message_append(out, "d", Read(node).*kField);
        });
}

int TextProperty(sd_bus*, const char* path, const char*, const char*, sd_bus_message* reply,
    void* userdata, sd_bus_error* error)
{
    return PropertyOfNode(
        path, BridgeOf(userdata), reply, error, [](const Node& node, sd_bus_message* out) {
            // Rounded to the nearest whole number, halves away from zero: 2.5 reads "3".
            const std::string text = std::to_string(int64(std::lround(Read(node).current)));
            return sd_bus_message_append(out, "s", text.c_str());
        });
}

// Success means that the value could be read and is finite; the control moves later, when its
// window runs the posted work.
int SetCurrentValue(sd_bus*, const char* path, const char*, const char*, sd_bus_message* value,
    void* userdata, sd_bus_error*)
{
    double wanted = 0;
    const int status = sd_bus_message_read(value, "d", &wanted);
    if (status < 0)
        return status;
    // NaN has to stop here: fmin(NaN, 1e9) gives 1e9, so a slider would be sent there. Finite
    // values are cut to 1e9 either way before the cast, so 3e10 becomes 1000000000 and fits an
    // int32.
    if (!std::isfinite(wanted))
        return -EINVAL;
    BridgeOf(userdata)->Post(path, [wanted](const Node& node) {
        if (auto* slider = dynamic_cast<BSlider*>(node.view)) {
            if (!slider->IsEnabled())
                return;
            // Clamped by the slider; the user's change invokes it.
            slider->SetValue(int32(std::lround(std::fmax(std::fmin(wanted, 1e9), -1e9))));
            slider->Invoke();
        } else if (auto* bar = dynamic_cast<BScrollBar*>(node.view)) {
            bar->SetValue(float(wanted));
        }
    });
    return 1;
}

} // namespace

const sd_bus_vtable kValueVTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MinimumValue", "d", ValueProperty<&Reading::minimum>, 0, 0),
    SD_BUS_PROPERTY("MaximumValue", "d", ValueProperty<&Reading::maximum>, 0, 0),
    SD_BUS_PROPERTY("MinimumIncrement", "d", ValueProperty<&Reading::increment>, 0, 0),
    SD_BUS_WRITABLE_PROPERTY(
        "CurrentValue", "d", ValueProperty<&Reading::current>, SetCurrentValue, 0, 0),
    SD_BUS_PROPERTY("Text", "s", TextProperty, 0, 0),
    SD_BUS_VTABLE_END,
};

} // namespace platform::accessibility
