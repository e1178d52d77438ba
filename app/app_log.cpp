// Definition of the application's logging category.
#include "app/app_log.h"

namespace quintara {

Q_LOGGING_CATEGORY(app_log, "quintara")

} // namespace quintara
