/*
 * Lists the threads of this process whose names start with "SDLAudio" or "Pulse", by reading each
 * /proc/self/task/<id>/comm file. Tests expect an empty list once the sound device is let go.
 */
#pragma once
// The threads of this process that SDL's sound drivers run (SDLAudioP2, PulseHotplug, …).
#include <QDir>
#include <QFile>
#include <QStringList>

inline QStringList soundThreads() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread that exits between the listing and this open is skipped.
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // trimmed drops the newline that ends each comm file.
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(QStringLiteral("SDLAudio")) || name.startsWith(QStringLiteral("Pulse")))
            names << name;
    }
    return names;
}
