// End to end under a real X server: the bundle executable's window is moved
// and then closed the way a window manager closes it (WM_DELETE_WINDOW), after
// which the process ends with status 0 and the settings file holds the
// defaults and the window's position. Run inside xvfb-run.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace {

// The mapped top-level window of process `pid` that accepts WM_DELETE_WINDOW.
Window find_window_of(Display* display, qint64 pid)
{
    // Passing False for only_if_exists creates an atom that no client has interned yet, so both
    // are valid for comparison even before the application starts up.
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom delete_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children,
               &count);
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, remaining;
        unsigned char* data = nullptr;
        // An absent property still returns Success but leaves data null, hence the second check.
        // The length of 1 asks for one 32-bit item.
        if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &remaining, &data) != Success ||
            !data)
            continue;
        // Xlib hands back format-32 items as C longs, 8 bytes each on 64-bit Linux, so the value
        // is read as unsigned long rather than a 32-bit type. A property of another type yields
        // zero items and fails the items check.
        const bool ours = items == 1 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid;
        XFree(data);
        XWindowAttributes attributes;
        // A window that is created but not yet mapped is passed over, so a caller that polls gets
        // 0 until it is on screen.
        if (!ours || !XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        Atom* protocols = nullptr;
        int protocol_count = 0;
        if (XGetWMProtocols(display, children[i], &protocols, &protocol_count)) {
            if (std::find(protocols, protocols + protocol_count, delete_atom) !=
                protocols + protocol_count)
                found = children[i];
            XFree(protocols);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Asks the client to close its window instead of destroying it from outside, so the application
// runs its own close handling.
void send_delete_window(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask and no propagation, the server delivers the event to the client
    // that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent merely queues the request. The caller next blocks on the process without touching
    // this connection, so an unflushed message would never leave.
    XFlush(display);
}

} // namespace

class TestWindowManagerClose : public QObject {
    Q_OBJECT

private slots:
    void close_records_position_in_settings_file();
};

void TestWindowManagerClose::close_records_position_in_settings_file()
{
    // The deleter closes the connection on early returns too, since a failing QVERIFY leaves the
    // function.
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr),
                                                                 XCloseDisplay);
    Display* display = connection.get();
    QVERIFY2(display, "no X display; run under xvfb-run");

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // Starts the application without existing settings and decides where the file read at the end
    // lies.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + "/data");
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QTemporaryDir runtime_dir; // created 0700, as the runtime directory must be
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir.path());
    // Declared after both temporary directories, so it is destroyed first: after a failed check,
    // the QProcess destructor kills the child before its directories are removed.
    QProcess quintara;
    quintara.setProcessEnvironment(environment);
    quintara.start(QStringLiteral(QUINTARA_EXECUTABLE), {});
    QVERIFY(quintara.waitForStarted());

    Window window = 0;
    // A started process has not necessarily mapped its window, so the search repeats for up to 10
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT((window = find_window_of(display, quintara.processId())) != 0, 10000);

    // With no window manager the frame is the window itself, so where X puts
    // it is what the application must record.
    XMoveWindow(display, window, 123, 77);
    XSync(display, False);
    // Attribute coordinates are relative to the parent, here the root window, so they equal screen
    // coordinates.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, window, &attributes);
            return attributes.x == 123 && attributes.y == 77;
        }(),
        5000);
    QTest::qWait(200); // let the application see the ConfigureNotify

    send_delete_window(display, window);
    QVERIFY(quintara.waitForFinished(10000));
    // Checked before the exit status so that a failure shows what the application printed; even a
    // single warning fails the test.
    QCOMPARE(QString::fromLocal8Bit(quintara.readAllStandardError()), QString());
    QCOMPARE(quintara.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quintara.exitCode(), 0);

    QFile file(home.path() + "/data/org.quintara.Quintara/setting.json");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto settings = nlohmann::ordered_json::parse(file.readAll().toStdString());
    // The main_window pair repeats the numbers given to XMoveWindow and must change with them.
    auto expected = nlohmann::ordered_json::parse(R"({
        "same_person_threshold": "middle", "len_factor_level": "middle",
        "segment_length_level": "middle", "use_priority_words": false,
        "split_long_sentences": false, "use_single_language": true,
        "window_positions": {
            "main_window": [123, 77], "help_dialog": [350, 250], "setting_dialog": [400, 250],
            "personinfo_edit_dialog": [320, 220], "add_or_edit_word_dialog": [340, 260],
            "custom_about_dialog": [360, 280], "priority_words_dialog": [280, 230],
            "srt_edit_dialog": [400, 260], "input_dialog": [360, 290]}})");
    // Dumping both sides drops whitespace differences, while ordered_json keeps key order, so
    // reordered keys in the file fail the comparison.
    QCOMPARE(QString::fromStdString(settings.dump()), QString::fromStdString(expected.dump()));
}

// The test process needs no GUI application object: it talks to X through Xlib, and the window
// belongs to the child.
QTEST_GUILESS_MAIN(TestWindowManagerClose)
#include "tst_window_manager_close.moc"
