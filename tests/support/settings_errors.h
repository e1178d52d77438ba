// Test helper: catching SettingsError and checking what its message names.
#pragma once

#include "settings/settings_error.h"

#include <QString>
#include <QStringList>
#include <QTest>

// The message of the SettingsError that `operation` throws; empty when it
// returns normally.
template <class Operation> QString settings_error_of(Operation&& operation)
{
    try {
        operation();
    } catch (const quintara::SettingsError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}

// Fails the current test unless `message` (evaluated once) is non-empty and
// holds each of `parts`.
#define VERIFY_SETTINGS_ERROR(message, parts)                                                      \
    do {                                                                                           \
        const QString settings_message = (message);                                                \
        QVERIFY2(!settings_message.isEmpty(), "no SettingsError was thrown");                      \
        for (const QString& part : (parts))                                                        \
            QVERIFY2(                                                                              \
                settings_message.contains(part),                                                   \
                qPrintable(QStringLiteral("\"%1\" lacks \"%2\"").arg(settings_message, part)));    \
    } while (false)
