// The main window and its close handler.
#include "main_window.h"

#include "settings_file.h"
#include "window_position.h"

#include <QCloseEvent>
#include <exception>
#include <iostream>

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
