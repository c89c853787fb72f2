#pragma once

#include <functional>

class LockWatch;
class QSqlQuery;

// A statement of the direct window that may wait for a row another user holds. It runs on a
// thread of its own while the window goes on answering: `waiting` is called every few tens of
// milliseconds (it lets events through, and raises to stop). The connection's watch bounds the
// wait by the installation's LockTimeout, with the stand-in's message; a stop raised by `waiting`
// cancels the statement and is raised again once the statement has ended.
namespace DbLockWait {
bool exec(QSqlQuery &query, LockWatch &watch, const std::function<void()> &waiting);
}
