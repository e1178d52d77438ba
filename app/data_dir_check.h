// The main window's close checks, before its close handler writes anything,
// that this copy still holds the lock on the application-data directory the
// settings file lies in.
#pragma once

#include "app/instance_guard.h"

#include <QObject>
#include <QString>
#include <optional>

namespace quintara {

// An event filter for the main window. On each close event it makes sure,
// with hold_current_data_dir(), that this copy holds the directory that
// `data_dir` names now. When it does, the close goes on to the window's own
// close handler. When it does not (the directory was replaced while this copy
// ran, and another copy holds the new one, or nothing that can be locked is
// there now), the handler is skipped, so this copy never writes into a
// directory it does not hold: one line on standard error says so, and the
// window closes all the same.
class DataDirCheck : public QObject {
public:
    DataDirCheck(std::optional<InstanceGuard>& guard, QString data_dir);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<InstanceGuard>& guard_;
    QString data_dir_;
};

} // namespace quintara
