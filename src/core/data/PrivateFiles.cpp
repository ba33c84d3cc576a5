/*
 * POSIX helpers that keep the program's files readable by their owner only: exclusive creation at
 * mode 0600, setting 0600 on an existing file, and a process-wide umask of 077.
 */
#include "PrivateFiles.h"

#include "base/Errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void CreatePrivateFile(const QString& file)
{
    // O_EXCL makes an existing file an error instead of reusing its mode. O_CLOEXEC keeps the
    // descriptor from leaking into child processes.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        throw EZnError(QStringLiteral("无法创建文件 %1: %2")
                           .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

void MakeFilePrivate(const QString& file)
{
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void UsePrivateFileModes() { ::umask(S_IRWXG | S_IRWXO); }
