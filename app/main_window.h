// The application's single top-level window.
#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // A top-level window with nothing of its own: no title, size, position,
    // menu or central widget.
    MainWindow() = default;
};
