// Linked into the benchmark build of Quintara only: once the application
// object exists, closes every top-level window on the event loop's first
// pass, so the whole start-up and close run without anyone at the screen.
#include <QApplication>
#include <QTimer>
#include <QWidget>

static void close_windows_on_first_pass()
{
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->close();
    });
}
Q_COREAPP_STARTUP_FUNCTION(close_windows_on_first_pass)
