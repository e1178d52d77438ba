// macOS implementation of the platform layer: the "AppleLanguages" user
// default, the loader's executable path and Application Support.
#include "platform/system.h"

#import <Foundation/Foundation.h>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mach-o/dyld.h>
#include <vector>

namespace quintara {

std::optional<QStringList> preferred_languages()
{
    @autoreleasepool {
        id value = [[NSUserDefaults standardUserDefaults] objectForKey:@"AppleLanguages"];
        if (![value isKindOfClass:[NSArray class]])
            return std::nullopt;
        QStringList languages;
        for (id entry in static_cast<NSArray*>(value)) {
            if ([entry isKindOfClass:[NSString class]])
                languages.append(QString::fromNSString(static_cast<NSString*>(entry)));
        }
        if (languages.isEmpty())
            return std::nullopt;
        return languages;
    }
}

QByteArray executable_path()
{
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    char resolved[PATH_MAX];
    if (::realpath(buffer.data(), resolved) == nullptr)
        return {};
    return QByteArray(resolved);
}

QString user_data_root_for(const UserDataInputs& inputs)
{
    return inputs.home() + QStringLiteral("/Library/Application Support");
}

QString user_data_root()
{
    return user_data_root_for({std::nullopt, home_dir});
}

} // namespace quintara
