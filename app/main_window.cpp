// The main window and its close handler.
#include "app/main_window.h"

#include "settings/settings_file.h"
#include "settings/window_position.h"

#include <QCloseEvent>
#include <exception>
#include <iostream>

namespace quintara {

void MainWindow::closeEvent(QCloseEvent* event)
{
    try {
        settings = load_settings();
        save_window_position(*this, settings, "main_window");
        save_settings(settings);
    } catch (const std::exception& error) {
        std::cerr << "Quintara: the main window's position was not saved: " << error.what()
                  << std::endl;
    }
    event->accept();
}

} // namespace quintara
