#pragma once

#include <functional>

class AppLog;

// Runs one busy operation under the wait cursor and logs its own elapsed time, also when it
// raises; the error then passes on to the caller. Operations nest: each logs its own duration
// and only the outermost one gives the normal cursor back.
void ShowWait(AppLog &log, const std::function<void()> &aMethod);
