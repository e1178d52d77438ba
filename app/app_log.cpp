// The application's logging category and its standard-error message handler.
#include "app/app_log.h"

#include "platform/printable_path.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <unistd.h>

namespace quintara {

Q_LOGGING_CATEGORY(app_log, "quintara")

namespace {

void write_line_to_standard_error(QtMsgType type, const QMessageLogContext& context,
                                  const QString& message)
{
    // Every message is escaped here, Qt's own included (which repeat paths
    // as they are), so that each stays one line and no control sequence
    // reaches a terminal.
    QByteArray line = qFormatLogMessage(type, context, printable_path(message)).toLocal8Bit();
    line += '\n';
    // One write for the whole line, so that lines of processes sharing the
    // stream never interleave; the loop only finishes a short write. A write
    // that fails (standard error closed, or a pipe nobody reads) loses the
    // line and nothing else.
    const char* next = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, next, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        next += written;
        left -= written;
    }
}

} // namespace

void log_to_standard_error()
{
    qInstallMessageHandler(write_line_to_standard_error);
}

} // namespace quintara
