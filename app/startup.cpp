// The start-up sequence, in the order the steps must run.
#include "app/startup.h"

#include "app/app_log.h"
#include "app/data_dir_check.h"
#include "app/instance_guard.h"
#include "app/language.h"
#include "app/main_window.h"
#include "platform/locations.h"
#include "platform/process_signals.h"
#include "platform/standard_streams.h"
#include "platform/system.h"

#include <QApplication>
#include <QTranslator>
#include <chrono>
#include <exception>

namespace quintara {

int run_quintara(int& argc, char** argv)
{
    keep_standard_streams_open();
    log_to_standard_error();
    survive_failed_writes();
    try {
        extend_library_path();
        ensure_app_support_dir();
        // Until the application object exists, SIGTERM, SIGINT and SIGHUP
        // keep their default effect: a copy waiting here just ends.
        std::optional<InstanceGuard> guard =
            wait_for_instance_guard(RETRY, std::chrono::seconds(WAIT_SEC));
        if (!guard)
            return 1;

        QApplication::setApplicationName(QStringLiteral("Quintara"));
        QApplication app(argc, argv);
        const QLocale locale = choose_locale(preferred_languages());
        QTranslator translator;
        QTranslator translator_app;
        install_translations(locale, translator, translator_app);

        // The directory may be renamed or deleted while this copy runs, and
        // another copy may then hold the one made at the path: each close
        // first makes sure this copy still holds what it writes into, and
        // then writes relative to that directory.
        MainWindow window(
            [&guard, data_dir = app_support_dir()] { return held_settings_file(guard, data_dir); });
        // A polite end: the window closes by the normal path, so its close
        // handler records the position, and the loop then returns.
        const TerminationSignals termination_signals([&window](int) {
            if (window.close())
                QCoreApplication::quit();
        });
        window.show();
        (void)QApplication::exec();
        return 0;
    } catch (const std::exception& error) {
        qCCritical(app_log).noquote() << QString::fromUtf8(error.what());
        return 2;
    }
}

} // namespace quintara
