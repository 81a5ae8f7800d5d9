// Logging category of the skin engine (QT_LOGGING_RULES="qtx.skin.debug=true").
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcSkin)

// folder + file with '/' separators and one separator between them.
QString SkinJoinPath(const QString& folder, const QString& file);
