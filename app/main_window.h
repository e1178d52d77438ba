// The application's single top-level window. Each time it closes it records
// its position in the settings file.
#pragma once

#include "platform/file_replace.h"
#include "settings/settings_object.h"

#include <QMainWindow>
#include <QString>
#include <functional>

namespace quintara {

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // A top-level window with nothing of its own: no title, size, position,
    // menu or central widget. It does not restore a recorded position. Its
    // settings file is the user's, settings_file_path().
    MainWindow();

    // The same window, keeping its settings in the file at `settings_file`.
    explicit MainWindow(QString settings_file);

    // The same window, asking `find_settings_file` at each close for the
    // settings file, which it then reads and writes relative to the open
    // directory it is given. When that throws, the close saves nothing and
    // reports why.
    explicit MainWindow(std::function<FileInDirectory()> find_settings_file);

    // The settings the most recent close loaded and recorded the position in.
    const Settings& settings() const { return settings_; }

protected:
    // Reloads the settings file, records the window's position under
    // "main_window" and writes the file back. A failing step skips the rest
    // and is reported as one warning of the app_log category that names the
    // settings file; the close goes ahead regardless.
    void closeEvent(QCloseEvent* event) override;

private:
    template <class File> void record_position(const File& file, const QString& path);

    // Set only by closeEvent.
    Settings settings_;
    QString settings_file_;
    std::function<FileInDirectory()> find_settings_file_; // used when set
};

} // namespace quintara
