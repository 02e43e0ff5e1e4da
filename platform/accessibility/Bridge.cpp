/*
 * Carries changes in the windows out to the accessibility bus, and the bus's calls back to the
 * windows. The observer hooks turn a change into a PendingEvent under fLock and wake the bridge's
 * thread, which swaps the queue out and sends the signals between rounds of bus work. In the other
 * direction a path is parsed into an id and perhaps a row and looked up in fEntries; WithNode then
 * runs work in the calling thread, while Post parks it in fTasks until the window's thread fetches
 * it through RunTask. Where both locks are held, the window's is taken first and fLock second.
 */
#include "accessibility/Bridge.h"

#include "accessibility/AtspiInterface.h"

#include <Looper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include "accessibility/SdBus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform::accessibility {

namespace {

// Both limits are in microseconds: half a second for a window's lock, three seconds for a call on
// the bus.
constexpr bigtime_t kWindowLockTimeout = 500000;
constexpr uint64_t kCallTimeout = 3 * 1000 * 1000;

} // namespace

Bridge::Bridge()
{
    // Non-blocking, so neither a wake nor the read that clears it can stall a thread. If this
    // fails the descriptor is -1: _Wake then does nothing, and poll skips negative descriptors.
    fWakeDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Bridge::~Bridge()
{
    if (fWakeDescriptor >= 0)
        close(fWakeDescriptor);
    if (fBus != nullptr)
        sd_bus_flush_close_unref(fBus);
}

bool Bridge::StartFromEnvironment()
{
    const char* setting = std::getenv("WHIRLIGRAM_ACCESSIBILITY");
    // Exactly "0" turns the bridge off; an empty setting leaves it on.
    if (setting != nullptr && std::strcmp(setting, "0") == 0)
        return false;
    const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as absent.
    if ((direct == nullptr || *direct == '\0') && (session == nullptr || *session == '\0'))
        return false;
    // Lives until the process ends: window threads may be in one of its
    // hooks at any moment, up to the very end. Held here too, for when it
    // is no longer the observer (no bus answered).
    static Bridge* sBridge = nullptr;
    auto* bridge = sBridge = new Bridge();
    // Set before the thread starts, for two reasons. Windows that show while the connection is
    // being made get into fWindows, and a thread that fails at once clears the observer after this
    // line, not before it, so the failure is not undone.
    SetAccessibilityObserver(bridge);
    // The addresses are copied into strings the thread owns. A null becomes "", since a
    // std::string cannot be built from a null pointer.
    bridge->fThread = std::thread(&Bridge::_Run, bridge, std::string(session ? session : ""),
        std::string(direct ? direct : ""));
    bridge->fThread.detach();
    return true;
}

void Bridge::_Run(const std::string& sessionAddress, const std::string& accessibilityAddress)
{
    // The order matters: the sd_bus names are null pointers until Load has filled them, and
    // _Register needs the connection and unique name that _Connect leaves behind.
    if (!sdbus::Load() || !_Connect(sessionAddress, accessibilityAddress) || !_Register()) {
        // Nobody listens: the kit's hooks go quiet again.
        SetAccessibilityObserver(nullptr);
        return;
    }
    _Loop();
    SetAccessibilityObserver(nullptr);
}

// An accessibility address given directly wins, and the session bus is then not contacted.
// Otherwise a short-lived session connection is opened just to ask for the address.
bool Bridge::_Connect(const std::string& sessionAddress, const std::string& accessibilityAddress)
{
    std::string address = accessibilityAddress;
    if (address.empty()) {
        sd_bus* session = nullptr;
        if (sd_bus_new(&session) < 0)
            return false;
        sd_bus_set_address(session, sessionAddress.c_str());
        // Makes sd-bus introduce itself to the bus daemon. The second connection below needs this
        // as well, or it would have no unique name to read.
        sd_bus_set_bus_client(session, 1);
        if (sd_bus_start(session) < 0) {
            sd_bus_unref(session);
            return false;
        }
        sd_bus_set_method_call_timeout(session, kCallTimeout);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const char* found = nullptr;
        // The string found points into the reply, so it is copied into address before the reply is
        // released.
        if (sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                "GetAddress", &error, &reply, "")
                >= 0
            && sd_bus_message_read(reply, "s", &found) >= 0 && found != nullptr)
            address = found;
        // Reached after success and failure alike; a reply that is still null is accepted here.
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(session);
        if (address.empty())
            return false;
    }
    if (sd_bus_new(&fBus) < 0)
        return false;
    sd_bus_set_address(fBus, address.c_str());
    sd_bus_set_bus_client(fBus, 1);
    if (sd_bus_start(fBus) < 0)
        return false;
    sd_bus_set_method_call_timeout(fBus, kCallTimeout);
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(fBus, &unique) < 0 || unique == nullptr)
        return false;
    // Kept as our own copy: together with an object's path it forms the (so) references sent to
    // clients.
    fUniqueName = unique;
    return true;
}

bool Bridge::_Register()
{
    // Installed before Embed is sent, because the registry may call our objects as soon as it
    // hears of us.
    if (InstallInterfaces(this) < 0)
        return false;
    // The registry answers with the desktop, our parent. Asked without
    // waiting, so that whatever it asks of us meanwhile is answered.
    auto embedded = [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
        auto* bridge = static_cast<Bridge*>(userdata);
        const char* name = nullptr;
        const char* path = nullptr;
        // The two strings belong to the reply and are copied. After an error reply the registry's
        // own name and the root path, set below, stay in place.
        if (!sd_bus_message_is_method_error(reply, nullptr)
            && sd_bus_message_read(reply, "(so)", &name, &path) >= 0) {
            bridge->fDesktopName = name;
            bridge->fDesktopPath = path;
        }
        return 0;
    };
    if (sd_bus_call_method_async(fBus, nullptr, kRegistryName, kRootPath, "org.a11y.atspi.Socket",
            "Embed", embedded, this, "(so)", fUniqueName.c_str(), kRootPath)
        < 0)
        return false;
    // Stand in until the answer comes. The callback runs from sd_bus_process, in _Loop on this
    // same thread, so it cannot have run yet and its values replace these.
    fDesktopName = kRegistryName;
    fDesktopPath = kRootPath;
    // Window threads read fConnected in the hooks, so it changes under fLock. From here on their
    // events are queued instead of dropped.
    std::lock_guard<std::mutex> guard(fLock);
    fConnected = true;
    return true;
}

void Bridge::_Loop()
{
    for (;;) {
        // An event queued after this call is not lost: its wake leaves the eventfd readable, so
        // the poll below returns at once and the next round sends it.
        _SendEvents();
        int status;
        // A positive result means something was handled and more may wait. Zero means idle; a
        // negative one ends the loop and with it the bridge's service.
        while ((status = sd_bus_process(fBus, nullptr)) > 0) { }
        if (status < 0)
            return;
        // Asked for again in each round, because the events sd-bus waits for change, for example
        // while it has output left to write.
        pollfd descriptors[2] = {
            { sd_bus_get_fd(fBus), short(sd_bus_get_events(fBus)), 0 },
            { fWakeDescriptor, POLLIN, 0 },
        };
        uint64_t until = 0;
        int timeout = -1;
        // The deadline is an absolute time on the monotonic clock, in microseconds, and UINT64_MAX
        // stands for none; the timeout then stays -1 and poll waits without limit.
        if (sd_bus_get_timeout(fBus, &until) >= 0 && until != UINT64_MAX) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const uint64_t nowUsec = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
            // One is added so that poll does not wake just short of the deadline and spin: with
            // 2500 microseconds left, 2500 / 1000 + 1 waits 3 ms. The cap of 60000 ms keeps the
            // value within an int; a longer wait just takes another round.
            timeout = until <= nowUsec
                ? 0
                : int(std::min<uint64_t>((until - nowUsec) / 1000 + 1, 60000));
        }
        // A signal interrupting the wait is no failure, and the loop goes round again.
        if (poll(descriptors, 2, timeout) < 0 && errno != EINTR)
            return;
        // One read resets the counter, however many wakes it has gathered. Left unread, it would
        // make every later poll return at once.
        if (descriptors[1].revents & POLLIN) {
            eventfd_t ignored;
            eventfd_read(fWakeDescriptor, &ignored);
        }
    }
}

// Wakes add up in the eventfd's counter, so several before the next read cost one round. Called
// with fLock held, which is fine because the write does not block.
void Bridge::_Wake()
{
    if (fWakeDescriptor >= 0)
        eventfd_write(fWakeDescriptor, 1);
}

void Bridge::_SendEvents()
{
    std::vector<PendingEvent> events;
    {
        std::lock_guard<std::mutex> guard(fLock);
        // Swapping keeps the lock brief: window threads can go on queuing while the signals are
        // built and sent.
        events.swap(fEvents);
    }
    for (const PendingEvent& event : events) {
        sd_bus_message* signal = nullptr;
        const std::string interface = std::string("org.a11y.atspi.Event.") + event.category;
        // An event whose signal cannot be created is dropped, and the rest still go out.
        if (sd_bus_message_new_signal(
                fBus, &signal, event.path.c_str(), interface.c_str(), event.member)
            < 0)
            continue;
        // The parts must be appended in the order of the signal's signature: a string, two
        // integers, a variant and a dictionary.
        sd_bus_message_append(signal, "sii", event.detail.c_str(), event.detail1, event.detail2);
        switch (event.data) {
        case PendingEvent::Data::kString:
            sd_bus_message_append(signal, "v", "s", event.text.c_str());
            break;
        case PendingEvent::Data::kReference:
            // For a reference, text holds the path of the object, not words to be read.
            sd_bus_message_append(signal, "v", "(so)", fUniqueName.c_str(), event.text.c_str());
            break;
        // Serves kInt and kNone. A variant cannot be empty, so an event without data sends number,
        // which is 0 unless set.
        default:
            sd_bus_message_append(signal, "v", "i", event.number);
            break;
        }
        // The 0 is the count of entries: an empty dictionary.
        sd_bus_message_append(signal, "a{sv}", 0);
        sd_bus_send(fBus, signal, nullptr);
        // The send holds its own reference, so the one from creation is released here.
        sd_bus_message_unref(signal);
    }
}

// The table of ids

uint64 Bridge::_IdOf(const Node& node)
{
    // The object's address is the key. ObjectGone has to drop it before the address is used again,
    // or a new object would inherit the old one's id and path.
    const void* object = node.Object();
    if (auto found = fIds.find(object); found != fIds.end())
        return found->second;
    // Ids count up from 1 and are not handed out twice, so an old path cannot come to name a newer
    // object.
    const uint64 id = fNextId++;
    Entry entry;
    entry.node = node;
    // A row is filed under its list. The entry must describe the list itself, or the row through
    // which it was first met would stand for all of them.
    if (node.kind == Node::Kind::kRow) {
        entry.node.kind = Node::Kind::kView;
        entry.node.row = -1;
    }
    entry.window = BMessenger(node.window);
    // Worked out once, when the id is given, and kept for as long as the entry lives.
    entry.interfaces = InterfacesOf(entry.node);
    fIds.emplace(object, id);
    fEntries.emplace(id, entry);
    return id;
}

// A row's path is its list's id plus the row number: row 3 of the list with id 12 ends in "/12_3".
// Asking for a path gives the object an id if it had none, so this is not a mere read.
std::string Bridge::_PathOfLocked(const Node& node)
{
    switch (node.kind) {
    case Node::Kind::kApplication:
        return kRootPath;
    case Node::Kind::kNone:
        return kNullPath;
    default:
        break;
    }
    std::string path = std::string(kObjectPathPrefix) + "/" + std::to_string(_IdOf(node));
    if (node.kind == Node::Kind::kRow)
        path.append("_").append(std::to_string(node.row));
    return path;
}

// For callers that do not hold fLock. The mutex is not recursive, so code that already has it must
// use _PathOfLocked.
std::string Bridge::PathOf(const Node& node)
{
    std::lock_guard<std::mutex> guard(fLock);
    return _PathOfLocked(node);
}

// Takes a path apart and copies out the entry, so that the caller can use it after releasing
// fLock. A name of "7" gives id 7 and row -1, "7_2" gives id 7 and row 2; "7_" and "7x" are
// refused.
bool Bridge::_Lookup(const char* path, Entry* entry, int32* row)
{
    *row = -1;
    const size_t prefix = std::strlen(kObjectPathPrefix);
    // The slash is checked separately, so that a longer name which merely begins with the prefix
    // does not match.
    if (std::strncmp(path, kObjectPathPrefix, prefix) != 0 || path[prefix] != '/')
        return false;
    const char* name = path + prefix + 1;
    if (std::strcmp(name, "root") == 0) {
        entry->node = Node();
        entry->node.kind = Node::Kind::kApplication;
        entry->interfaces = kApplicationInterface;
        return true;
    }
    char* end = nullptr;
    const unsigned long long id = std::strtoull(name, &end, 10);
    if (end == name)
        return false;
    if (*end == '_') {
        const char* rowText = end + 1;
        const long value = std::strtol(rowText, &end, 10);
        // A negative row is refused, since -1 is the mark for a path without a row.
        if (end == rowText || value < 0)
            return false;
        *row = int32(value);
    }
    if (*end != '\0')
        return false;
    auto found = fEntries.find(id);
    if (found == fEntries.end())
        return false;
    *entry = found->second;
    // The entry describes the list, but a row offers its own two interfaces.
    if (*row >= 0)
        entry->interfaces = kComponent | kAction;
    return true;
}

uint32 Bridge::InterfacesOfPath(const char* path)
{
    std::lock_guard<std::mutex> guard(fLock);
    Entry entry;
    int32 row;
    // Bit 31 marks an object that was found, so one with no interface bits still differs from 0, a
    // path that names nothing.
    return _Lookup(path, &entry, &row) ? entry.interfaces | (1u << 31) : 0;
}

status_t Bridge::WithNode(const char* path, const std::function<void(const Node&)>& work)
{
    Entry entry;
    int32 row;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!_Lookup(path, &entry, &row))
            return B_BAD_VALUE;
    }
    // The application has no window, so there is nothing to lock.
    if (entry.node.kind == Node::Kind::kApplication) {
        work(entry.node);
        return B_OK;
    }
    // A window that has quit since it was listed is gone, not slow.
    const status_t locked = entry.window.LockTargetWithTimeout(kWindowLockTimeout);
    // Nothing is locked on these ways out, so there is nothing to undo.
    if (locked != B_OK)
        return locked == B_TIMED_OUT ? B_TIMED_OUT : B_BAD_VALUE;
    // The lock was taken through the messenger; the looper itself is needed to release it at the
    // end.
    BLooper* looper = nullptr;
    entry.window.Target(&looper);
    bool found;
    {
        // The object may have gone while the lock was awaited.
        std::lock_guard<std::mutex> guard(fLock);
        found = _Lookup(path, &entry, &row);
    }
    if (found) {
        Node node = entry.node;
        if (row >= 0) {
            auto* list = node.view;
            node = Node::Row(list, row);
            node.window = entry.node.window;
        }
        // fLock is free again here, so work may call PathOf. The window's lock keeps its objects
        // in place meanwhile.
        work(node);
    }
    // Must be reached when the object was not found as well, or its window would stay locked by
    // this thread.
    looper->Unlock();
    return found ? B_OK : B_BAD_VALUE;
}

// True means that the message was delivered to the window, not that work has run.
bool Bridge::Post(const char* path, std::function<void(const Node&)> work)
{
    Entry entry;
    int32 row;
    int64 task;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!_Lookup(path, &entry, &row) || entry.node.kind == Node::Kind::kApplication)
            return false;
        // Only the number travels in the message; the function waits in fTasks. It is stored
        // before sending, because the window may run the task before SendMessage returns.
        task = fNextTask++;
        fTasks.emplace(task, std::make_pair(std::string(path), std::move(work)));
    }
    BMessage message(kMsgAccessibilityTask);
    message.AddInt64("task", task);
    if (entry.window.SendMessage(&message) != B_OK) {
        std::lock_guard<std::mutex> guard(fLock);
        // No message will ask for this task, so it would stay in the table for good.
        fTasks.erase(task);
        return false;
    }
    return true;
}

void Bridge::RunTask(BWindow* window, int64 task)
{
    std::function<void(const Node&)> work;
    Node node;
    {
        std::lock_guard<std::mutex> guard(fLock);
        auto found = fTasks.find(task);
        if (found == fTasks.end())
            return;
        // Copied, because erasing the task below destroys the string it came from.
        const std::string path = found->second.first;
        work = std::move(found->second.second);
        // Taken out before the object is looked up: a task runs at most once, and one whose object
        // has gone is discarded.
        fTasks.erase(found);
        Entry entry;
        int32 row;
        // This thread works for the given window, so an object filed under another one is left
        // alone.
        if (!_Lookup(path.c_str(), &entry, &row) || entry.node.window != window)
            return;
        node = entry.node;
        if (row >= 0)
            node = Node::Row(node.view, row);
    }
    // Run without fLock: acting on a control sets off the observer's hooks, and these take the
    // same mutex.
    work(node);
}

std::vector<std::string> Bridge::WindowPaths()
{
    std::lock_guard<std::mutex> guard(fLock);
    std::vector<std::string> paths;
    // The position in this list is the child index that the ChildrenChanged events report.
    for (const auto& [window, messenger] : fWindows)
        paths.push_back(_PathOfLocked(Node::Window(window)));
    return paths;
}

// The observer

void Bridge::_Queue(PendingEvent event)
{
    // Before the bridge is registered there is no client to tell, so nothing piles up.
    if (!fConnected)
        return;
    fEvents.push_back(std::move(event));
    _Wake();
}

// The category stays "Object" and detail1 tells whether the state was gained (1) or lost (0).
void Bridge::_QueueState(const Node& node, const char* state, bool on)
{
    PendingEvent event;
    event.path = _PathOfLocked(node);
    event.member = "StateChanged";
    event.detail = state;
    event.detail1 = on ? 1 : 0;
    _Queue(std::move(event));
}

void Bridge::_QueueWindow(BWindow* window, const char* member)
{
    PendingEvent event;
    event.path = _PathOfLocked(Node::Window(window));
    event.category = "Window";
    event.member = member;
    event.data = PendingEvent::Data::kString;
    // The title is copied now, in the hook, because the signal is sent later from another thread.
    event.text = window->Title();
    _Queue(std::move(event));
}

void Bridge::WindowChanged(BWindow* window, AccessibleChange change)
{
    if (!IsPerceivableWindow(window))
        return;
    std::lock_guard<std::mutex> guard(fLock);
    auto listed = std::find_if(fWindows.begin(), fWindows.end(),
        [window](const auto& item) { return item.first == window; });
    const Node node = Node::Window(window);
    switch (change) {
    case AccessibleChange::kShown: {
        // Showing a window that is already listed announces nothing.
        if (listed != fWindows.end())
            return;
        // Listed even while _Queue still drops events, so that windows shown before the connection
        // is up can be found through WindowPaths.
        fWindows.emplace_back(window, BMessenger(window));
        PendingEvent added;
        added.path = kRootPath;
        added.member = "ChildrenChanged";
        added.detail = "add";
        // The window was just appended, so its index is the new size less one: 2 for the third.
        added.detail1 = int32(fWindows.size()) - 1;
        added.data = PendingEvent::Data::kReference;
        added.text = _PathOfLocked(node);
        _Queue(std::move(added));
        _QueueWindow(window, "Create");
        _QueueState(node, "showing", true);
        _QueueState(node, "visible", true);
        break;
    }
    case AccessibleChange::kHidden: {
        if (listed == fWindows.end())
            return;
        PendingEvent removed;
        removed.path = kRootPath;
        removed.member = "ChildrenChanged";
        removed.detail = "remove";
        // The index must be taken before the erase, which makes listed invalid: the second of
        // three windows reports 1. The window's id stays, so it has the same path if it shows
        // again.
        removed.detail1 = int32(listed - fWindows.begin());
        removed.data = PendingEvent::Data::kReference;
        removed.text = _PathOfLocked(node);
        fWindows.erase(listed);
        _QueueState(node, "showing", false);
        _QueueState(node, "visible", false);
        _Queue(std::move(removed));
        _QueueWindow(window, "Destroy");
        break;
    }
    case AccessibleChange::kActivated:
        _QueueWindow(window, "Activate");
        _QueueState(node, "active", true);
        // Reports the focused view along with the window, so that a client knows at once where
        // typing goes.
        if (BView* focus = window->CurrentFocus()) {
            const Node focused = Node::View(window, PerceivedView(focus));
            _QueueState(focused, "focused", true);
        }
        break;
    case AccessibleChange::kDeactivated:
        _QueueWindow(window, "Deactivate");
        _QueueState(node, "active", false);
        break;
    case AccessibleChange::kLabel: {
        PendingEvent named;
        named.path = _PathOfLocked(node);
        named.member = "PropertyChange";
        named.detail = "accessible-name";
        named.data = PendingEvent::Data::kString;
        named.text = window->Title();
        _Queue(std::move(named));
        break;
    }
    default:
        break;
    }
}

void Bridge::ViewChanged(
    BView* view, AccessibleChange change, int32 offset, const char* text, int32 length)
{
    BWindow* window = view->Window();
    if (!IsPerceivableWindow(window))
        return;
    std::lock_guard<std::mutex> guard(fLock);
    // Leaves before a path is made, since making one would file the view and give it an id.
    if (!fConnected)
        return;
    const Node node = Node::View(window, PerceivedView(view));
    PendingEvent event;
    event.path = _PathOfLocked(node);
    // A case that breaks has filled in event, which is queued after the switch; one that returns
    // has queued what it needs or has nothing to tell.
    switch (change) {
    case AccessibleChange::kFocused:
        _QueueState(node, "focused", true);
        event.category = "Focus";
        event.member = "Focus";
        break;
    case AccessibleChange::kUnfocused:
        _QueueState(node, "focused", false);
        return;
    case AccessibleChange::kValue: {
        // One kind of change has two meanings: for a check box or radio button it is the checked
        // state, for a slider or scroll bar the number. Other roles report nothing.
        const Role role = RoleOf(node);
        if (role == Role::kCheckBox || role == Role::kRadioButton) {
            _QueueState(node, "checked", StatesOf(node).Has(State::kChecked));
            return;
        }
        if (role != Role::kSlider && role != Role::kScrollBar)
            return;
        event.member = "PropertyChange";
        event.detail = "accessible-value";
        break;
    }
    case AccessibleChange::kEnabled: {
        // Both states follow the one flag and go out as a pair.
        const bool enabled = StatesOf(node).Has(State::kEnabled);
        _QueueState(node, "enabled", enabled);
        _QueueState(node, "sensitive", enabled);
        return;
    }
    case AccessibleChange::kLabel:
        event.member = "PropertyChange";
        event.detail = "accessible-name";
        event.data = PendingEvent::Data::kString;
        event.text = NameOf(node);
        break;
    case AccessibleChange::kTextInserted:
    case AccessibleChange::kTextDeleted: {
        auto* textView = dynamic_cast<BTextView*>(view);
        if (textView == nullptr || text == nullptr)
            return;
        event.member = "TextChanged";
        event.detail = change == AccessibleChange::kTextInserted ? "insert" : "delete";
        // Byte offsets become character counts: behind "éa", three bytes in UTF-8, the position is
        // 2. An edit leaves the text ahead of it unchanged, so this count holds for insertions and
        // deletions.
        event.detail1 = CharacterCount(textView->Text(), offset);
        event.detail2 = CharacterCount(text, length);
        event.data = PendingEvent::Data::kString;
        // Takes exactly length bytes, without relying on a terminating zero.
        event.text.assign(text, size_t(length));
        break;
    }
    case AccessibleChange::kCaretMoved: {
        auto* textView = dynamic_cast<BTextView*>(view);
        if (textView == nullptr)
            return;
        event.member = "TextCaretMoved";
        event.detail1 = CharacterCount(textView->Text(), offset);
        break;
    }
    case AccessibleChange::kSelection: {
        event.member = "SelectionChanged";
        // Queued as a copy, because event is filled in again below for a second signal with the
        // same path.
        _Queue(event);
        int32 row = -1;
        // If several rows are selected, the last one becomes the active descendant; if none is,
        // SelectionChanged goes out alone.
        for (const Node& child : ChildrenOf(node)) {
            if (StatesOf(child).Has(State::kSelected))
                row = child.row;
        }
        if (row < 0)
            return;
        event.member = "ActiveDescendantChanged";
        event.data = PendingEvent::Data::kReference;
        event.text = _PathOfLocked(Node::Row(view, row));
        break;
    }
    default:
        return;
    }
    _Queue(std::move(event));
}

void Bridge::MenuItemChanged(BMenuItem* item, AccessibleChange change)
{
    BMenu* menu = item->Menu();
    // An item that is in no menu has no window to report for.
    BWindow* window = menu != nullptr ? menu->RootWindow() : nullptr;
    if (!IsPerceivableWindow(window))
        return;
    std::lock_guard<std::mutex> guard(fLock);
    if (!fConnected)
        return;
    const Node node = Node::MenuItem(window, item);
    if (change == AccessibleChange::kFocused) {
        // The user moved to the item in an open menu.
        _QueueState(node, "focused", true);
        PendingEvent focus;
        focus.path = _PathOfLocked(node);
        focus.category = "Focus";
        focus.member = "Focus";
        _Queue(std::move(focus));
        return;
    }
    if (fIds.find(item) == fIds.end())
        return; // no client has seen it yet
    // What changed is not looked at here, so the mark, the enabled state and the name are all
    // reported.
    _QueueState(node, "checked", item->IsMarked());
    _QueueState(node, "enabled", item->IsEnabled());
    PendingEvent named;
    named.path = _PathOfLocked(node);
    named.member = "PropertyChange";
    named.detail = "accessible-name";
    named.data = PendingEvent::Data::kString;
    named.text = NameOf(node);
    _Queue(std::move(named));
}

// The address is compared but not followed, so it may belong to a view, a menu item or a window.
// Tasks still waiting for the object stay queued; RunTask drops them when the lookup fails.
void Bridge::ObjectGone(const void* object)
{
    std::lock_guard<std::mutex> guard(fLock);
    if (auto found = fIds.find(object); found != fIds.end()) {
        // The entry goes first, while found still holds its id.
        fEntries.erase(found->second);
        fIds.erase(found);
    }
    fWindows.erase(std::remove_if(fWindows.begin(), fWindows.end(),
                       [object](const auto& item) { return item.first == object; }),
        fWindows.end());
}

} // namespace platform::accessibility
