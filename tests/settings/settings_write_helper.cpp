// Runs one settings write under a file-size limit, so that the write-failure
// tests can make a write fail part-way without limiting their own process.
//
//   settings_write_helper LIMIT_BYTES settings FILE_PATH SETTINGS_JSON
//   settings_write_helper LIMIT_BYTES item FILE_PATH VALUE_JSON KEY...
//
// Exits with 0 after a write, 2 after a SettingsError (its message on
// standard error) and 1 when misused.
#include "settings/json_text.h"
#include "settings/settings_file.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <sys/resource.h>

using namespace quintara;

namespace {

Json argument_json(const char* text)
{
    return parse_json_text(text);
}

// Past the limit a write fails with EFBIG instead of raising SIGXFSZ, whose
// default action would end the process before the failure could show.
bool limit_file_size(const char* limit_text)
{
    char* end = nullptr;
    const unsigned long long limit = std::strtoull(limit_text, &end, 10);
    if (end == limit_text || *end != '\0')
        return false;
    rlimit limits{};
    if (getrlimit(RLIMIT_FSIZE, &limits) != 0)
        return false;
    limits.rlim_cur = rlim_t(limit);
    return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limits) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || !limit_file_size(argv[1]))
        return 1;
    const std::string_view operation = argv[2];
    const QString path = QString::fromLocal8Bit(argv[3]);
    try {
        if (operation == "settings" && argc == 5) {
            save_settings(path, argument_json(argv[4]));
        } else if (operation == "item" && argc >= 6) {
            std::vector<std::string> key_path(argv + 5, argv + argc);
            save_setting_item(path, key_path, argument_json(argv[4]));
        } else {
            return 1;
        }
    } catch (const SettingsError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 0;
}
