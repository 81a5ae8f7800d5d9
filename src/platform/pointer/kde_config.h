// Sets one entry in a KDE configuration file (KConfig's INI dialect: nested groups written as
// "[Outer][Inner]", entries "Key=Value", case-sensitive), keeping every other line as it stands.
// The file is replaced atomically; a missing file (and folder) is created.
#pragma once

#include <QString>
#include <QStringList>

// False when a group name cannot be written as it stands (brackets, a backslash, a line break),
// the file is not a readable regular file of a sane size, or it cannot be written.
bool SetKdeConfigEntry(const QString& path, const QStringList& groups, const QString& key, const QString& value);
// The entry's value; empty when the file, the group or the key is missing.
QString KdeConfigEntry(const QString& path, const QStringList& groups, const QString& key);
