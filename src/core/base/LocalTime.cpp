/*
 * Points TZ at the system zone file, but only when the user has not set TZ.
 */
#include "LocalTime.h"

#include <QByteArray>
#include <QtGlobal>

void KeepLocalTimeZone()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}
