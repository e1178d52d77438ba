// Test helper: sets or unsets environment variables for one scope and puts
// back what was there before, also when a failing QCOMPARE returns early.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    ~ScopedEnvironment()
    {
        // Restored in reverse, so a variable changed twice ends as it began.
        for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) {
            if (entry->second)
                qputenv(entry->first.constData(), *entry->second);
            else
                qunsetenv(entry->first.constData());
        }
    }

    ScopedEnvironment& set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
        return *this;
    }

    ScopedEnvironment& unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
        return *this;
    }

private:
    void remember(const char* name)
    {
        std::optional<QByteArray> old;
        if (qEnvironmentVariableIsSet(name))
            old = qgetenv(name);
        saved_.emplace_back(QByteArray(name), std::move(old));
    }

    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};
