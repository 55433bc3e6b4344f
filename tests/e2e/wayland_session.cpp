// A Wayland session of the test's own: sway on wlroots' headless backend with one output, which
// refuses to run as root and so runs as an unprivileged user when the test is root; a virtual
// pointer and a virtual keyboard of the test's own (the wlroots virtual-pointer and the
// virtual-keyboard protocols); screenshots with grim, the clipboard read with wl-paste.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"

namespace varnel::test {
namespace {

// The requests of the two protocols' interfaces, in their order on the wire, as
// wayland-scanner would describe them; the test sends requests only.
const wl_interface* kNoTypes[5] = {};
extern const wl_interface kVirtualPointer;
extern const wl_interface kVirtualKeyboard;
// An entry's place in this array is its opcode, so entries must not be reordered:
// "motion_absolute" stands second and is sent as kMotionAbsolute, 1. In the signatures u is an
// unsigned number, i a signed one, f a fixed-point number, o an object, n a new object, h a file
// descriptor, and ? allows a null. The longest signature has five arguments, hence the five nulls
// of kNoTypes.
const wl_message kVirtualPointerRequests[] = {
    {"motion", "uff", kNoTypes},   {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},   {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},       {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes}, {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
// Version 1, nine requests and no events. The count is written by hand and must match the length
// of the array above.
const wl_interface kVirtualPointer = {"zwlr_virtual_pointer_v1", 1, 9,
                                      kVirtualPointerRequests,   0, nullptr};
// One type for each argument of "?on": the seat, then the interface of the object to be created.
const wl_interface* kNewPointerTypes[] = {&wl_seat_interface, &kVirtualPointer};
const wl_message kPointerManagerRequests[] = {
    {"create_virtual_pointer", "?on", kNewPointerTypes},
    {"destroy", "", kNoTypes},
};
// The name is also what VirtualInput::Global compares with the compositor's announcements.
const wl_interface kPointerManager = {"zwlr_virtual_pointer_manager_v1", 1, 2,
                                      kPointerManagerRequests,           0, nullptr};
// The keymap request carries the format, a file descriptor and the size in bytes; the descriptor
// travels beside the message, not in it.
const wl_message kVirtualKeyboardRequests[] = {
    {"keymap", "uhu", kNoTypes},
    {"key", "uuu", kNoTypes},
    {"modifiers", "uuuu", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kVirtualKeyboard = {"zwp_virtual_keyboard_v1", 1, 4,
                                       kVirtualKeyboardRequests,  0, nullptr};
// As for the pointer, but the signature has no "?", so the seat must not be null here.
const wl_interface* kNewKeyboardTypes[] = {&wl_seat_interface, &kVirtualKeyboard};
const wl_message kKeyboardManagerRequests[] = {
    {"create_virtual_keyboard", "on", kNewKeyboardTypes},
};
const wl_interface kKeyboardManager = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                       kKeyboardManagerRequests,          0, nullptr};

// Opcodes, which are indices into kVirtualPointerRequests; a change there must be followed here.
enum PointerRequest : std::uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4 };
// Opcodes, which are indices into kVirtualKeyboardRequests.
enum KeyboardRequest : std::uint32_t { kKeymap = 0, kKey = 1, kModifiers = 2 };

constexpr std::uint32_t kLinuxButtonLeft = 0x110;  // BTN_LEFT; right and middle follow
constexpr std::uint32_t kXkbKeymapFormatV1 = 1;
// Start passes the same number to setpriv as text, so the two must be changed together.
constexpr uid_t kUnprivilegedUser = 65534;  // nobody, nogroup

// Event times in Wayland are 32-bit milliseconds with no fixed origin, so the cut to 32 bits does
// no more than wrap about every 49.7 days. 12 s and 345678901 ns give 12345. The monotonic clock
// does not jump when the system's time is set.
std::uint32_t Milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A pointer and a keyboard of the test's own on the compositor's seat, as a Wayland client.
class VirtualInput {
  public:
    // Every early return leaves ready_ false, with some of the pointers still null. The other
    // methods use those pointers unchecked, so the caller must ask Ready() first.
    VirtualInput(const std::string& socket, const Geometry& layout) : layout_(layout) {
        display_ = wl_display_connect(socket.c_str());
        if (display_ == nullptr) {
            return;
        }
        wl_registry* registry = wl_display_get_registry(display_);
        // Static because libwayland keeps the pointer to the listener and does not copy it. The
        // second entry ignores globals that are withdrawn later.
        static const wl_registry_listener listener = {&VirtualInput::Global,
                                                      [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(registry, &listener, this);
        // The compositor announces its globals in answer to the registry request; after this round
        // trip Global has run for each of them, so a null below means that the compositor does not
        // offer that interface.
        wl_display_roundtrip(display_);
        if (seat_ == nullptr || pointerManager_ == nullptr || keyboardManager_ == nullptr) {
            return;
        }
        // Opcode 0 creates the device. The last nullptr only fills the place of the new object's
        // id, which libwayland assigns itself; the new object is the return value.
        pointer_ =
            wl_proxy_marshal_flags(pointerManager_, 0, &kVirtualPointer, 1, 0, seat_, nullptr);
        keyboard_ =
            wl_proxy_marshal_flags(keyboardManager_, 0, &kVirtualKeyboard, 1, 0, seat_, nullptr);
        // The keymap has to go before any key, since the protocol makes a key without a keymap an
        // error. The round trip fails if the compositor has answered with a protocol error.
        ready_ = SendKeymap() && wl_display_roundtrip(display_) >= 0;
    }

    // Runs after a constructor that stopped early too, hence the null checks. The proxies are not
    // destroyed one by one: closing the connection makes the compositor drop the client's objects,
    // the two devices included.
    ~VirtualInput() {
        if (state_ != nullptr) {
            xkb_state_unref(state_);
        }
        if (keymap_ != nullptr) {
            xkb_keymap_unref(keymap_);
        }
        if (context_ != nullptr) {
            xkb_context_unref(context_);
        }
        if (display_ != nullptr) {
            wl_display_disconnect(display_);
        }
    }
    // A copy would release the same handles twice, and the registry's listener holds the address
    // of this object.
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;

    bool Ready() const { return ready_; }

    // The position is sent as a fraction of an extent: in a layout 1280 wide at x 0, 640 of 1280
    // is the middle. The subtraction makes it relative to the layout's corner; a point left of or
    // above that corner would wrap to a huge unsigned number.
    void MoveTo(int x, int y) {
        wl_proxy_marshal_flags(
            pointer_, kMotionAbsolute, nullptr, 1, 0, Milliseconds(),
            static_cast<std::uint32_t>(x - layout_.x), static_cast<std::uint32_t>(y - layout_.y),
            static_cast<std::uint32_t>(layout_.width), static_cast<std::uint32_t>(layout_.height));
        FramePointer();
    }

    // Button 3 becomes 0x111, right, and 2 becomes 0x112, middle; any number other than 1 and 3 is
    // taken as the middle button.
    void Button(int xdotoolButton, bool down) {
        // xdotool's 1, 2, 3 are left, middle, right; Linux numbers them left, right, middle.
        const std::uint32_t offset = xdotoolButton == 1 ? 0 : xdotoolButton == 3 ? 1 : 2;
        wl_proxy_marshal_flags(pointer_, kButton, nullptr, 1, 0, Milliseconds(),
                               kLinuxButtonLeft + offset, down ? 1u : 0u);
        FramePointer();
    }

    // A key by its keysym, with the keys of the modifiers held around it.
    void Chord(const std::vector<std::string>& modifiers, xkb_keysym_t keysym) {
        // Code 0 is no real key in evdev, so KeyOf can use it to say that the keymap has none.
        const auto [keycode, shifted] = KeyOf(keysym);
        if (keycode == 0) {
            ADD_FAILURE() << "no key for keysym " << keysym;
            return;
        }
        // In the order they go down: the caller's modifiers, then Shift if the keysym lies on the
        // key's second level. Ctrl with the keysym A presses 29, 42 and 30, then releases 30, 42
        // and 29.
        std::vector<std::uint32_t> held;
        for (const std::string& modifier : modifiers) {
            held.push_back(
                KeyOf(xkb_keysym_from_name(ModifierKey(modifier).c_str(), XKB_KEYSYM_NO_FLAGS))
                    .first);
        }
        if (shifted) {
            held.push_back(KeyOf(xkb_keysym_from_name("Shift_L", XKB_KEYSYM_NO_FLAGS)).first);
        }
        for (const std::uint32_t key : held) {
            SendKey(key, true);
        }
        SendKey(keycode, true);
        SendKey(keycode, false);
        for (auto key = held.rbegin(); key != held.rend(); ++key) {
            SendKey(*key, false);
        }
        // Returns once the compositor has handled the whole chord; the program under test may not
        // have reacted yet, so callers still have to wait for its effect.
        wl_display_roundtrip(display_);
    }

  private:
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t /*version*/) {
        auto* input = static_cast<VirtualInput*>(data);
        // Binds at version 1, the version the tables above describe, whatever newer version is
        // offered.
        const auto bind = [&](const wl_interface* type) {
            return static_cast<wl_proxy*>(wl_registry_bind(registry, name, type, 1));
        };
        // The first seat is kept if several are announced; both devices are created on it.
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && input->seat_ == nullptr) {
            input->seat_ = bind(&wl_seat_interface);
        } else if (std::strcmp(interface, kPointerManager.name) == 0) {
            input->pointerManager_ = bind(&kPointerManager);
        } else if (std::strcmp(interface, kKeyboardManager.name) == 0) {
            input->keyboardManager_ = bind(&kKeyboardManager);
        }
    }

    // The keysym name of the left-hand key. Any name not listed here, "shift" among them, gives
    // Shift.
    static std::string ModifierKey(const std::string& modifier) {
        if (modifier == "ctrl") {
            return "Control_L";
        }
        if (modifier == "alt") {
            return "Alt_L";
        }
        if (modifier == "super") {
            return "Super_L";
        }
        return "Shift_L";
    }

    // A US keyboard's keymap, handed to the compositor in a file of its own.
    bool SendKeymap() {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
        keymap_ = context_ != nullptr
                      ? xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                      : nullptr;
        if (keymap_ == nullptr) {
            return false;
        }
        state_ = xkb_state_new(keymap_);
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        // Counts the terminating zero byte, which is written to the file too.
        const std::size_t size = std::strlen(text) + 1;
        // An anonymous file in memory, so nothing is left on disk. Close-on-exec keeps the
        // descriptor out of processes the test starts meanwhile.
        const int file = memfd_create("varnel-keymap", MFD_CLOEXEC);
        const bool written = file >= 0 && write(file, text, size) == static_cast<ssize_t>(size);
        std::free(text);
        if (written) {
            wl_proxy_marshal_flags(keyboard_, kKeymap, nullptr, 1, 0, kXkbKeymapFormatV1, file,
                                   static_cast<std::uint32_t>(size));
        }
        // Closing at once is fine: libwayland duplicates a descriptor when it queues the request.
        if (file >= 0) {
            close(file);
        }
        return written;
    }

    // The evdev code of the key that gives the keysym, and whether it needs Shift.
    std::pair<std::uint32_t, bool> KeyOf(xkb_keysym_t keysym) const {
        // The lowest keycode wins when several keys give the keysym. Only the first layout and its
        // first two levels, plain and shifted, are looked at; a keysym that needs AltGr is not
        // found.
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_);
             code <= xkb_keymap_max_keycode(keymap_); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
                for (int i = 0; i < count; ++i) {
                    if (syms[i] == keysym) {
                        // XKB keycodes are evdev codes plus 8: "a" is 38 there and is returned as
                        // 30, false; "!" is 10 on its second level and is returned as 2, true.
                        return {code - 8, level == 1};
                    }
                }
            }
        }
        return {0, false};
    }

    // The key, then the modifiers it leaves held: a virtual keyboard's client keeps the
    // keyboard's state itself.
    void SendKey(std::uint32_t key, bool down) {
        wl_proxy_marshal_flags(keyboard_, kKey, nullptr, 1, 0, Milliseconds(), key, down ? 1u : 0u);
        // The library counts in XKB keycodes, so the 8 that KeyOf took off is added again. The
        // update must come before the masks are read: after Shift_L goes down, the request below
        // reports Shift as held, and the next key is read as shifted.
        xkb_state_update_key(state_, key + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        wl_proxy_marshal_flags(keyboard_, kModifiers, nullptr, 1, 0,
                               xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                               xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                               xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                               xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    // A frame ends a group of pointer events that belong together; clients may hold events back
    // until it comes. The round trip makes sure the compositor has taken the move or press before
    // the caller goes on.
    void FramePointer() {
        wl_proxy_marshal_flags(pointer_, kFrame, nullptr, 1, 0);
        wl_display_roundtrip(display_);
    }

    // The origin and extent that MoveTo measures positions against.
    Geometry layout_;
    wl_display* display_ = nullptr;
    wl_proxy* seat_ = nullptr;
    wl_proxy* pointerManager_ = nullptr;
    wl_proxy* keyboardManager_ = nullptr;
    wl_proxy* pointer_ = nullptr;
    wl_proxy* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    // The client's own copy of which keys are down; it stays right only if every key goes through
    // SendKey.
    xkb_state* state_ = nullptr;
    bool ready_ = false;
};

// A top-level window as the compositor's tree shows it.
struct TreeWindow {
    pid_t pid = 0;
    std::string name;
    Geometry rect;
    bool focused = false;
    bool visible = false;
    // Whether sway has applied a layout of the window (WaylandSession::Settled): the tree's
    // current_border_width is of the applied layout, 0 until the first, its rect of the layout
    // asked for.
    bool placed = false;
};

// Walks the tree depth first and appends to the list. Only nodes with a pid are windows; outputs,
// workspaces and containers are just passed through. Windows on hidden workspaces are added too,
// with visible false.
void CollectWindows(const QJsonObject& node, std::vector<TreeWindow>& windows) {
    if (node.contains(QStringLiteral("pid"))) {
        const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
        // A missing value reads as 0, so such a window counts as not placed.
        const bool placed = node.value(QStringLiteral("current_border_width")).toInt() > 0;
        windows.push_back(TreeWindow{static_cast<pid_t>(node.value(QStringLiteral("pid")).toInt()),
                                     node.value(QStringLiteral("name")).toString().toStdString(),
                                     Geometry{rect.value(QStringLiteral("x")).toInt(),
                                              rect.value(QStringLiteral("y")).toInt(),
                                              rect.value(QStringLiteral("width")).toInt(),
                                              rect.value(QStringLiteral("height")).toInt()},
                                     node.value(QStringLiteral("focused")).toBool(),
                                     node.value(QStringLiteral("visible")).toBool(), placed});
    }
    // Sway keeps floating windows, as dialogs often are, in a list apart from the tiled ones.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            CollectWindows(child.toObject(), windows);
        }
    }
}

class WaylandSession final : public DesktopSession {
  public:
    explicit WaylandSession(const SessionSize& size) : size_(size) {}

    // The order matters: the input disconnects while the compositor still runs, and the compositor
    // goes before the folder that holds its log and sockets. Left to the members' own destructors,
    // both would come after the removal. The error code keeps a failed removal from throwing.
    ~WaylandSession() override {
        input_.reset();
        compositor_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Must succeed before the session is used: it sets the socket paths and input_, which the
    // other methods rely on. After false, only Log and destruction make sense.
    bool Start() {
        // The counter keeps several sessions of one test process apart: process 4711 gets folders
        // ending in 4711-1 and 4711-2.
        folder_ = std::filesystem::temp_directory_path() /
                  ("varnel-wayland-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
        // Two runtime folders, because such a folder should belong to its user alone: sway may run
        // as another user than the test and its programs. When the test is root, only the
        // compositor's folder changes its owner.
        const std::filesystem::path compositorRuntime = folder_ / "compositor";
        clientRuntime_ = folder_ / "client";
        std::filesystem::create_directories(compositorRuntime);
        std::filesystem::create_directories(clientRuntime_);
        std::filesystem::permissions(compositorRuntime, std::filesystem::perms::owner_all);
        std::filesystem::permissions(clientRuntime_, std::filesystem::perms::owner_all);
        const bool root = geteuid() == 0;
        if (root && chown(compositorRuntime.c_str(), kUnprivilegedUser, kUnprivilegedUser) != 0) {
            return false;
        }
        WriteConfig();
        std::vector<std::string> command = {"/usr/bin/sway", "-c", (folder_ / "config").string()};
        if (root) {
            // Put in front of sway's command: setpriv drops the user, group and extra groups, then
            // runs sway in its own place.
            command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups"});
        }
        // HOME and the runtime folder lead into the session's folder, so sway makes its sockets
        // where the loop below looks. The headless backend needs no screen, and pixman draws in
        // software, without a GPU.
        compositor_.emplace(command, folder_.string(), (folder_ / "sway.log").string(),
                            EnvironmentChanges{{"HOME", folder_.string()},
                                               {"XDG_RUNTIME_DIR", compositorRuntime.string()},
                                               {"WLR_BACKENDS", "headless"},
                                               {"WLR_RENDERER", "pixman"},
                                               {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                               {"DISPLAY", std::nullopt},
                                               {"WAYLAND_DISPLAY", std::nullopt},
                                               {"SWAYSOCK", std::nullopt}});
        const bool listening = WaitFor(
            [&] {
                for (const auto& entry : std::filesystem::directory_iterator(compositorRuntime)) {
                    const std::string name = entry.path().filename();
                    // The socket check passes over the lock file that lies beside the display's
                    // socket under a similar name.
                    if (entry.is_socket() && name.starts_with("wayland-")) {
                        socket_ = entry.path().string();
                    } else if (entry.is_socket() && name.starts_with("sway-ipc.")) {
                        ipc_ = entry.path().string();
                    }
                }
                // A socket file can exist before sway serves it, so the wait ends only when sway
                // has answered a query. The query is not run until both paths are known.
                return !socket_.empty() && !ipc_.empty() &&
                       RunCommand("swaymsg -s " + Quoted(ipc_) + " -t get_outputs").exitCode == 0;
            },
            30s);
        if (!listening) {
            return false;
        }
        // Only now, since it connects in its constructor. The sole output lies at 0,0 with scale
        // 1, so positions on the screen are pixels of the output.
        input_ = std::make_unique<VirtualInput>(socket_, Screen());
        return input_->Ready();
    }

    // Empty when the log cannot be read, for example because sway was never started.
    std::string Log() const {
        std::ifstream log(folder_ / "sway.log");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

    Platform Kind() const override { return Platform::Wayland; }

    // The display is given as a full path, so the program finds the compositor although its own
    // runtime folder is another one.
    EnvironmentChanges ProgramEnvironment() const override {
        EnvironmentChanges changes = {{"WAYLAND_DISPLAY", socket_},
                                      {"XDG_RUNTIME_DIR", clientRuntime_.string()},
                                      {"QT_QPA_PLATFORM", "wayland"},
                                      {"DISPLAY", std::nullopt},
                                      {"QT_MESSAGE_PATTERN", kMessagePattern}};
        // The scale is applied by Qt alone; the compositor's output stays at scale 1, so window
        // rectangles and pictures remain in output pixels.
        if (size_.scale != 1) {
            changes.emplace_back("QT_SCALE_FACTOR", std::to_string(size_.scale));
        }
        return changes;
    }

    std::optional<Geometry> FindWindow(pid_t pid, const std::string& title) override {
        const auto window = Window(pid, title);
        return window ? std::optional(window->rect) : std::nullopt;
    }

    // The tree's rect is where sway lays the window out; a new window stands there, for the
    // screen and for the pointer, only once sway has applied that layout, after the program has
    // answered its configure. Until then sway finds the window under the pointer at its rect but
    // gives the program the pointer's position as if the window stood at 0,0: a press lands
    // elsewhere in the window. No effect of the program's own moves or fades its windows here.
    bool Settled(pid_t pid, const std::string& title) override {
        const auto window = Window(pid, title);
        return window && window->placed;
    }

    // Looks at the windows of every process; empty when none has the focus.
    std::string FocusedTitle() override {
        for (const TreeWindow& window : Windows()) {
            if (window.focused) {
                return window.name;
            }
        }
        return {};
    }

    void MoveTo(int x, int y) override { input_->MoveTo(x, y); }
    void Press(int button) override { input_->Button(button, true); }
    void Release(int button) override { input_->Button(button, false); }

    // Blanks part the chords and "+" parts the keys of one, the last being the key itself: "ctrl+a
    // Return" presses a with Ctrl held, then Return alone. The plus key must therefore be written
    // by its name, "plus".
    void Keys(const std::string& keys) override {
        std::istringstream chords(keys);
        for (std::string chord; chords >> chord;) {
            std::vector<std::string> parts;
            std::istringstream names(chord);
            for (std::string part; std::getline(names, part, '+');) {
                parts.push_back(part);
            }
            const std::string key = parts.back();
            parts.pop_back();
            // The exact name goes first because case can matter: "a" and "A" are different
            // keysyms. Only a name unknown as written, such as "return", is tried again without
            // regard to case.
            xkb_keysym_t keysym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_NO_FLAGS);
            if (keysym == XKB_KEY_NoSymbol) {
                keysym = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
            }
            input_->Chord(parts, keysym);
        }
    }

    // Each byte is taken as one character, so the text should be ASCII. "H" is found on its key's
    // second level, and Chord adds the Shift.
    void Type(const std::string& text) override {
        for (const char c : text) {
            input_->Chord({}, xkb_utf32_to_keysym(static_cast<unsigned char>(c)));
        }
    }

    std::string Capture(const Geometry& area) override {
        const std::string picture =
            ShellBytes(ClientEnvironment() + " grim -t ppm -g '" + std::to_string(area.x) + "," +
                       std::to_string(area.y) + " " + std::to_string(area.width) + "x" +
                       std::to_string(area.height) + "' - 2>/dev/null");
        // P6, width, height, the largest value, one blank, then the pixels.
        std::size_t at = 0;
        // Each round skips blanks and then one field, leaving the position at the blank after it.
        // With "P6\n40 30\n255\n" it stops at 2, 5, 8 and 12, and the pixels begin at 13. Only one
        // blank is skipped at the end, as a pixel's byte may look like a blank itself. An empty
        // picture, from a grim that failed, ends the loop and gives an empty string.
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = picture.find_first_of(" \n", picture.find_first_not_of(" \n", at));
        }
        return at == std::string::npos ? std::string() : picture.substr(at + 1);
    }

    // The text comes from the program that owns the clipboard, so one that does not answer would
    // block wl-paste; after 5 seconds it is stopped. Without the option a newline could be added
    // to the text.
    std::string ClipboardText() override {
        return ShellBytes(ClientEnvironment() + " timeout 5 wl-paste --no-newline 2>/dev/null");
    }

    Geometry Screen() const override { return {0, 0, size_.width, size_.height}; }

  private:
    void WriteConfig() const {
        std::ofstream config(folder_ / "config");
        // No borders or title bars of the compositor's own around the windows (the width of the
        // borders that are not drawn shows in the tree once a window's layout is applied); a
        // window that asks to be activated (xdg-activation) gets the focus, as GNOME and KDE
        // give it.
        config << "output HEADLESS-1 resolution " << size_.width << "x" << size_.height
               << " position 0,0 scale 1\n"
               << "default_border none 1\n"
               << "default_floating_border none 1\n"
               << "focus_on_window_activation focus\n"
               << "xwayland disable\n";
    }

    // A prefix for shell commands that run as clients of this compositor; the paths are quoted
    // because a shell reads them.
    std::string ClientEnvironment() const {
        return "env -u DISPLAY WAYLAND_DISPLAY=" + Quoted(socket_) +
               " XDG_RUNTIME_DIR=" + Quoted(clientRuntime_.string());
    }

    // The visible top-level window of the process whose title matches.
    std::optional<TreeWindow> Window(pid_t pid, const std::string& title) const {
        // The title is a regular expression and may match any part of the name; anchor it to match
        // the whole. The first match in tree order is returned.
        const std::regex wanted(title);
        for (const TreeWindow& window : Windows()) {
            if (window.pid == pid && window.visible && std::regex_search(window.name, wanted)) {
                return window;
            }
        }
        return std::nullopt;
    }

    // Asks sway anew on each call, so the answer is a snapshot. If the query fails, the text does
    // not parse and the list is empty, which callers see as no window.
    std::vector<TreeWindow> Windows() const {
        const std::string tree = ShellBytes("swaymsg -r -s " + Quoted(ipc_) + " -t get_tree");
        std::vector<TreeWindow> windows;
        CollectWindows(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object(), windows);
        return windows;
    }

    // Shared by all sessions of the process, and only ever counted up, so a folder's name is not
    // used twice.
    static inline int count_ = 0;
    SessionSize size_;
    std::filesystem::path folder_;
    std::filesystem::path clientRuntime_;
    // Full paths of sway's two sockets, empty until Start has found them.
    std::string socket_;
    std::string ipc_;
    std::optional<ChildProcess> compositor_;
    std::unique_ptr<VirtualInput> input_;
};

}  // namespace

// Null on failure, with the test marked as failed. The log is read before the return, because the
// session's destructor removes the folder it lies in.
std::unique_ptr<DesktopSession> StartWaylandSession(const SessionSize& size) {
    auto session = std::make_unique<WaylandSession>(size);
    if (!session->Start()) {
        ADD_FAILURE() << "the headless compositor did not start or took no virtual input "
                         "(tools/setup.sh installs sway); its log:\n"
                      << session->Log();
        return nullptr;
    }
    return session;
}

}  // namespace varnel::test
