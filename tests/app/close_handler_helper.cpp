// Closes a real main window once, offscreen, over the settings file it is
// given, for the close-handler tests that need a time limit: a close that
// hangs shows as a process that does not end, and the test kills it.
//
//   close_handler_helper SETTINGS_FILE
//
// Exits with 0 when the close event came back accepted and 3 when it did not;
// the close handler's warnings reach standard error, one line each.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 1;
    quintara::MainWindow window(QFile::decodeName(argv[1]));
    window.show();
    QCloseEvent event;
    event.ignore();
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted() ? 0 : 3;
}
