/*
 * Runs a private X server (Xvfb) and D-Bus session bus as child processes and types keys into the
 * program's windows through XTEST. Start launches both and reads the display number and bus
 * address from the first line each prints. Type opens a fresh X connection per call through
 * TKeyboard, whose Open must succeed before FindWindow, Focus or Type are used. KeyCode turns
 * symbols into key codes from the mapping Open fetched, and FakeKey sends hand-built XTEST
 * requests. The End and Wait methods stop the children in separate steps; the destructor stops
 * whatever still runs, the bus first.
 */
#include "TestDesktop.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTest>

#ifdef QUENOR_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

// Bounds each wait for a child's first line and for a child to end after terminate or kill.
constexpr int cStartMs = 20000;
// The program loads its engine and derives keys from the password before the next window shows; under a
// loaded machine that takes a while.
constexpr int cWindowMs = 60000;

/// The first line the process writes, or empty when it writes none in time.
QString FirstLine(QProcess& AProcess)
{
    const QDeadlineTimer deadline(cStartMs);
    // Loops until a whole line is buffered, the deadline passes or the process has ended; a
    // partial line alone does not end the wait.
    while (!AProcess.canReadLine() && !deadline.hasExpired() && AProcess.state() != QProcess::NotRunning)
        AProcess.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    // Gives an empty string both on timeout and when the process ended without a full line; the
    // caller treats either as failure.
    return AProcess.canReadLine() ? QString::fromUtf8(AProcess.readLine().trimmed()) : QString();
}

void Stop(QProcess& AProcess)
{
    if (AProcess.state() == QProcess::NotRunning)
        return;
    // Asks politely first; kill follows only when the process has not ended within cStartMs.
    AProcess.terminate();
    if (!AProcess.waitForFinished(cStartMs))
        AProcess.kill();
    // The second wait lets the killed process be reaped before the QProcess is reused or
    // destroyed.
    AProcess.waitForFinished(cStartMs);
}

#ifdef QUENOR_HAVE_XCB
// The one XTEST request needed, FakeInput, built by hand: the library of the extension is not needed for it.
xcb_extension_t gXTest = {"XTEST", 0};
constexpr uint8_t cXTestFakeInput = 2;
// Mirrors the XTEST FakeInput wire layout field by field; only Type, Detail and Root are set,
// since xcb_send_request fills in the major opcode, minor opcode and length itself.
struct TFakeInputRequest
{
    uint8_t MajorOpcode;
    uint8_t MinorOpcode;
    uint16_t Length;
    uint8_t Type;
    uint8_t Detail;
    uint8_t Pad0[2];
    uint32_t Time;
    xcb_window_t Root;
    uint8_t Pad1[8];
    int16_t RootX;
    int16_t RootY;
    uint8_t Pad2[7];
    uint8_t DeviceId;
};
// 36 bytes is nine 4-byte units, the length the X protocol carries for this request.
static_assert(sizeof(TFakeInputRequest) == 36);

constexpr xcb_keysym_t cReturnKeySym = 0xff0d;
constexpr xcb_keysym_t cShiftKeySym = 0xffe1;

// Frees xcb replies with std::free, since xcb allocates them with malloc.
struct TFree
{
    void operator()(void* APointer) const { std::free(APointer); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

class TKeyboard
{
public:
    explicit TKeyboard(const QString& ADisplay)
        : FConnection(xcb_connect(ADisplay.toLocal8Bit().constData(), nullptr))
    {}
    ~TKeyboard() { xcb_disconnect(FConnection); }
    TKeyboard(const TKeyboard&) = delete;
    TKeyboard& operator=(const TKeyboard&) = delete;

    // Must succeed before any other method: KeyCode dereferences FMapping and FakeKey uses FRoot.
    // Returns an empty string on success, else the reason.
    QString Open()
    {
        if (xcb_connection_has_error(FConnection))
            return QStringLiteral("no connection to the X server");
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(FConnection, &gXTest);
        if (!xtest || !xtest->present)
            return QStringLiteral("the X server has no XTEST extension");
        const xcb_setup_t* setup = xcb_get_setup(FConnection);
        // Takes the root of the first screen only; Xvfb is started with a single screen 0.
        FRoot = xcb_setup_roots_iterator(setup).data->root;
        FMinKeyCode = setup->min_keycode;
        // One mapping row per key code in range; for key codes 8 to 255 that is 248 rows.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        FMapping.reset(xcb_get_keyboard_mapping_reply(
            FConnection, xcb_get_keyboard_mapping(FConnection, setup->min_keycode, uint8_t(count)), nullptr));
        if (!FMapping)
            return QStringLiteral("the X server has no keyboard mapping");
        return {};
    }

    /// The top-level window in front that is shown and whose title begins with ATitle, else none.
    xcb_window_t FindWindow(const QString& ATitle)
    {
        // Lists only the root's direct children, which are the top-level windows when no window
        // manager reparents them.
        TReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // Children come bottom to top.
        for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
            TReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                FConnection, xcb_get_window_attributes(FConnection, children[i]), nullptr));
            // Skips unmapped windows and override-redirect ones such as menus and tooltips, which
            // are not meant to take focus.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect)
                continue;
            TReply<xcb_get_property_reply_t> name(xcb_get_property_reply(
                FConnection,
                xcb_get_property(FConnection, 0, children[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr));
            if (!name)
                continue;
            const QString title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                                    xcb_get_property_value_length(name.get()));
            if (title.startsWith(ATitle))
                return children[i];
        }
        return XCB_WINDOW_NONE;
    }

    QString Focus(xcb_window_t AWindow)
    {
        TReply<xcb_generic_error_t> error(
            xcb_request_check(FConnection, xcb_set_input_focus_checked(FConnection, XCB_INPUT_FOCUS_POINTER_ROOT,
                                                                       AWindow, XCB_CURRENT_TIME)));
        // The checked request plus xcb_request_check makes the server's error, if any, come back
        // here rather than as an event.
        return error ? QStringLiteral("the window took no focus (X error %1)").arg(error->error_code) : QString();
    }

    QString Type(const QStringList& AWords)
    {
        // Looks up Shift once; it is needed only when a symbol sits in the shifted column.
        const xcb_keycode_t shift = KeyCode(cShiftKeySym).first;
        for (const QString& word : AWords) {
            QList<xcb_keysym_t> symbols;
            // A word equal to "Return" presses that key, so a literal text "Return" cannot be
            // typed; for {"demo", "Return"} the keys are d, e, m, o, then Return.
            if (word == QLatin1String("Return"))
                symbols << cReturnKeySym;
            else
                for (const QChar character : word)
                    symbols << xcb_keysym_t(character.unicode());
            for (const xcb_keysym_t symbol : symbols) {
                const auto [code, shifted] = KeyCode(symbol);
                // Stops at the first symbol with no key; keys for earlier symbols have already
                // been sent.
                if (code == 0 || (shifted && shift == 0))
                    return QStringLiteral("no key for the symbol 0x%1").arg(symbol, 0, 16);
                // Shift is pressed before and released after the key, so the server sees the
                // shifted symbol.
                if (shifted)
                    FakeKey(XCB_KEY_PRESS, shift);
                FakeKey(XCB_KEY_PRESS, code);
                FakeKey(XCB_KEY_RELEASE, code);
                if (shifted)
                    FakeKey(XCB_KEY_RELEASE, shift);
            }
        }
        // A reply comes only after the server has carried out everything sent before.
        TReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
        // A null reply means the connection broke, so some keys may not have arrived.
        return sync ? QString() : QStringLiteral("the X server went away while typing");
    }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FRoot = XCB_WINDOW_NONE;
    xcb_keycode_t FMinKeyCode = 0;
    TReply<xcb_get_keyboard_mapping_reply_t> FMapping;

    /// The key that gives the symbol, and whether it needs Shift; key 0 when there is none.
    std::pair<xcb_keycode_t, bool> KeyCode(xcb_keysym_t ASymbol) const
    {
        // Needs a successful Open, since FMapping is dereferenced without a check.
        const int perKey = FMapping->keysyms_per_keycode;
        const int symbols = xcb_get_keyboard_mapping_keysyms_length(FMapping.get());
        const xcb_keysym_t* table = xcb_get_keyboard_mapping_keysyms(FMapping.get());
        // Searches the unshifted column of every key before the shifted one, so a key that gives
        // the symbol without Shift wins; a hit in row 30 with min key code 8 yields key code 38.
        for (int column = 0; column < qMin(perKey, 2); ++column)
            for (int key = 0; (key + 1) * perKey <= symbols; ++key)
                if (table[key * perKey + column] == ASymbol)
                    return {xcb_keycode_t(FMinKeyCode + key), column == 1};
        return {0, false};
    }

    void FakeKey(uint8_t AType, xcb_keycode_t ACode)
    {
        // Two parts (the request and an empty padding part) of the XTEST extension with the
        // FakeInput minor opcode; isvoid 1 says no reply comes.
        static const xcb_protocol_request_t cRequest = {2, &gXTest, cXTestFakeInput, 1};
        TFakeInputRequest request = {};
        request.Type = AType;
        request.Detail = ACode;
        request.Root = FRoot;
        // xcb_send_request writes into the two entries before the vector it gets, so the data
        // starts at parts[2] and parts[3] stays an empty padding part.
        iovec parts[4] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof(request);
        // Flags 0: the request is sent unchecked and queued, so it may leave only at the sync in
        // Type.
        xcb_send_request(FConnection, 0, parts + 2, &cRequest);
    }
};
#endif

} // namespace

// The bus goes first, then the X server; Stop returns at once for a process that is not running.
TTestDesktop::~TTestDesktop()
{
    Stop(FBus);
    Stop(FXServer);
}

QString TTestDesktop::Unavailable()
{
#ifdef QUENOR_HAVE_XCB
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("Xvfb is not installed (package xvfb)");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon is not installed (package dbus-daemon)");
    // The xcb platform plugin is looked for in Qt's own plugin folder, where Qt loads it from.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so")))
        return QStringLiteral("Qt's xcb platform plugin is not installed (package qt6-qpa-plugins)");
    return {};
#else
    return QStringLiteral("built without the xcb headers (package libxcb1-dev)");
#endif
}

QString TTestDesktop::Start()
{
    // The server picks a free display itself and names it on the given descriptor: no race with other tests.
    FXServer.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1024x768x24")});
    // With -displayfd 1 Xvfb writes its display number to standard output, so the first line is
    // just that number; "0" becomes ":0".
    const QString display = FirstLine(FXServer);
    if (display.isEmpty())
        return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(FXServer.readAllStandardError());
    FDisplay = QLatin1Char(':') + display;

    // Runs only after the X server is up; if Xvfb fails, the bus is never started.
    FBus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // --print-address=1 makes the daemon print its address as its first line on standard output.
    FBusAddress = FirstLine(FBus);
    if (FBusAddress.isEmpty())
        return QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(FBus.readAllStandardError());
    return {};
}

QString TTestDesktop::Type(const QString& AWindowTitle, const QStringList& AWords)
{
#ifdef QUENOR_HAVE_XCB
    // A fresh connection per call, closed when keyboard goes out of scope.
    TKeyboard keyboard(FDisplay);
    if (QString failed = keyboard.Open(); !failed.isEmpty())
        return failed;
    xcb_window_t window = XCB_WINDOW_NONE;
    // qWaitFor retries until the window shows or cWindowMs pass, handling events between tries;
    // the lambda stores the found window as it tests.
    if (!QTest::qWaitFor([&] { return (window = keyboard.FindWindow(AWindowTitle)) != XCB_WINDOW_NONE; }, cWindowMs))
        return QStringLiteral("no window \"%1\" was shown").arg(AWindowTitle);
    if (QString failed = keyboard.Focus(window); !failed.isEmpty())
        return failed;
    return keyboard.Type(AWords);
#else
    Q_UNUSED(AWindowTitle);
    Q_UNUSED(AWords);
    return Unavailable();
#endif
}

void TTestDesktop::EndBus()
{
    // Waits so the bus is surely gone before the caller checks how the program reacts.
    FBus.terminate();
    FBus.waitForFinished(cStartMs);
}

void TTestDesktop::EndXServer()
{
    // Returns without waiting; WaitForXServerEnd does the wait, so the caller can act in between.
    FXServer.terminate();
}

void TTestDesktop::WaitForXServerEnd()
{
    FXServer.waitForFinished(cStartMs);
}
