// The numbers and names the accessibility bus speaks: roles and states as
// AT-SPI 2 numbers them, the interfaces' names, the paths every
// application shares.
#pragma once

#include <SupportDefs.h>

namespace platform::accessibility {

enum class Role : uint32 {
    kAlert = 2,
    kCheckBox = 7,
    kComboBox = 11,
    kDialog = 16,
    kFrame = 23,
    kImage = 27,
    kLabel = 29,
    kList = 31,
    kListItem = 32,
    kMenu = 33,
    kMenuBar = 34,
    kMenuItem = 35,
    kPanel = 39,
    kPushButton = 43,
    kRadioButton = 44,
    kScrollBar = 48,
    kSeparator = 50,
    kSlider = 51,
    kWindow = 69,
    kApplication = 75,
    kEntry = 79,
};

// The role's name as AT-SPI spells it ("push button").
const char* RoleName(Role role);

enum class State : uint32 {
    kActive = 1,
    kChecked = 4,
    kEditable = 7,
    kEnabled = 8,
    kFocusable = 11,
    kFocused = 12,
    kHorizontal = 14,
    kModal = 16,
    kResizable = 21,
    kSelectable = 22,
    kSelected = 23,
    kSensitive = 24,
    kShowing = 25,
    kSingleLine = 26,
    kVertical = 29,
    kVisible = 30,
    kSelectableText = 38,
    kIsDefault = 39,
    kCheckable = 41,
};

// A set of states, one bit a state; on the bus it travels as two 32-bit
// words, low first.
class StateSet {
public:
    void Add(State state) { fBits |= uint64(1) << uint32(state); }
    void Set(State state, bool on)
    {
        if (on)
            Add(state);
    }
    bool Has(State state) const { return (fBits >> uint32(state)) & 1; }
    uint32 Low() const { return uint32(fBits); }
    uint32 High() const { return uint32(fBits >> 32); }

private:
    uint64 fBits = 0;
};

// The interfaces an object offers, besides Accessible.
enum Interface : uint32 {
    kComponent = 1 << 0,
    kAction = 1 << 1,
    kValue = 1 << 2,
    kText = 1 << 3,
    kEditableText = 1 << 4,
    kSelection = 1 << 5,
    kApplicationInterface = 1 << 6,
};

constexpr const char* kAccessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* kComponentInterface = "org.a11y.atspi.Component";
constexpr const char* kActionInterface = "org.a11y.atspi.Action";
constexpr const char* kValueInterface = "org.a11y.atspi.Value";
constexpr const char* kTextInterface = "org.a11y.atspi.Text";
constexpr const char* kEditableTextInterface = "org.a11y.atspi.EditableText";
constexpr const char* kSelectionInterface = "org.a11y.atspi.Selection";
constexpr const char* kApplicationInterfaceName = "org.a11y.atspi.Application";

constexpr const char* kObjectPathPrefix = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kCacheInterface = "org.a11y.atspi.Cache";

// Where Component's coordinates are measured from.
enum class CoordinateType : uint32 {
    kScreen = 0,
    kWindow = 1,
    kParent = 2,
};

} // namespace platform::accessibility
