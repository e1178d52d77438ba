// Checking, at each close of the main window, that the application-data
// directory is still this copy's.
#include "app/data_dir_check.h"

#include "app/app_log.h"
#include "platform/printable_path.h"

#include <QEvent>
#include <exception>
#include <utility>

namespace quintara {

DataDirCheck::DataDirCheck(std::optional<InstanceGuard>& guard, QString data_dir)
    : guard_(guard)
    , data_dir_(std::move(data_dir))
{
}

bool DataDirCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    QString message;
    try {
        if (hold_current_data_dir(guard_, data_dir_))
            return false; // on to the window's close handler
        message = QStringLiteral("the application-data directory %1 was replaced while Quintara "
                                 "ran, and another copy holds the one there now")
                      .arg(printable_path(data_dir_));
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what()) +
                  QStringLiteral(" (it was replaced while Quintara ran)");
    }
    // Consumed, yet still accepted: the window closes without its handler.
    event->accept();
    qCWarning(app_log).noquote() << "the window's position was not saved:" << message;
    return true;
}

} // namespace quintara
