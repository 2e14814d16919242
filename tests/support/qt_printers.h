/*
 * GoogleTest calls these PrintTo overloads when an assertion on a QString, QByteArray, QStringList
 * or QPoint fails, so the values print as quoted text, a bracketed list or coordinates.
 */
#pragma once
// Readable failure messages for Qt values in GoogleTest assertions.
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
// Every item is quoted and followed by a space, so a list of a and b prints as ["a" "b" ].
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[';
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << ']';
}
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << '(' << p.x() << ", " << p.y() << ')'; }
