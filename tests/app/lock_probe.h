// Test helper: which process holds a flock(2) lock on a file, read from
// /proc/locks so that looking never takes or disturbs the lock.
#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QThread>
#include <sys/stat.h>

// The pid holding an flock lock on `path`, or -1 when none does.
inline qint64 lock_holder_pid(const QString& path)
{
    struct stat file_status {};
    if (::stat(QFile::encodeName(path).constData(), &file_status) != 0)
        return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    // "1: FLOCK  ADVISORY  WRITE 3929 fe:00:10952892 0 EOF"
    const QByteArray inode_suffix = ':' + QByteArray::number(quint64(file_status.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5].endsWith(inode_suffix))
            return fields[4].toLongLong();
    }
    return -1;
}

// Polls until `pid` holds the lock on `path` or `timeout_ms` have passed.
inline bool wait_until_lock_held_by(const QString& path, qint64 pid, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        if (lock_holder_pid(path) == pid)
            return true;
        QThread::msleep(10);
    }
    return lock_holder_pid(path) == pid;
}
