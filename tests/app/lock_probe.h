// Test helper: which process holds a flock(2) lock on a file or directory,
// read from /proc/locks so that looking never takes or disturbs the lock.
#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// The pid holding an flock lock on what `path` names now (the inode it names
// at the time of the call, without following a symbolic link), or -1 when
// none does.
inline qint64 lock_holder_pid(const QString& path)
{
    struct stat file_status {};
    if (::lstat(QFile::encodeName(path).constData(), &file_status) != 0)
        return -1;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return -1;
    // "1: FLOCK  ADVISORY  WRITE 3929 fe:00:10952892 0 EOF": the device's
    // major and minor numbers in hexadecimal, then the inode in decimal.
    const QByteArray device_and_inode =
        QByteArray::number(major(file_status.st_dev), 16).rightJustified(2, '0') + ':' +
        QByteArray::number(minor(file_status.st_dev), 16).rightJustified(2, '0') + ':' +
        QByteArray::number(quint64(file_status.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == device_and_inode)
            return fields[4].toLongLong();
    }
    return -1;
}
