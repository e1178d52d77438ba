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

MainWindow::MainWindow(std::function<FileInDirectory()> find_settings_file)
    : find_settings_file_(std::move(find_settings_file))
{
}

template <class File> void MainWindow::record_position(const File& file, const QString& path)
{
    settings_ = load_settings(file);
    try {
        save_window_position(*this, settings_, "main_window");
    } catch (const SettingsError& error) {
        throw SettingsError(printable_path_utf8(path) + ": " + error.what());
    }
    save_settings(file, settings_);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Each step's error names the settings file, so that whoever reads the
    // warning knows which file to mend; the reading and writing steps' errors
    // do so already.
    try {
        if (find_settings_file_) {
            const FileInDirectory file = find_settings_file_();
            record_position(file, file.path());
        } else {
            record_position(settings_file_, settings_file_);
        }
    } catch (const std::exception& error) {
        report_not_saved(error.what());
    }
    event->accept();
}

} // namespace quintara
