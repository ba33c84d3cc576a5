#pragma once

// While TZ is unset the C library looks at /etc/localtime again, a call into the file system, on
// every conversion to or from local time, and every date-time read, stored or shown converts.
// Naming that same zone file once keeps the zone in memory; a TZ the user set is left alone.
// Called first in main, before any thread starts.
void KeepLocalTimeZone();
