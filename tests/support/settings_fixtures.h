// Test helper: the settings tests' fixture files, in tests/settings/fixtures.
#pragma once

#include "file_helpers.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#ifndef SETTINGS_FIXTURE_DIR
#error "define SETTINGS_FIXTURE_DIR as the path of tests/settings/fixtures"
#endif

inline QByteArray fixture(const char* name)
{
    return read_bytes(QStringLiteral(SETTINGS_FIXTURE_DIR "/") + QLatin1StringView(name));
}
