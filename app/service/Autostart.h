#pragma once
// Starting the desktop program with the user's session, hidden in the
// notification area (--minimized): an XDG autostart entry on Linux
// (~/.config/autostart/morrigalstane.desktop), the user's Run key on
// Windows.
#include <QByteArray>
#include <QString>

namespace autostart {

// The session starts the program.
bool isOn();
// Turns it on for `program` (its absolute path) or off; false, with the
// reason, when the entry cannot be written or removed.
bool apply(bool on, const QString& program, QString* error);

// Linux: where the entry lies, and what it holds.
QString entryPath();
QByteArray desktopEntry(const QString& program);
// One argument of a desktop entry's Exec line, quoted where it must be.
QString execArgument(const QString& argument);

}  // namespace autostart
