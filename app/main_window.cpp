// The main window and its close handler.
#include "app/main_window.h"

#include "app/app_log.h"
#include "app/window_placement.h"
#include "platform/printable_path.h"
#include "settings/settings_file.h"
#include "settings/settings_location.h"

#include <QCloseEvent>
#include <exception>
#include <string>
#include <utility>

namespace quintara {

namespace {

void report_not_saved(const std::string& cause)
{
    qCWarning(app_log, "the main window's position was not saved: %s", cause.c_str());
}

} // namespace

MainWindow::MainWindow()
    : MainWindow(settings_file_path())
{
}

MainWindow::MainWindow(QString settings_file)
    : settings_file_(std::move(settings_file))
{
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Each step's error names the settings file, so that whoever reads the
    // warning knows which file to mend; the reading and writing steps' errors
    // do so already.
    try {
        settings = load_settings(settings_file_);
        try {
            save_window_position(*this, settings, "main_window");
        } catch (const SettingsError& error) {
            throw SettingsError(printable_path_utf8(settings_file_) + ": " + error.what());
        }
        save_settings(settings_file_, settings);
    } catch (const std::exception& error) {
        report_not_saved(error.what());
    }
    event->accept();
}

} // namespace quintara
