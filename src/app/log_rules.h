// The program's log lines (categories "qtx.*") stay off standard error unless asked for:
// QT_LOGGING_RULES (and a QT_LOGGING_CONF file) take precedence over these rules.
#pragma once

#include <QLoggingCategory>
#include <QString>

// Debug and info lines off; warnings too when `warnings` is false (qtx-k27ctl, which reports
// its own failures).
inline void QuietLogByDefault(bool warnings)
{
    QString rules = QStringLiteral("qtx.*.debug=false\nqtx.*.info=false");
    if (!warnings)
        rules += QStringLiteral("\nqtx.*.warning=false");
    QLoggingCategory::setFilterRules(rules);
}
