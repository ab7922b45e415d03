/*
 * Holds per-session engine state: the date format, a base folder for relative table paths, a cache
 * of opened tables keyed by resolved path, and at most one open transaction journal. OpenTable
 * reuses a cached table only while its file still has the same device and id, so a replaced file
 * is opened again. DefaultSession is one shared session, built on first use.
 */
#include "engine/session.h"

#include <cctype>

#include "engine/dbf/ascii_case.h"
#include "engine/dbf/journal.h"
#include "engine/env/env.h"
#include "engine/error.h"
#include "engine/sql/values.h"

namespace lumi {

Session::Session() = default;

Session::~Session() {
  // An open BEGIN that was never committed is rolled back by the journal.
}

void Session::SetDateFormat(const std::string& format) {
  sql::CheckDateFormat(format);
  date_format_ = format;
}

// Backslashes become slashes and relative paths get the base folder in front, e.g. "data\x.dbf"
// with base "C:\app" gives "C:/app/data/x.dbf".
std::string Session::ResolvePath(const std::string& written) const {
  std::string p = written;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // "/x", "//server/x" and "C:/x" are absolute.
  bool absolute = (!p.empty() && p[0] == '/') ||
                  (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0])));
  if (!absolute && !base_folder_.empty()) {
    std::string base = base_folder_;
    for (char& c : base) {
      if (c == '\\') c = '/';
    }
    if (base.back() != '/') base.push_back('/');
    p = base + p;
  }
  return p;
}

dbf::Table Session::OpenTable(const std::string& resolved, const std::string& written) {
  auto it = open_tables_.find(resolved);
  if (it != open_tables_.end()) {
    env::FileInfo st;
    // A failed stat or a changed device or id drops the cached entry, and the table is resolved
    // and opened again.
    if (env::Current().StatPath(it->second.table.path(), &st) &&
        st.device == it->second.device && st.id == it->second.inode) {
      return it->second.table;
    }
    open_tables_.erase(it);
  }
  auto found = dbf::Table::Resolve(resolved);
  if (!found) throw EngineError("Unknown table \"" + written + "\"");
  KeptTable kept;
  kept.table = dbf::Table::Open(*found);
  env::FileInfo st;
  if (env::Current().StatPath(kept.table.path(), &st)) {
    kept.device = st.device;
    kept.inode = st.id;
    // Only tables that can be stat'ed are cached; at 32 entries the whole cache is emptied, not
    // just one entry.
    if (open_tables_.size() >= 32) open_tables_.clear();
    open_tables_[resolved] = kept;
  }
  return kept.table;
}

void Session::ReleaseTable(const std::string& resolved) {
  for (auto it = open_tables_.begin(); it != open_tables_.end();) {
    // Matches either the cache key or the table's own path, ignoring case.
    if (dbf::EqualsIgnoringCase(it->first, resolved) ||
        dbf::EqualsIgnoringCase(it->second.table.path(), resolved))
      it = open_tables_.erase(it);
    else
      ++it;
  }
}

void Session::Begin() {
  if (transaction_) throw EngineError("BEGIN: a transaction is already open");
  transaction_ = std::make_unique<dbf::Journal>();
}

void Session::Commit() {
  if (!transaction_) throw EngineError("COMMIT: no transaction is open (BEGIN first)");
  // The journal is moved out first, so the session has no open transaction even if Commit throws.
  auto t = std::move(transaction_);
  t->Commit();
}

void Session::Rollback() {
  if (!transaction_) throw EngineError("ROLLBACK: no transaction is open (BEGIN first)");
  auto t = std::move(transaction_);
  t->Rollback();
}

Session& DefaultSession() {
  static Session session;
  return session;
}

}  // namespace lumi
