// Moving windows to recorded positions and recording their positions.
#include "app/window_placement.h"

#include "settings/window_position.h"

#include <QTimer>
#include <QWidget>

namespace quintara {

void restore_window_position(QWidget& window, const Settings& settings,
                             const std::string& window_key)
{
    const QPoint target = window_position_from(settings, window_key);
    window.move(target);
    // With the window as context the timer is dropped if the window is
    // destroyed first, so the lambda never sees a dangling pointer.
    QTimer::singleShot(0, &window,
                       [target, target_window = &window] { target_window->move(target); });
}

void save_window_position(const QWidget& window, Settings& settings, const std::string& window_key)
{
    store_window_position(settings, window_key, window.pos());
}

} // namespace quintara
