#pragma once

class TDatabase;

// Gathers the figures the engine plans its statements by (row counts, spread of index values),
// after writes that change them much: a carry-forward, an import, a move onto a server. A
// failure only leaves the older figures: it is not reported.
void RefreshStatistics(TDatabase& db);
