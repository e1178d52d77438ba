// The application's logging category. Its messages reach standard error as
// one line each, "quintara: ...".
#pragma once

#include <QLoggingCategory>

namespace quintara {

Q_DECLARE_LOGGING_CATEGORY(app_log)

} // namespace quintara
