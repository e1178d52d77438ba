// The application's logging category, and the message handler that sends
// every message to standard error as exactly one line: "quintara: ...".
#pragma once

#include <QLoggingCategory>

namespace quintara {

Q_DECLARE_LOGGING_CATEGORY(app_log)

// Installs a message handler that writes each message, its control
// characters escaped as printable_path() does and formatted by
// qFormatLogMessage (so QT_MESSAGE_PATTERN still applies), plus a line feed
// to standard error in one write. Without it, Qt on Apple systems may send
// messages to the unified log instead when standard error is not a terminal.
void log_to_standard_error();

} // namespace quintara
