// The start-up sequence, in the order the steps must run.
#include "app/startup.h"

#include "app/instance_guard.h"
#include "app/language.h"
#include "app/main_window.h"
#include "platform/locations.h"
#include "platform/system.h"

#include <QApplication>
#include <QTranslator>
#include <chrono>
#include <exception>
#include <iostream>

namespace quintara {

int run_quintara(int& argc, char** argv)
{
    try {
        extend_library_path();
        ensure_app_support_dir();
        const std::optional<InstanceGuard> guard =
            wait_for_instance_guard(RETRY, std::chrono::seconds(WAIT_SEC));
        if (!guard)
            return 1;

        QApplication::setApplicationName(QStringLiteral("Quintara"));
        QApplication app(argc, argv);
        const QLocale locale = choose_locale(preferred_languages());
        QTranslator translator;
        QTranslator translator_app;
        install_translations(locale, translator, translator_app);

        MainWindow window;
        window.show();
        (void)QApplication::exec();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "Quintara: " << error.what() << std::endl;
        return 2;
    }
}

} // namespace quintara
